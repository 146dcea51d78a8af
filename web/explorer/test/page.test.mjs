// The page that `kestrin render -o OUT.html` writes, in headless chromium: it loads clean,
// draws what the PNG of the same render shows, and answers hover, click, search and keys.
// KESTRIN_BINARY names the kestrin program; KESTRIN_SHOTS a folder for the screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { BAR, launch, openPage } from './browser.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const kestrin = process.env.KESTRIN_BINARY;
const root = path.resolve(here, '../../..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-page-test-'));
const shots = process.env.KESTRIN_SHOTS || work;
const W = 1280, H = 800;

function render(input, out, extra = []) {
  execFileSync(kestrin, ['render', input, '--hierarchy', 'relation', '--measure', 'value', '-o', out, ...extra],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  return out;
}

let browser, treeHtml, treePng, hostileHtml;
before(async () => {
  assert.ok(kestrin, 'KESTRIN_BINARY names the kestrin program');
  fs.mkdirSync(shots, { recursive: true });
  const tree = path.join(root, 'examples/tree.csv');
  treeHtml = render(tree, path.join(work, 'tree.html'));
  treePng = render(tree, path.join(work, 'tree.png'));
  hostileHtml = render(path.join(here, 'fixtures/hostile.csv'), path.join(work, 'hostile.html'));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const clean = (problems) => assert.deepEqual(problems, { console: [], errors: [], requests: [] });

// Sample points of the leaves (big enough to hold them) where the page's drawing and the PNG
// disagree: inside each leaf, off its frame and label, the colours must be the same; across
// the middle of each side, along a line from four pixels out to four in, the page's colour
// must be found in the PNG within a pixel of the same place. Points under the page's legend box are not compared.
async function compareWithPng(page, pngFile) {
  const shot = await page.screenshot({ clip: { x: 0, y: BAR, width: W, height: H }, encoding: 'base64' });
  const png = fs.readFileSync(pngFile).toString('base64');
  const { cells, legend } = await page.evaluate((bar) => {
    const { model } = window.kestrinExplorer;
    const { scene, tree } = model;
    const out = [];
    for (let i = 0; i < scene.n; i++) {
      if (tree.childStart[i + 1] > tree.childStart[i]) continue;
      out.push([...scene.box.subarray(4 * i, 4 * i + 4)]);
    }
    const r = document.getElementById('legend').getBoundingClientRect();
    return { cells: out, legend: [r.left, r.top - bar, r.right, r.bottom - bar] };
  }, BAR);
  const blank = await browser.newPage();
  const result = await blank.evaluate(async (a, b, boxes, under) => {
    const pixels = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return ctx.getImageData(0, 0, c.width, c.height);
    };
    const [pa, pb] = [await pixels(a), await pixels(b)];
    const close = (x, y, u, v) => {
      const i = 4 * (y * pa.width + x), j = 4 * (v * pb.width + u);
      return [0, 1, 2].every((c) => Math.abs(pa.data[i + c] - pb.data[j + c]) <= 24);
    };
    const covered = (x, y) => x >= under[0] - 2 && x <= under[2] + 2 && y >= under[1] - 2 && y <= under[3] + 2;
    let tested = 0;
    const where = [];
    const check = (fx, fy, slack) => {
      const x = Math.round(fx), y = Math.round(fy);
      if (x < 1 || y < 1 || x >= pa.width - 1 || y >= pa.height - 1 || covered(x, y)) return;
      tested++;
      for (let v = y - slack; v <= y + slack; v++) for (let u = x - slack; u <= x + slack; u++) if (close(x, y, u, v)) return;
      where.push([x, y]);
    };
    for (const [x, y, w, h] of boxes) {
      if (w < 24 || h < 24) continue;
      const inset = Math.max(3, 0.05 * Math.min(w, h)) + 1.5;
      const top = y + Math.max(inset, 0.1 * h + 2);
      for (const [px, py] of [[x + inset, top], [x + w - inset, top], [x + inset, y + h - inset], [x + w - inset, y + h - inset]]) check(px, py, 0);
      for (let d = -4; d <= 4; d++) {
        check(x + d, y + h / 2, 1);
        check(x + w - d, y + h / 2, 1);
        check(x + w / 2, y + h - d, 1);
      }
    }
    return { tested, where, width: pb.width, height: pb.height };
  }, shot, png, cells, legend);
  await blank.close();
  return result;
}

for (const backend of ['svg', 'canvas']) {
  test(`the ${backend} drawing matches the PNG of the same render`, async () => {
    const { page, problems } = await openPage(browser, treeHtml, W, H + BAR, `?render=${backend}`);
    clean(problems);
    const r = await compareWithPng(page, treePng);
    assert.equal(r.width, W);
    assert.ok(r.tested > 100, `only ${r.tested} sample points`);
    assert.deepEqual(r.where, [], `${r.where.length} of ${r.tested} points differ`);
    await page.screenshot({ path: path.join(shots, `tree-${backend}.png`) });
    await page.close();
  });
}

test('hover tells label, path, measure, shares and leaves', async () => {
  const { page, problems } = await openPage(browser, treeHtml, W, H + BAR);
  const target = await page.evaluate(() => {
    const { model } = window.kestrinExplorer;
    const { scene } = model;
    for (let l = 0; l < scene.labelCount; l++) {
      if (scene.labelText[l] !== 'analytics.graph.Item0') continue;
      const i = scene.labelNode[l];
      return { x: scene.box[4 * i] + scene.box[4 * i + 2] / 2, y: scene.box[4 * i + 1] + scene.box[4 * i + 3] * 0.75 };
    }
    return null;
  });
  assert.ok(target);
  await page.mouse.move(target.x, target.y + BAR);
  await page.waitForSelector('#tooltip:not([hidden])');
  const lines = await page.$$eval('#tooltip > div', (divs) => divs.map((d) => d.textContent));
  assert.deepEqual(lines.slice(0, 3), ['analytics.graph.Item0', 'flare / analytics / analytics.graph / analytics.graph.Item0', 'value: 6,528']);
  assert.match(lines[3], /^Share: \d+\.\d+ % of parent, \d+\.\d+ % of all$/);
  assert.equal(lines[4], 'Leaves: 1');
  await page.screenshot({ path: path.join(shots, 'tree-hover.png') });
  clean(problems);
  await page.close();
});

test('a click zooms into the subtree; the breadcrumb, Backspace and history go back', async () => {
  const { page, problems } = await openPage(browser, treeHtml, W, H + BAR);
  const crumbs = () => page.$$eval('#crumbs .crumb', (bs) => bs.map((b) => b.textContent));
  // The screen point of a leaf deep in "analytics.cluster", at the current zoom.
  const point = () => page.evaluate(() => {
    const { model, state } = window.kestrinExplorer;
    const { scene } = model;
    const l = scene.labelText.indexOf('analytics.cluster.Item2');
    const i = scene.labelNode[l], v = state.view;
    return { x: (scene.box[4 * i] + scene.box[4 * i + 2] / 2) * v.k + v.x, y: (scene.box[4 * i + 1] + scene.box[4 * i + 3] * 0.75) * v.k + v.y };
  });
  const click = async () => {
    const p = await point();
    await page.mouse.click(p.x, p.y + BAR);
  };
  await click();
  await page.waitForFunction(() => document.querySelectorAll('#crumbs .crumb').length === 2);
  assert.deepEqual(await crumbs(), ['flare', 'analytics']);
  await click();
  await page.waitForFunction(() => document.querySelectorAll('#crumbs .crumb').length === 3);
  assert.deepEqual(await crumbs(), ['flare', 'analytics', 'analytics.cluster']);
  await page.screenshot({ path: path.join(shots, 'tree-zoomed.png') });
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => document.querySelectorAll('#crumbs .crumb').length === 2);
  await page.goBack();
  await page.waitForFunction(() => document.querySelectorAll('#crumbs .crumb').length === 3);
  await page.click('#crumbs .crumb');
  await page.waitForFunction(() => document.querySelectorAll('#crumbs .crumb').length === 1);
  const k = await page.evaluate(() => window.kestrinExplorer.state.view.k);
  assert.equal(k, 1);
  clean(problems);
  await page.close();
});

test('the wheel zooms about the pointer, a drag pans, Reset shows everything', async () => {
  const { page, problems } = await openPage(browser, treeHtml, W, H + BAR, '?render=canvas');
  const view = () => page.evaluate(() => window.kestrinExplorer.state.view);
  // The drawing's point under the screen point (x, y) at view v.
  const under = (v, x, y) => [(x - v.x) / v.k, (y - v.y) / v.k];
  const before = await view();
  await page.mouse.move(400, 300 + BAR);
  await page.mouse.wheel({ deltaY: -300 });
  await page.waitForFunction((k) => window.kestrinExplorer.state.view.k > k, {}, before.k);
  const zoomed = await view();
  assert.ok(zoomed.k > 1.5 * before.k, `zoomed to ${zoomed.k}`);
  under(zoomed, 400, 300).forEach((c, i) => assert.ok(Math.abs(c - under(before, 400, 300)[i]) < 1e-6));
  await page.mouse.down();
  await page.mouse.move(450, 280 + BAR, { steps: 5 });
  await page.mouse.up();
  const panned = await view();
  assert.deepEqual([panned.k, panned.x - zoomed.x, panned.y - zoomed.y], [zoomed.k, 50, -20]);
  assert.deepEqual(await page.$$eval('#crumbs .crumb', (bs) => bs.length), 1, 'a drag is no click');
  await page.click('#reset');
  await page.waitForFunction((k) => window.kestrinExplorer.state.view.k === k, {}, before.k);
  assert.deepEqual(await view(), before);
  clean(problems);
  await page.close();
});

test('search counts and highlights the matches; Escape clears it', async () => {
  const expected = fs.readFileSync(path.join(root, 'examples/tree.csv'), 'utf8').split('\n').slice(1)
    .filter((line) => line.split(',')[0].toLowerCase().includes('item')).length;
  const { page, problems } = await openPage(browser, treeHtml, W, H + BAR);
  await page.keyboard.press('/');
  await page.keyboard.type('ITEM');
  await page.waitForFunction((n) => document.getElementById('count').textContent === `${n} matches`, {}, expected);
  assert.equal(await page.evaluate(() => window.kestrinExplorer.state.matches.length), expected);
  await page.screenshot({ path: path.join(shots, 'tree-search.png') });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('count').textContent === '');
  clean(problems);
  await page.close();
});

