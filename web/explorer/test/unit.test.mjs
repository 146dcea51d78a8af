// The explorer's pure parts, without a browser.
import assert from 'node:assert/strict';
import test from 'node:test';
import { fromBase64 } from '../src/decode.js';
import { buildTree, childTowards, pathTo } from '../src/tree.js';
import { formatBytes, formatMeasure, formatShare } from '../src/format.js';
import { legibleOn } from '../src/labels.js';
import { fitView, zoomAt } from '../src/view.js';

const b64 = (typed) => Buffer.from(typed.buffer).toString('base64');

test('typed columns survive base64 as little-endian arrays', () => {
  const values = new Float64Array([1.5, -2, 1e300, NaN]);
  const back = fromBase64(b64(values), Float64Array);
  assert.deepEqual([...back.slice(0, 3)], [1.5, -2, 1e300]);
  assert.ok(Number.isNaN(back[3]));
  assert.equal(fromBase64('', Int32Array).length, 0);
});

// Four drawn nodes: 0 has children 1 and 2, 2 has child 3; boxes nested.
function tinyScene(parent, measureName = 'size') {
  return {
    n: parent.length, width: 100, height: 100, measureName,
    parent: new Int32Array(parent),
    measure: new Float64Array([NaN, 30, NaN, 10]),
  };
}
const boxes = new Float32Array([0, 0, 100, 100, 0, 0, 50, 100, 50, 0, 100, 100, 60, 10, 90, 90]);

test('the tree sums leaf measures and leaves upwards and finds nesting', () => {
  const tree = buildTree(tinyScene([-1, 0, 0, 2]), boxes);
  assert.equal(tree.root, 0);
  assert.equal(tree.virtualRoot, false);
  assert.deepEqual([...tree.value], [40, 30, 10, 10]);
  assert.deepEqual([...tree.leaves], [2, 1, 1, 1]);
  assert.ok(tree.nested);
  assert.deepEqual(pathTo(tree, 3), [0, 2, 3]);
  assert.equal(childTowards(tree, 0, 3), 2);
  assert.equal(childTowards(tree, 2, 1), -1);
});

test('several top nodes get a root of their own; no measure counts leaves', () => {
  const tree = buildTree(tinyScene([-1, -1, 1, -1], ''), boxes);
  assert.equal(tree.virtualRoot, true);
  assert.equal(tree.root, 4);
  assert.equal(tree.value[4], 3);
  assert.deepEqual(pathTo(tree, 2), [4, 1, 2]);
});

test('a chain a million deep is walked without recursion', () => {
  const n = 1e6;
  const parent = new Int32Array(n).map((_, i) => i - 1);
  const tree = buildTree({ n, width: 1, height: 1, measureName: '', parent, measure: new Float64Array(n) }, new Float32Array(4 * n));
  assert.equal(tree.leaves[0], 1);
  assert.equal(tree.value[0], 1);
  assert.equal(pathTo(tree, n - 1).length, n);
});

test('measures read with their units; shares as percentages', () => {
  const cases = [
    [formatBytes(0), '0 B'], [formatBytes(1023), '1023 B'], [formatBytes(1536), '1.50 KiB'],
    [formatBytes(5 * 1024 ** 3), '5.00 GiB'], [formatMeasure(2048, 'Installed-Size'), '2.00 MiB'],
    [formatMeasure(5320, 'value'), '5,320'], [formatMeasure(0.25, 'weight'), '0.25'],
    [formatShare(1, 4), '25.0 %'], [formatShare(1, 3000), '0.033 %'], [formatShare(1, 0), '–'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('label colours stand out from what is under them', () => {
  assert.deepEqual(legibleOn([0, 0, 0, 255], [255, 255, 255, 255]), [0, 0, 0, 255]);
  assert.deepEqual(legibleOn([40, 40, 40, 255], [60, 60, 60, 255]), [255, 255, 255, 255]);
  assert.deepEqual(legibleOn([200, 200, 200, 255], [230, 230, 230, 255]), [0, 0, 0, 255]);
});

test('fitting and zooming keep the anchor in place', () => {
  const v = fitView([10, 10, 110, 60], 200, 100, 0);
  assert.equal(v.k, 2);
  assert.deepEqual([10 * v.k + v.x, 10 * v.k + v.y], [0, 0]);
  const z = zoomAt(v, 3, 50, 40);
  const before = [(50 - v.x) / v.k, (40 - v.y) / v.k];
  assert.deepEqual([before[0] * z.k + z.x, before[1] * z.k + z.y].map((x) => Math.round(x * 1e9) / 1e9), [50, 40]);
});
