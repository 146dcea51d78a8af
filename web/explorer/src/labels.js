// Which labels show at the current zoom, where and how large: the desktop's rule. A label
// shows wherever its room holds it at the smallest legible size or more; containers carry
// theirs in their header band, other cells centre theirs, ring cells follow their path.

// No text of n characters is narrower than minEmsPerChar * n ems, nor wider than
// maxEmsPerChar * n (the font's height taken as the em).
const minEmsPerChar = 0.2;
const maxEmsPerChar = 2;
// The desktop's style: the smallest legible label, the room kept around labels, the
// smallest node of a node-link drawing (pixels).
const MIN_LABEL_PIXELS = 8;
const LABEL_GAP = 2;
export const MIN_NODE_PIXELS = 3;

// Occupied rectangles in a grid of 32-pixel cells, for the overlap test.
class Occupancy {
  constructor(width, height) {
    this.cell = 32;
    this.columns = Math.max(1, Math.ceil(width / 32));
    this.rows = Math.max(1, Math.ceil(height / 32));
    this.cells = new Map();
    this.rects = [];
  }
  range(r) {
    const c = (x) => Math.min(this.columns - 1, Math.max(0, Math.floor(x / this.cell)));
    const w = (y) => Math.min(this.rows - 1, Math.max(0, Math.floor(y / this.cell)));
    return [c(r.x), w(r.y), c(r.x + r.w), w(r.y + r.h)];
  }
  overlaps(r) {
    const [c0, r0, c1, r1] = this.range(r);
    for (let y = r0; y <= r1; y++)
      for (let x = c0; x <= c1; x++)
        for (const i of this.cells.get(y * this.columns + x) || []) {
          const o = this.rects[i];
          if (o.x < r.x + r.w && r.x < o.x + o.w && o.y < r.y + r.h && r.y < o.y + o.h) return true;
        }
    return false;
  }
  covers(px, py) {
    const [c, r] = this.range({ x: px, y: py, w: 0, h: 0 });
    for (const i of this.cells.get(r * this.columns + c) || []) {
      const o = this.rects[i];
      if (px >= o.x && px <= o.x + o.w && py >= o.y && py <= o.y + o.h) return true;
    }
    return false;
  }
  add(r) {
    const index = this.rects.length;
    this.rects.push(r);
    const [c0, r0, c1, r1] = this.range(r);
    for (let y = r0; y <= r1; y++)
      for (let x = c0; x <= c1; x++) {
        const key = y * this.columns + x;
        if (!this.cells.has(key)) this.cells.set(key, []);
        this.cells.get(key).push(index);
      }
  }
}

function claimed(r, density) {
  const f = density >= 0 ? 1 - density / 100 : 1 + -density / 100;
  const cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  return { x: cx - (r.w * f) / 2, y: cy - (r.h * f) / 2, w: r.w * f, h: r.h * f };
}

function luminance(c) {
  return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255;
}

// The text colour, or black or white where it would vanish into what is under it.
export function legibleOn(text, under) {
  if (Math.abs(luminance(text) - luminance(under)) >= 0.35) return text;
  return luminance(under) > 0.5 ? [0, 0, 0, text[3]] : [255, 255, 255, text[3]];
}

// The labels' colours as CSS, worked out once per page rather than at every frame.
function labelColors(model) {
  if (!model.labelCss) {
    const { labelColor: c, labelCount } = model.scene;
    const seen = new Map();
    model.labelCss = new Array(labelCount);
    for (let l = 0; l < labelCount; l++) {
      const key = ((c[4 * l] << 24) | (c[4 * l + 1] << 16) | (c[4 * l + 2] << 8) | c[4 * l + 3]) >>> 0;
      let css = seen.get(key);
      if (css === undefined) {
        css = `rgba(${c[4 * l]},${c[4 * l + 1]},${c[4 * l + 2]},${c[4 * l + 3] / 255})`;
        seen.set(key, css);
      }
      model.labelCss[l] = css;
    }
  }
  return model.labelCss;
}

// Points of a label path on screen, read left to right, with arc lengths.
function screenPath(scene, path, view) {
  const start = scene.labelPathStart[path], end = scene.labelPathStart[path + 1];
  const pts = [];
  for (let k = start; k < end; k++)
    pts.push([scene.labelPathPoints[2 * k] * view.k + view.x, scene.labelPathPoints[2 * k + 1] * view.k + view.y]);
  if (pts.length && pts[pts.length - 1][0] < pts[0][0]) pts.reverse();
  let s = 0;
  return pts.map((p, i) => {
    if (i) s += Math.hypot(p[0] - pts[i - 1][0], p[1] - pts[i - 1][1]);
    return { x: p[0], y: p[1], s };
  });
}