test('hostile labels show as text and run nothing', async () => {
  const { page, problems } = await openPage(browser, hostileHtml, W, H + BAR);
  assert.equal(await page.evaluate(() => document.scripts.length), 2);
  assert.equal(await page.evaluate(() => document.querySelectorAll('img, body script ~ script ~ script').length), 0);
  const labels = await page.evaluate(() => {
    const { model } = window.kestrinExplorer;
    return [...Array(model.scene.n).keys()].map((i) => model.labelOf(i)).sort();
  });
  const want = ['</script><script>window.pwned = 1</script>', '<img src=x onerror="window.pwned = 2">',
    'quote " and \' and & and <b>bold</b>', 'line\u2028separator and paragraph\u2029end', '{{data}} {{script}}', 'root'].sort();
  assert.deepEqual(labels, want);
  // Hover every cell and click it, so that any text the page shows has been shown.
  for (let y = 20; y < H; y += 130) for (let x = 20; x < W; x += 130) await page.mouse.move(x, y + BAR);
  await page.mouse.click(W / 2, H / 2 + BAR);
  const shown = await page.evaluate(() => document.body.innerText);
  assert.ok(!/pwned = [12]/.test(shown) || shown.includes('window.pwned = 1'), 'texts are shown as they are');
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  await page.screenshot({ path: path.join(shots, 'hostile.png') });
  clean(problems);
  await page.close();
});
