// The view's transform: screen = base * k + (x, y), base being the desktop picture's pixels.

export function fitView(box, width, height, margin) {
  const [x0, y0, x1, y1] = box;
  const w = Math.max(1e-9, x1 - x0), h = Math.max(1e-9, y1 - y0);
  const k = Math.min((width * (1 - 2 * margin)) / w, (height * (1 - 2 * margin)) / h);
  return { k, x: width / 2 - ((x0 + x1) / 2) * k, y: height / 2 - ((y0 + y1) / 2) * k };
}

// Zooms by `factor` keeping the point (px, py) where it is.
export function zoomAt(view, factor, px, py) {
  const k = Math.min(1e7, Math.max(1e-3, view.k * factor));
  const f = k / view.k;
  return { k, x: px - (px - view.x) * f, y: py - (py - view.y) * f };
}
