// A rasteriser for axis-aligned rectangles into RGBA pixels laid out as an ImageData's:
// exact area coverage at the edges, source-over compositing. A treemap's tens of thousands
// of small cells cost far less this way than one canvas call each.
// Colours are 32-bit words in the pixels' byte order (little-endian RGBA, as in the page's
// colour columns read as a Uint32Array).

export function rasterTarget(width, height) {
  const data = new Uint8ClampedArray(4 * width * height);
  return { width, height, data, words: new Uint32Array(data.buffer) };
}

export function clearTarget(t, color) {
  t.words.fill(color);
}

// Share of the pixel [p, p + 1) that [a, b) covers.
function cover(p, a, b) {
  const c = Math.min(b, p + 1) - Math.max(a, p);
  return c > 0 ? c : 0;
}

function blend(data, k, r, g, b, a, c) {
  const sa = (a * c) / 255;
  const da = data[k + 3];
  if (da === 255) {
    const keep = 1 - sa;
    data[k] = r * sa + data[k] * keep;
    data[k + 1] = g * sa + data[k + 1] * keep;
    data[k + 2] = b * sa + data[k + 2] * keep;
    return;
  }
  const dk = (da / 255) * (1 - sa), oa = sa + dk;
  if (oa <= 0) return;
  data[k] = (r * sa + data[k] * dk) / oa;
  data[k + 1] = (g * sa + data[k + 1] * dk) / oa;
  data[k + 2] = (b * sa + data[k + 2] * dk) / oa;
  data[k + 3] = oa * 255;
}

// Fills [x0, x1) × [y0, y1) less the hole [hx0, hx1) × [hy0, hy1), which lies inside it
// (no hole when hx0 >= hx1 or hy0 >= hy1). Coordinates in pixels, fractions allowed. A
// pixel's coverage is the rectangle's share of it less the hole's.
export function fillRing(t, x0, y0, x1, y1, hx0, hy0, hx1, hy1, color) {
  if (!(hx0 < hx1 && hy0 < hy1)) {
    fillRect(t, x0, y0, x1 - x0, y1 - y0, color);
    return;
  }
  const { width, height, data, words } = t;
  const px0 = Math.max(0, Math.floor(x0)), px1 = Math.min(width, Math.ceil(x1));
  const py0 = Math.max(0, Math.floor(y0)), py1 = Math.min(height, Math.ceil(y1));
  const a = color >>> 24;
  if (px0 >= px1 || py0 >= py1 || a === 0) return;
  const r = color & 255, g = (color >>> 8) & 255, b = (color >>> 16) & 255;
  const opaque = a === 255;
  // Columns wholly inside the hole.
  const hin0 = Math.max(px0, Math.ceil(hx0)), hin1 = Math.min(px1, Math.floor(hx1));
  for (let py = py0; py < py1; py++) {
    const cy = cover(py, y0, y1);
    if (cy <= 0) continue;
    const hy = cover(py, hy0, hy1);
    const row = py * width;
    // Rows through the hole's full height touch only the columns beside it.
    const skip = hy >= 1 && hin0 < hin1;
    for (let px = px0; px < px1; px++) {
      if (skip && px === hin0) px = hin1;
      if (px >= px1) break;
      const c = cover(px, x0, x1) * cy - (hy > 0 ? cover(px, hx0, hx1) * hy : 0);
      if (c >= 1 && opaque) words[row + px] = color;
      else if (c > 1e-9) blend(data, 4 * (row + px), r, g, b, a, Math.min(1, c));
    }
  }
}

// A plain rectangle, the common case, with no calls per row: its first and last column
// have their own coverage, the columns between are wholly covered.
export function fillRect(t, x, y, w, h, color) {
  const { width, height, data, words } = t;
  const x1 = x + w, y1 = y + h;
  const px0 = Math.max(0, Math.floor(x)), px1 = Math.min(width, Math.ceil(x1));
  const py0 = Math.max(0, Math.floor(y)), py1 = Math.min(height, Math.ceil(y1));
  const a = color >>> 24;
  if (px0 >= px1 || py0 >= py1 || a === 0) return;
  const r = color & 255, g = (color >>> 8) & 255, b = (color >>> 16) & 255;
  const opaque = a === 255;
  const last = px1 - 1;
  const cl = cover(px0, x, x1), cr = last > px0 ? cover(last, x, x1) : 0;
  for (let py = py0; py < py1; py++) {
    const cy = cover(py, y, y1);
    if (cy <= 0) continue;
    const row = py * width;
    let c = cl * cy;
    if (c >= 1 && opaque) words[row + px0] = color;
    else if (c > 0) blend(data, 4 * (row + px0), r, g, b, a, c);
    if (last === px0) continue;
    if (cy >= 1 && opaque) {
      if (last - px0 < 16) for (let k = row + px0 + 1; k < row + last; k++) words[k] = color;
      else words.fill(color, row + px0 + 1, row + last);
    } else {
      // A partly covered row (a rectangle's top or bottom edge): one share for all of it.
      const sa = (a * cy) / 255, keep = 1 - sa, rs = r * sa, gs = g * sa, bs = b * sa;
      for (let k = 4 * (row + px0 + 1), end = 4 * (row + last); k < end; k += 4) {
        if (data[k + 3] !== 255) {
          blend(data, k, r, g, b, a, cy);
          continue;
        }
        data[k] = rs + data[k] * keep;
        data[k + 1] = gs + data[k + 1] * keep;
        data[k + 2] = bs + data[k + 2] * keep;
      }
    }
    c = cr * cy;
    if (c >= 1 && opaque) words[row + last] = color;
    else if (c > 0) blend(data, 4 * (row + last), r, g, b, a, c);
  }
}

// The outline a canvas strokes around [x, y, w, h] with mitred corners, `width` wide.
export function strokeRect(t, x, y, w, h, width, color) {
  const s = width / 2;
  fillRing(t, x - s, y - s, x + w + s, y + h + s, x + s, y + s, x + w - s, y + h - s, color);
}
