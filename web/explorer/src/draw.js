import { MIN_NODE_PIXELS } from './labels.js';
import { clearTarget, fillRect, strokeRect } from './raster.js';

// Drawing the scene at a zoom, through a back end (canvas or SVG) that knows five
// primitives. Cells too small to see inside a container are left out with their subtree, so
// the container's own fill shows in their place (level of detail).

const SQUARE = 0, CIRCLE = 1, WINDOW = 2, POLYGON = 3;
const WINDOW_FRAME = 0.03, WINDOW_TITLE = 0.1;
// Textures, window frames and borders are left out of cells narrower than this many pixels,
// where they would only darken the picture and cost time.
const DETAIL_PIXELS = 4;

const colorStrings = new Map();
export function colorAt(bytes, i) {
  const key = ((bytes[4 * i] << 24) | (bytes[4 * i + 1] << 16) | (bytes[4 * i + 2] << 8) | bytes[4 * i + 3]) >>> 0;
  let s = colorStrings.get(key);
  if (s === undefined) {
    s = `rgba(${bytes[4 * i]},${bytes[4 * i + 1]},${bytes[4 * i + 2]},${+(bytes[4 * i + 3] / 255).toFixed(4)})`;
    colorStrings.set(key, s);
  }
  return s;
}

// Level of detail of a nested drawing: a cell under a pixel of area is not drawn (its
// parent's fill shows in its place), one smaller than POINT_PIXELS both ways is the one
// pixel under its centre, as in the desktop picture; the subtrees of either are not drawn.
export const POINT_PIXELS = 1.5;

// The nodes drawn at this view: `vis.list[0 .. vis.count)`, parents before children in
// drawing order, `vis.shown[i]` set for each. A nested drawing is walked from its top
// down, leaving out the subtrees of cells off screen, under a pixel or drawn as a point,
// so the cost follows what is on screen (a few cells per pixel at most) rather than the
// size of the tree.
export function visibleNodes(model, view, vis) {
  const { scene, tree, bounds } = model;
  const n = scene.n;
  if (!vis || vis.shown.length !== n) vis = { list: new Uint32Array(n), count: 0, shown: new Uint8Array(n) };
  const { list, shown } = vis;
  for (let j = 0; j < vis.count; j++) shown[list[j]] = 0;
  const { k, x, y, width, height } = view;
  // Screen bounds of node i overlap the view.
  const x0 = -x / k, y0 = -y / k, x1 = (width - x) / k, y1 = (height - y) / k;
  let count = 0;
  if (!tree.nested) {
    for (let i = 0; i < n; i++) {
      if (bounds[4 * i] > x1 || bounds[4 * i + 1] > y1 || bounds[4 * i + 2] < x0 || bounds[4 * i + 3] < y0) continue;
      list[count++] = i;
      shown[i] = 1;
    }
  } else {
    const { childStart, children, root } = tree;
    const box = scene.box;
    const limit = POINT_PIXELS / k, least = 1 / (k * k);
    // The queue of the walk is the list itself; the root's place is taken by its children
    // when it is not drawn.
    let head = 0;
    // Without polygons a node's bounds are its box: one array read instead of two.
    const boxes = scene.polygonPoints.length === 0;
    const off = boxes ? (i) => box[4 * i] > x1 || box[4 * i + 1] > y1 || box[4 * i] + box[4 * i + 2] < x0 || box[4 * i + 1] + box[4 * i + 3] < y0
      : (i) => bounds[4 * i] > x1 || bounds[4 * i + 1] > y1 || bounds[4 * i + 2] < x0 || bounds[4 * i + 3] < y0;
    if (root >= n) head = -1;
    else if (!off(root)) list[count++] = root;
    for (; head < count; head++) {
      const v = head < 0 ? root : list[head];
      if (v < n && box[4 * v + 2] < limit && box[4 * v + 3] < limit) continue;
      for (let c = childStart[v], end = childStart[v + 1]; c < end; c++) {
        const i = children[c];
        if (i < n && !off(i) && box[4 * i + 2] * box[4 * i + 3] >= least) list[count++] = i;
      }
    }
    for (let j = 0; j < count; j++) shown[list[j]] = 1;
  }
  vis.count = count;
  return vis;
}

function screenPoints(points, start, end, view) {
  const out = new Float64Array(2 * (end - start));
  for (let k = start, j = 0; k < end; k++, j += 2) {
    out[j] = points[2 * k] * view.k + view.x;
    out[j + 1] = points[2 * k + 1] * view.k + view.y;
  }
  return out;
}

function drawEdge(out, scene, e, view) {
  const pts = screenPoints(scene.edgePoints, scene.edgeStart[e], scene.edgeStart[e + 1], view);
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (let j = 0; j < pts.length; j += 2) {
    x0 = Math.min(x0, pts[j]), x1 = Math.max(x1, pts[j]);
    y0 = Math.min(y0, pts[j + 1]), y1 = Math.max(y1, pts[j + 1]);
  }
  if (x0 > view.width || y0 > view.height || x1 < 0 || y1 < 0) return;
  out.polyline(pts, colorAt(scene.edgeColor, e), Math.max(1, scene.edgeWidth[e] * view.k));
}

