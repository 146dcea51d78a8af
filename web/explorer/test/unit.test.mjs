// The explorer's pure parts, without a browser.
import assert from 'node:assert/strict';
import test from 'node:test';
import { fromBase64 } from '../src/decode.js';
import { buildTree, childTowards, pathTo } from '../src/tree.js';
import { formatBytes, formatMeasure, formatShare } from '../src/format.js';
import { legibleOn } from '../src/labels.js';
import { fitView, zoomAt } from '../src/view.js';
import { clearTarget, fillRect, rasterTarget, strokeRect } from '../src/raster.js';
import { visibleNodes } from '../src/draw.js';
import { pickNode } from '../src/pick.js';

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

// Colours as the rasteriser takes them: little-endian RGBA words.
const word = (r, g, b, a = 255) => ((a << 24) | (b << 16) | (g << 8) | r) >>> 0;
const WHITE = word(255, 255, 255), BLACK = word(0, 0, 0);
// Red channel of each pixel, row by row.
const reds = (t) => Array.from({ length: t.height }, (_, y) => [...Array(t.width).keys()].map((x) => t.data[4 * (y * t.width + x)]));

test('rectangles are drawn with the share of each pixel they cover', () => {
  const cases = [
    // [what, draw on a 4×3 white target in black, red channel afterwards]
    ['on pixel edges', (t) => fillRect(t, 1, 1, 2, 1, BLACK), [[255, 255, 255, 255], [255, 0, 0, 255], [255, 255, 255, 255]]],
    ['half a pixel off', (t) => fillRect(t, 0.5, 0, 2, 1, BLACK), [[128, 0, 128, 255], [255, 255, 255, 255], [255, 255, 255, 255]]],
    ['inside one pixel', (t) => fillRect(t, 1.25, 1.25, 0.5, 0.5, BLACK), [[255, 255, 255, 255], [255, 191, 255, 255], [255, 255, 255, 255]]],
    ['partly outside', (t) => fillRect(t, -5, 2, 6, 9, BLACK), [[255, 255, 255, 255], [255, 255, 255, 255], [0, 255, 255, 255]]],
    ['wholly outside', (t) => fillRect(t, 4, 0, 3, 3, BLACK), [[255, 255, 255, 255], [255, 255, 255, 255], [255, 255, 255, 255]]],
    ['half transparent', (t) => fillRect(t, 0, 0, 1, 1, word(0, 0, 0, 128)), [[127, 255, 255, 255], [255, 255, 255, 255], [255, 255, 255, 255]]],
    // A one-pixel outline on half-pixel edges covers whole pixels, corners once, not the inside.
    ['outline', (t) => strokeRect(t, 0.5, 0.5, 3, 2, 1, BLACK), [[0, 0, 0, 0], [0, 255, 255, 0], [0, 0, 0, 0]]],
    // On pixel edges it covers half of the pixels beside each edge (the corners a quarter);
    // a rectangle no higher than the line is covered whole.
    ['outline on pixel edges', (t) => strokeRect(t, 1, 1, 2, 1, 1, BLACK), [[191, 128, 128, 191], [128, 0, 0, 128], [191, 128, 128, 191]]],
  ];
  for (const [what, draw, want] of cases) {
    const t = rasterTarget(4, 3);
    clearTarget(t, WHITE);
    draw(t);
    assert.deepEqual(reds(t), want, what);
  }
});

test('colour over a transparent ground keeps its own colour and alpha', () => {
  const t = rasterTarget(1, 1);
  clearTarget(t, 0);
  fillRect(t, 0, 0, 1, 0.5, word(200, 100, 0));
  assert.deepEqual([...t.data], [200, 100, 0, 128]);
});

// Node 0 holds 1 and 2; 2 holds 3. Boxes are x, y, w, h.
function nestedModel(boxes) {
  const n = boxes.length / 4;
  const box = new Float32Array(boxes);
  const bounds = new Float32Array(4 * n).map((_, j) => (j % 4 < 2 ? box[j] : box[j] + box[j - 2]));
  const scene = {
    n, width: 100, height: 100, measureName: '', showNodes: 1, box,
    parent: new Int32Array([-1, 0, 0, 2]), measure: new Float64Array(n),
    shape: new Uint8Array(n), polygon: new Int32Array(n).fill(-1), polygonPoints: new Float32Array(0),
  };
  return { scene, bounds, tree: buildTree(scene, bounds) };
}

test('a view draws what is on screen down to cells of a pixel and picks the deepest', () => {
  const model = nestedModel([0, 0, 100, 100, 0, 0, 50, 100, 50, 0, 50, 50, 60, 10, 2, 2]);
  const cases = [
    // [view, nodes drawn, picks at (x, y) → node]
    [{ k: 1, x: 0, y: 0 }, [0, 1, 2, 3], [[60.5, 10.5, 3], [70, 30, 2], [10, 10, 1], [70, 80, 0], [150, 10, -1]]],
    // Zoomed out twice: node 3, a pixel of area, is drawn and given room to aim at.
    [{ k: 0.5, x: 0, y: 0 }, [0, 1, 2, 3], [[30.1, 5.1, 3], [40, 20, 2]]],
    // Zoomed out four times: node 3 is under a pixel of area, drawn as node 2's fill.
    [{ k: 0.25, x: 0, y: 0 }, [0, 1, 2], [[15.1, 2.6, 2]]],
    // Node 2 under a pixel and a half: drawn as a point, its subtree not at all.
    [{ k: 0.02, x: 0, y: 0 }, [0, 1, 2], [[1.5, 0.5, 2]]],
    // Panned so that node 1 is off screen.
    [{ k: 2, x: -110, y: 0 }, [0, 2, 3], [[10, 10, 2], [10.5, 21, 3]]],
  ];
  let vis = null;
  for (const [view, drawn, picks] of cases) {
    const v = { ...view, width: 100, height: 100 };
    vis = visibleNodes(model, v, vis);
    assert.deepEqual([...vis.list.subarray(0, vis.count)], drawn, JSON.stringify(view));
    assert.deepEqual([...vis.shown], [0, 1, 2, 3].map((i) => (drawn.includes(i) ? 1 : 0)));
    for (const [px, py, want] of picks) assert.equal(pickNode(model, v, vis.shown, px, py), want, `${JSON.stringify(view)} at ${px}, ${py}`);
  }
});