// The point at arc length `s` along the path.
function pointAt(path, s) {
  let seg = 1;
  while (seg + 1 < path.length && path[seg].s < s) seg++;
  const a = path[seg - 1], b = path[seg];
  const len = b.s - a.s, t = len > 0 ? Math.min(1, Math.max(0, (s - a.s) / len)) : 0;
  return { x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t };
}

// Glyph positions of `text` centred along `path`: [{ch, x, y, angle}].
function alongPath(text, path, px, measure) {
  const total = path[path.length - 1].s;
  let s = Math.max(0, (total - measure(text, px)) / 2);
  let seg = 1;
  const glyphs = [];
  for (const ch of text) {
    const adv = measure(ch, px);
    const mid = s + adv / 2;
    while (seg + 1 < path.length && path[seg].s < mid) seg++;
    const a = path[seg - 1], b = path[seg];
    const len = b.s - a.s, t = len > 0 ? Math.min(1, Math.max(0, (mid - a.s) / len)) : 0;
    glyphs.push({ ch, x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t, angle: Math.atan2(b.y - a.y, b.x - a.x) });
    s += adv;
  }
  return glyphs;
}

// Labels to draw in the view {k, x, y, width, height}: [{text, x, y, px, color, glyphs?}].
// `measure(text, px)` is the text's advance at `px` pixels; `lineHeight` the font's line
// height per pixel of size; `hidden(i)` tells that node i is not drawn at this zoom. Labels
// never overprint one another; the colours are those the desktop chose for what is under
// each label.
export function placeLabels(model, view, measure, lineHeight, hidden) {
  const { scene } = model;
  const out = [];
  if (!scene.showLabels) return out;
  const density = Math.min(0, scene.labelDensity);
  const scaled = !!scene.labelScaled;
  const minSize = Math.max(MIN_LABEL_PIXELS, scene.labelMin);
  const maxSize = Math.max(minSize, scene.labelMax);
  const placed = new Occupancy(view.width, view.height);
  const claim = (r) => claimed({ x: r.x - LABEL_GAP / 2, y: r.y - LABEL_GAP / 2, w: r.w + LABEL_GAP, h: r.h + LABEL_GAP }, density);
  const onScreen = (r) => r.x < view.width && r.x + r.w > 0 && r.y < view.height && r.y + r.h > 0;
  const colors = labelColors(model);
  // A cell's label needs at least this much height on screen, in page pixels.
  const leastRoom = (minSize * lineHeight) / 0.8 / view.k;
  for (let l = 0; l < scene.labelCount; l++) {
    const i = scene.labelNode[l];
    if (hidden(i)) continue;
    if (scene.labelFitted[l] && scene.labelPath[l] < 0 && scene.polygon[i] < 0) {
      // Unmeasured, most labels of a large scene stop here: too little height for the text
      // (a band too thin on a large container moves the title onto its top).
      const h = scene.box[4 * i + 3], band = scene.labelBand[l];
      const room = band > 0 && h * view.k < 4 * minSize * lineHeight ? Math.min(h, band) : h;
      if (room < leastRoom) continue;
    }
    const text = scene.labelText[l];
    if (!text) continue;
    const color = colors[l];

    if (scene.labelPath[l] >= 0) {
      const path = screenPath(scene, scene.labelPath[l], view);
      if (path.length < 2 || path[path.length - 1].s <= 0) continue;
      const total = path[path.length - 1].s;
      const ph = scene.labelPathHeight[l];
      let px = ph > 0 ? ph * view.k * 0.8 : scene.labelSize[l];
      const pl = scene.labelPathLength[l];
      const room = pl > 0 ? Math.min(total, pl * view.k) : total;
      px = Math.min(px, (room * 100) / Math.max(1, measure(text, 100)), maxSize);
      if (px < minSize) continue;
      // The text claims squares of its height along the stretch of the path it covers, so
      // that labels on neighbouring rings or sectors are not kept out by a curve's box.
      const length = measure(text, px);
      const start = Math.max(0, (total - length) / 2);
      const squares = [];
      let seen = false, free = true;
      for (let at = start; free; at = Math.min(at + px / 2, start + length)) {
        const p = pointAt(path, at);
        const square = { x: p.x - px / 2, y: p.y - px / 2, w: px, h: px };
        seen = seen || onScreen(square);
        free = !placed.overlaps(claim(square));
        squares.push(square);
        if (at >= start + length) break;
      }
      if (!free || !seen) continue;
      for (const square of squares) placed.add(claim(square));
      const size = Math.round(px);
      out.push({ text, px: size, color, glyphs: alongPath(text, path, size, measure) });
      continue;
    }

    // Containers carry their label in their header band; cells, centred inside; nodes of
    // node-link drawings, beside their glyph.
    const beside = !scene.labelFitted[l];
    let w = scene.box[4 * i + 2] * view.k, h = scene.box[4 * i + 3] * view.k;
    let cx0 = (scene.box[4 * i] + scene.box[4 * i + 2] / 2) * view.k + view.x;
    let cy0 = (scene.box[4 * i + 1] + scene.box[4 * i + 3] / 2) * view.k + view.y;
    if (scene.polygon[i] >= 0) {
      // A cell without a path: the middle half of its outline's box.
      const b = model.bounds;
      cx0 = ((b[4 * i] + b[4 * i + 2]) / 2) * view.k + view.x;
      cy0 = ((b[4 * i + 1] + b[4 * i + 3]) / 2) * view.k + view.y;
      w = (b[4 * i + 2] - b[4 * i]) * view.k * 0.5;
      h = (b[4 * i + 3] - b[4 * i + 1]) * view.k * 0.5;
    }
    if (beside) w = Math.max(w, MIN_NODE_PIXELS), h = Math.max(h, MIN_NODE_PIXELS);
    const box = { x: cx0 - w / 2, y: cy0 - h / 2, w, h };
    const band = scene.labelBand[l] * view.k;
    if (band > 0) box.h = Math.min(h, Math.max(band, 1));
    let cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    if (!beside && placed.covers(cx, cy)) continue;
    let px = Math.max(scene.labelSize[l], minSize);
    if (beside) {
      if (scaled) px = Math.min(Math.max(box.h * 0.8, minSize), Math.max(minSize, px));
    } else {
      let high = (box.h * 0.8) / lineHeight;
      if (band > 0 && high < minSize && h >= 4 * minSize * lineHeight) {
        // A band too thin for its title on a large container: the title goes along the
        // container's top, over its first children.
        box.h = (minSize * lineHeight) / 0.8;
        cy = box.y + box.h / 2;
        high = minSize;
      }
      px = scaled ? high : Math.min(px, high);
      if (px < minSize) continue;
      // Before measuring: too narrow even for the narrowest text of this length.
      if ((box.w * 0.9) / (minEmsPerChar * text.length) < minSize) continue;
      px = Math.min(px, (box.w * 0.9 * 100) / Math.max(1, measure(text, 100)));
      if (px < minSize) continue;
    }
    px = Math.min(px, maxSize);
    const size = Math.max(1, Math.round(px));
    const th = size * lineHeight;
    const widest = maxEmsPerChar * th * text.length;
    const reach = beside ? { x: cx - widest / 2 - w, y: cy - th / 2 - h, w: widest + 2 * w, h: th + 2 * h }
      : { x: cx - widest / 2, y: cy - th / 2, w: widest, h: th };
    if (!onScreen(reach)) continue;
    const tw = measure(text, size);
    let rect = { x: cx - tw / 2, y: cy - th / 2, w: tw, h: th };
    if (beside) {
      // Right of the glyph, else left, above or below it: the first place that is free.
      const candidates = [
        { x: box.x + box.w + LABEL_GAP, y: cy - th / 2, w: tw, h: th },
        { x: box.x - LABEL_GAP - tw, y: cy - th / 2, w: tw, h: th },
        { x: cx - tw / 2, y: box.y - LABEL_GAP - th, w: tw, h: th },
        { x: cx - tw / 2, y: box.y + box.h + LABEL_GAP, w: tw, h: th },
      ];
      rect = candidates.find((c) => onScreen(c) && !placed.overlaps(claim(c)));
      if (!rect) continue;
    } else if (!onScreen(rect) || placed.overlaps(claim(rect))) {
      continue;
    }
    placed.add(claim(rect));
    out.push({ text, x: rect.x + rect.w / 2, y: rect.y + rect.h / 2, px: size, color });
  }
  return out;
}