function drawNode(out, model, i, view) {
  const { scene } = model;
  let x = scene.box[4 * i] * view.k + view.x, y = scene.box[4 * i + 1] * view.k + view.y;
  let w = scene.box[4 * i + 2] * view.k, h = scene.box[4 * i + 3] * view.k;
  if (!model.tree.nested && (w < MIN_NODE_PIXELS || h < MIN_NODE_PIXELS)) {
    // Nodes of node-link drawings stay visible, as the desktop draws them.
    x -= (Math.max(w, MIN_NODE_PIXELS) - w) / 2, y -= (Math.max(h, MIN_NODE_PIXELS) - h) / 2;
    w = Math.max(w, MIN_NODE_PIXELS), h = Math.max(h, MIN_NODE_PIXELS);
  }
  const fill = colorAt(scene.fill, i);
  const bw = scene.borderWidth[i];
  const detailed = Math.min(w, h) >= DETAIL_PIXELS || !model.tree.nested;
  const border = bw > 0 && detailed ? colorAt(scene.border, i) : null;
  const tex = scene.texture[i] >= 0 && detailed ? model.textures[scene.texture[i]] : null;
  const alpha = scene.fill[4 * i + 3] / 255;
  switch (scene.shape[i]) {
  case CIRCLE:
    out.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, fill, border, bw, tex, alpha);
    break;
  case POLYGON: {
    const p = scene.polygon[i];
    out.polygon(screenPoints(scene.polygonPoints, scene.polygonStart[p], scene.polygonStart[p + 1], view), fill, border, bw);
    break;
  }
  case WINDOW: {
    out.rect(x, y, w, h, fill, null, 0, tex, alpha);
    if (detailed) {
      const f = Math.min(w, h) * WINDOW_FRAME, t = h * WINDOW_TITLE;
      const frame = colorAt(scene.border, i);
      out.rect(x, y, w, Math.max(t, f), frame);
      out.rect(x, y + h - f, w, f, frame);
      out.rect(x, y, f, h, frame);
      out.rect(x + w - f, y, f, h, frame);
    }
    if (border) out.rect(x, y, w, h, null, border, bw);
    break;
  }
  default:
    out.rect(x, y, w, h, fill, border, bw, tex, alpha);
  }
}

function bucket(map, key, i) {
  const list = map.get(key);
  if (list) list.push(i);
  else map.set(key, [i]);
}

// A nested drawing without edges, level by level from the root: the cells of one level do
// not overlap, so each level's fills, textures, frames and borders go out grouped by colour,
// with a style change per colour rather than per cell.
function drawLevels(out, model, view, vis) {
  const { scene, tree } = model;
  const { list, count } = vis;
  const borderKey = borderKeys(model);
  const at = (i) => {
    const x = scene.box[4 * i] * view.k + view.x, y = scene.box[4 * i + 1] * view.k + view.y;
    const w = scene.box[4 * i + 2] * view.k, h = scene.box[4 * i + 3] * view.k;
    return w < POINT_PIXELS && h < POINT_PIXELS ? [Math.floor(x + w / 2), Math.floor(y + h / 2), 1, 1] : [x, y, w, h];
  };
  let j = 0;
  while (j < count) {
    const depth = tree.depth[list[j]];
    const fills = new Map(), frames = new Map(), borders = new Map(), textured = [], single = [];
    for (; j < count && tree.depth[list[j]] === depth; j++) {
      const i = list[j];
      const shape = scene.shape[i];
      if (shape !== SQUARE && shape !== WINDOW) {
        single.push(i);
        continue;
      }
      const w = scene.box[4 * i + 2] * view.k, h = scene.box[4 * i + 3] * view.k;
      bucket(fills, colorAt(scene.fill, i), i);
      if (Math.min(w, h) < DETAIL_PIXELS) continue;
      if (scene.texture[i] >= 0 && model.textures[scene.texture[i]]) textured.push(i);
      if (shape === WINDOW) bucket(frames, colorAt(scene.border, i), i);
      if (borderKey[i] >= 0) bucket(borders, borderKey[i], i);
    }
    for (const [color, cells] of fills) out.rects(color, cells.map(at));
    for (const i of textured) {
      const [x, y, w, h] = at(i);
      out.rect(x, y, w, h, null, null, 0, model.textures[scene.texture[i]], scene.fill[4 * i + 3] / 255);
    }
    for (const [color, cells] of frames) {
      const bars = [];
      for (const i of cells) {
        const [x, y, w, h] = at(i);
        const f = Math.min(w, h) * WINDOW_FRAME, t = h * WINDOW_TITLE;
        bars.push([x, y, w, Math.max(t, f)], [x, y + h - f, w, f], [x, y, f, h], [x + w - f, y, f, h]);
      }
      out.rects(color, bars);
    }
    for (const [key, cells] of borders) {
      const { color, width } = model.borderStyles[key];
      out.outlines(color, width, cells.map(at));
    }
    for (const i of single) drawNode(out, model, i, view);
  }
}

