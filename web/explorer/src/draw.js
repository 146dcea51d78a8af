import { MIN_NODE_PIXELS } from './labels.js';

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

// Flags of the nodes not drawn at this view: off screen, or (nested drawings) under a pixel
// or inside a hidden container.
export function hiddenNodes(model, view, out) {
  const { scene, tree, bounds } = model;
  const n = scene.n;
  const hidden = out && out.length === n ? out : new Uint8Array(n);
  const { k, x, y, width, height } = view;
  const order = tree.order;
  for (let o = 0; o < order.length; o++) {
    const i = order[o];
    if (i >= n) continue;
    const p = tree.parent[i];
    if (tree.nested && p >= 0 && p < n && hidden[p]) {
      hidden[i] = 1;
      continue;
    }
    const x0 = bounds[4 * i] * k + x, y0 = bounds[4 * i + 1] * k + y;
    const x1 = bounds[4 * i + 2] * k + x, y1 = bounds[4 * i + 3] * k + y;
    const off = x0 > width || y0 > height || x1 < 0 || y1 < 0;
    hidden[i] = off || (tree.nested && p >= 0 && (x1 - x0) * (y1 - y0) < 1) ? 1 : 0;
  }
  return hidden;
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
function drawLevels(out, model, view, hidden) {
  const { scene, tree } = model;
  const order = tree.order;
  let o = 0;
  while (o < order.length) {
    const depth = tree.depth[order[o]];
    const fills = new Map(), frames = new Map(), borders = new Map(), textured = [], single = [];
    for (; o < order.length && tree.depth[order[o]] === depth; o++) {
      const i = order[o];
      if (i >= scene.n || hidden[i]) continue;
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
      if (scene.borderWidth[i] > 0) bucket(borders, `${colorAt(scene.border, i)} ${scene.borderWidth[i]}`, i);
    }
    const at = (i) => [scene.box[4 * i] * view.k + view.x, scene.box[4 * i + 1] * view.k + view.y,
      scene.box[4 * i + 2] * view.k, scene.box[4 * i + 3] * view.k];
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
      const split = key.lastIndexOf(' ');
      out.outlines(key.slice(0, split), Number(key.slice(split + 1)), cells.map(at));
    }
    for (const i of single) drawNode(out, model, i, view);
  }
}

// Draws the whole scene; returns the hidden flags used (for labels and picking).
export function drawScene(out, model, view, hidden) {
  const { scene } = model;
  out.begin(colorAt(scene.background, 0));
  if (out.rects && model.tree.nested && (!scene.showEdges || scene.edgeCount === 0) && scene.showNodes) {
    drawLevels(out, model, view, hidden);
    return hidden;
  }
  const order = [];
  if (scene.showEdges) for (let e = 0; e < scene.edgeCount; e++) order.push(e);
  let next = 0;
  if (scene.showNodes) {
    for (let i = 0; i < scene.n; i++) {
      while (next < order.length && scene.edgeBefore[order[next]] <= i) drawEdge(out, scene, order[next++], view);
      if (!hidden[i]) drawNode(out, model, i, view);
    }
  }
  while (next < order.length) drawEdge(out, scene, order[next++], view);
  return hidden;
}

export function drawLabels(out, labels) {
  for (const l of labels) out.text(l);
}
