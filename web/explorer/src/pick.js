// The topmost drawn node under a point of the view.

function insidePolygon(pts, start, end, x, y) {
  let inside = false;
  for (let a = start, b = end - 1; a < end; b = a++) {
    const ax = pts[2 * a], ay = pts[2 * a + 1], bx = pts[2 * b], by = pts[2 * b + 1];
    if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
  }
  return inside;
}

// `px`, `py` in view pixels; -1 when no drawn node is there.
export function pickNode(model, view, hidden, px, py) {
  const { scene, bounds } = model;
  const x = (px - view.x) / view.k, y = (py - view.y) / view.k;
  if (!scene.showNodes) return -1;
  // Nodes smaller than a pixel are hard to aim at: give them a pixel of room.
  const slack = 0.5 / view.k;
  for (let i = scene.n - 1; i >= 0; i--) {
    if (hidden[i]) continue;
    if (x < bounds[4 * i] - slack || x > bounds[4 * i + 2] + slack || y < bounds[4 * i + 1] - slack || y > bounds[4 * i + 3] + slack) continue;
    const shape = scene.shape[i];
    if (shape === 1) {
      const bx = scene.box[4 * i], by = scene.box[4 * i + 1], w = scene.box[4 * i + 2], h = scene.box[4 * i + 3];
      const dx = (x - bx - w / 2) / Math.max(w / 2, slack), dy = (y - by - h / 2) / Math.max(h / 2, slack);
      if (dx * dx + dy * dy > 1) continue;
    } else if (shape === 3) {
      const p = scene.polygon[i];
      if (!insidePolygon(scene.polygonPoints, scene.polygonStart[p], scene.polygonStart[p + 1], x, y)) continue;
    }
    return i;
  }
  return -1;
}
