// The tree over the drawn nodes: children, depths, measures summed from the leaves, leaf
// counts and the bounds of each subtree. Loops only (trees a million deep are real).

// Adds a root of its own (index n, not drawn) unless the nodes have exactly one top node.
export function buildTree(scene, bounds) {
  const n = scene.n;
  let tops = 0;
  for (let i = 0; i < n; i++) if (scene.parent[i] < 0) tops++;
  const virtualRoot = tops !== 1;
  const size = virtualRoot ? n + 1 : n;
  const parent = new Int32Array(size);
  let root = -1;
  for (let i = 0; i < n; i++) {
    parent[i] = scene.parent[i];
    if (parent[i] < 0) {
      if (virtualRoot) parent[i] = n;
      else root = i;
    }
  }
  if (virtualRoot) {
    parent[n] = -1;
    root = n;
  }
  // Children in compressed rows, in drawing order.
  const childStart = new Uint32Array(size + 1);
  for (let i = 0; i < size; i++) if (parent[i] >= 0) childStart[parent[i] + 1]++;
  for (let i = 0; i < size; i++) childStart[i + 1] += childStart[i];
  const children = new Uint32Array(Math.max(0, size - 1));
  const fillAt = childStart.slice(0, size);
  for (let i = 0; i < size; i++) if (parent[i] >= 0) children[fillAt[parent[i]]++] = i;

  // Breadth-first order from the root: parents before children.
  const order = new Uint32Array(size);
  const depth = new Uint16Array(size);
  let head = 0, tail = 0;
  if (size) order[tail++] = root;
  while (head < tail) {
    const v = order[head++];
    for (let k = childStart[v]; k < childStart[v + 1]; k++) {
      const c = children[k];
      depth[c] = Math.min(65535, depth[v] + 1);
      order[tail++] = c;
    }
  }
  const reached = tail;

  const hasMeasure = !!scene.measureName;
  const value = new Float64Array(size);
  const leaves = new Float64Array(size);
  const sub = new Float32Array(4 * size);
  for (let i = 0; i < size; i++) {
    if (i < n) sub.set(bounds.subarray(4 * i, 4 * i + 4), 4 * i);
    else sub.set([Infinity, Infinity, -Infinity, -Infinity], 4 * i);
  }
  for (let k = reached - 1; k >= 0; k--) {
    const v = order[k];
    if (childStart[v + 1] === childStart[v]) {
      leaves[v] = 1;
      const m = v < n ? scene.measure[v] : NaN;
      value[v] = hasMeasure ? (Number.isFinite(m) ? m : 0) : 1;
    }
    const p = parent[v];
    if (p < 0) continue;
    value[p] += value[v];
    leaves[p] += leaves[v];
    sub[4 * p] = Math.min(sub[4 * p], sub[4 * v]);
    sub[4 * p + 1] = Math.min(sub[4 * p + 1], sub[4 * v + 1]);
    sub[4 * p + 2] = Math.max(sub[4 * p + 2], sub[4 * v + 2]);
    sub[4 * p + 3] = Math.max(sub[4 * p + 3], sub[4 * v + 3]);
  }
  if (!Number.isFinite(sub[4 * root])) sub.set([0, 0, scene.width, scene.height], 4 * root);

  // Whether children lie inside their parents' shapes (treemaps): then a cell too small to
  // see hides its whole subtree, drawn as its own fill.
  let inside = 0, tested = 0;
  for (let i = 0; i < n && tested < 5000; i++) {
    const p = parent[i];
    if (p < 0 || p >= n) continue;
    tested++;
    const e = 0.5;
    if (bounds[4 * i] >= bounds[4 * p] - e && bounds[4 * i + 1] >= bounds[4 * p + 1] - e &&
        bounds[4 * i + 2] <= bounds[4 * p + 2] + e && bounds[4 * i + 3] <= bounds[4 * p + 3] + e) inside++;
  }
  const nested = tested > 0 && inside >= 0.9 * tested;
  return { size, root, virtualRoot, parent, childStart, children, depth, value, leaves, sub, nested, order: order.subarray(0, reached) };
}

// The nodes from the root down to `v`.
export function pathTo(tree, v) {
  const path = [];
  for (let u = v; u >= 0; u = tree.parent[u]) path.push(u);
  return path.reverse();
}

// The ancestor of `v` (or `v` itself) one level below `focus`; -1 when `v` is not below it.
export function childTowards(tree, focus, v) {
  let prev = -1;
  for (let u = v; u >= 0; u = tree.parent[u]) {
    if (u === focus) return prev;
    prev = u;
  }
  return -1;
}