// Each node's border as an index into model.borderStyles ({color, width}), -1 for none:
// worked out once, not at every frame.
function borderKeys(model) {
  if (model.borderKey) return model.borderKey;
  const { scene } = model;
  const key = new Int32Array(scene.n).fill(-1);
  const styles = [], seen = new Map();
  for (let i = 0; i < scene.n; i++) {
    if (!(scene.borderWidth[i] > 0)) continue;
    const name = `${colorAt(scene.border, i)} ${scene.borderWidth[i]}`;
    let k = seen.get(name);
    if (k === undefined) {
      k = styles.length;
      styles.push({ color: colorAt(scene.border, i), width: scene.borderWidth[i] });
      seen.set(name, k);
    }
    key[i] = k;
  }
  model.borderStyles = styles;
  model.borderKey = key;
  return key;
}

// Whether every node is a plain or window rectangle without texture: such drawings go to
// the rasteriser.
function plainRectangles(model) {
  if (model.plainRects === undefined) {
    const { scene } = model;
    let plain = true;
    for (let i = 0; i < scene.n && plain; i++) plain = (scene.shape[i] === SQUARE || scene.shape[i] === WINDOW) && scene.texture[i] < 0;
    model.plainRects = plain;
  }
  return model.plainRects;
}

const words = (bytes) => new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);

// The nested rectangles drawn into pixels, cell by cell in drawing order, as the desktop
// picture draws them: a point for a cell under POINT_PIXELS, a plain fill for one under
// DETAIL_PIXELS, else fill, window frame and border.
function drawPixels(out, model, view, vis) {
  const { scene } = model;
  if (!model.fillWords) {
    model.fillWords = words(scene.fill);
    model.borderWords = words(scene.border);
  }
  const { fillWords, borderWords } = model;
  const { box, shape, borderWidth } = scene;
  const t = out.pixels();
  const r = out.ratio;
  clearTarget(t, words(scene.background)[0]);
  const { k } = view, vx = view.x, vy = view.y;
  const { list, count } = vis;
  for (let j = 0; j < count; j++) {
    const i = list[j];
    const w = box[4 * i + 2] * k, h = box[4 * i + 3] * k;
    const x = box[4 * i] * k + vx, y = box[4 * i + 1] * k + vy;
    if (w < POINT_PIXELS && h < POINT_PIXELS) {
      const px = Math.floor(x + w / 2), py = Math.floor(y + h / 2), c = fillWords[i];
      if (r === 1 && c >>> 24 === 255) {
        if (px >= 0 && py >= 0 && px < t.width && py < t.height) t.words[py * t.width + px] = c;
      } else {
        fillRect(t, px * r, py * r, r, r, c);
      }
      continue;
    }
    fillRect(t, x * r, y * r, w * r, h * r, fillWords[i]);
    if (w < DETAIL_PIXELS || h < DETAIL_PIXELS) continue;
    if (shape[i] === WINDOW) {
      const f = Math.min(w, h) * WINDOW_FRAME * r, top = Math.max(h * WINDOW_TITLE * r, f);
      const X = x * r, Y = y * r, W = w * r, H = h * r, c = borderWords[i];
      fillRect(t, X, Y, W, top, c);
      fillRect(t, X, Y + H - f, W, f, c);
      fillRect(t, X, Y, f, H, c);
      fillRect(t, X + W - f, Y, f, H, c);
    }
    if (borderWidth[i] > 0) strokeRect(t, x * r, y * r, w * r, h * r, borderWidth[i] * r, borderWords[i]);
  }
  out.showPixels(t);
}

// Draws the whole scene: the nodes of `vis` (visibleNodes) and the edges on screen.
export function drawScene(out, model, view, vis) {
  const { scene } = model;
  const nestedCells = model.tree.nested && (!scene.showEdges || scene.edgeCount === 0) && scene.showNodes;
  if (out.pixels && nestedCells && plainRectangles(model)) {
    drawPixels(out, model, view, vis);
    return;
  }
  out.begin(colorAt(scene.background, 0));
  if (out.rects && nestedCells) {
    drawLevels(out, model, view, vis);
    return;
  }
  const order = [];
  if (scene.showEdges) for (let e = 0; e < scene.edgeCount; e++) order.push(e);
  let next = 0;
  if (scene.showNodes) {
    for (let i = 0; i < scene.n; i++) {
      while (next < order.length && scene.edgeBefore[order[next]] <= i) drawEdge(out, scene, order[next++], view);
      if (vis.shown[i]) drawNode(out, model, i, view);
    }
  }
  while (next < order.length) drawEdge(out, scene, order[next++], view);
}

export function drawLabels(out, labels) {
  for (const l of labels) out.text(l);
}
