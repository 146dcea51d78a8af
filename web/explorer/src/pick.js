// The topmost drawn node under a point of the view.

function insidePolygon(pts, start, end, x, y) {
  let inside = false;
  for (let a = start, b = end - 1; a < end; b = a++) {
    const ax = pts[2 * a], ay = pts[2 * a + 1], bx = pts[2 * b], by = pts[2 * b + 1];
    if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
  }
  return inside;
}

// `px`, `py` in view pixels; `shown[i]` tells that node i is drawn. -1 when no drawn node
// is there. A nested drawing is searched from its top down (a child lies inside its parent),
// so a pick looks at the children along one path rather than at every node.
export function pickNode(model, view, shown, px, py) {
  const { scene, bounds, tree } = model;
  const x = (px - view.x) / view.k, y = (py - view.y) / view.k;
  if (!scene.showNodes) return -1;
  // Nodes smaller than a pixel are hard to aim at: give them a pixel of room.
  const slack = 0.5 / view.k;
  const hits = (i) => {
    if (!shown[i]) return false;
    if (x < bounds[4 * i] - slack || x > bounds[4 * i + 2] + slack || y < bounds[4 * i + 1] - slack || y > bounds[4 * i + 3] + slack) return false;
    const shape = scene.shape[i];
    if (shape === 1) {
      const bx = scene.box[4 * i], by = scene.box[4 * i + 1], w = scene.box[4 * i + 2], h = scene.box[4 * i + 3];
      const dx = (x - bx - w / 2) / Math.max(w / 2, slack), dy = (y - by - h / 2) / Math.max(h / 2, slack);
      return dx * dx + dy * dy <= 1;
    }
    if (shape === 3) {
      const p = scene.polygon[i];
      return insidePolygon(scene.polygonPoints, scene.polygonStart[p], scene.polygonStart[p + 1], x, y);
    }
    return true;
  };
  if (!tree.nested) {
    for (let i = scene.n - 1; i >= 0; i--) if (hits(i)) return i;
    return -1;
  }
  const { childStart, children } = tree;
  let found = tree.root < scene.n && hits(tree.root) ? tree.root : -1;
  // The last drawn child under the point, level after level.
  for (let v = tree.root; v >= 0;) {
    let next = -1;
    for (let c = childStart[v + 1] - 1; c >= childStart[v]; c--) {
      if (hits(children[c])) {
        next = children[c];
        break;
      }
    }
    if (next >= 0) found = next;
    v = next;
  }
  return found;
}
