// Page size and speed of the interactive HTML page at 1e4, 1e5 and 1e6 nodes in headless
// chromium: bytes per node raw and gzipped, open-and-draw time, zoom and hover latency.
// Usage: node bench/html/explorer-bench.mjs KESTRIN_BINARY [N...]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openPage, BAR } from '../../web/explorer/test/browser.js';
import { writeTreeCsv } from './tree-csv.mjs';

const [kestrin, ...sizes] = process.argv.slice(2);
if (!kestrin) {
  console.error('usage: explorer-bench.mjs KESTRIN_BINARY [N...]');
  process.exit(2);
}
const counts = sizes.length ? sizes.map(Number) : [1e4, 1e5, 1e6];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-html-bench-'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const shown = () => window.kestrinExplorer.state.frames + window.kestrinExplorer.state.previews;

// Milliseconds from the input event to the next picture on screen (a full frame or, on a
// slow scene, the scaled stand-in).
async function frameAfter(page, act) {
  const before = await page.evaluate(shown);
  const t0 = performance.now();
  await act();
  await page.waitForFunction((f) => window.kestrinExplorer.state.frames + window.kestrinExplorer.state.previews > f, {}, before);
  return performance.now() - t0;
}

// Milliseconds of the full frame (drawing and labels) that follows the step taken after
// `before` full frames.
async function settledFrame(page, before) {
  await page.waitForFunction((f) => window.kestrinExplorer.state.frames > f, {}, before);
  return page.evaluate(() => window.kestrinExplorer.state.lastDrawMs);
}

const browser = await launch();
console.log('nodes\traw B/node\tgzip B/node\topen+draw ms\tzoom answer ms (median, max)\tfull frame ms (median, max)\thover ms (median, max)');
for (const n of counts) {
  const csv = path.join(dir, `tree${n}.csv`), html = path.join(dir, `tree${n}.html`);
  writeTreeCsv(csv, n);
  execFileSync(kestrin, ['render', csv, '--hierarchy', 'relation', '--measure', 'value', '-o', html], { stdio: 'ignore' });
  const bytes = fs.readFileSync(html);
  const gz = zlib.gzipSync(bytes).length;
  const { page, openMs, problems } = await openPage(browser, html, 1280, 800 + BAR);
  if (problems.console.length || problems.errors.length || problems.requests.length) console.error(problems);
  await page.mouse.move(640, 400 + BAR);
  const zooms = [], full = [];
  for (let k = 0; k < 8; k++) {
    const before = await page.evaluate(() => window.kestrinExplorer.state.frames);
    zooms.push(await frameAfter(page, () => page.mouse.wheel({ deltaY: k < 4 ? -200 : 200 })));
    full.push(await settledFrame(page, before));
  }
  const hovers = [];
  for (let k = 0; k < 8; k++) {
    const t0 = performance.now();
    await page.mouse.move(300 + 60 * k, 200 + 40 * k + BAR);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    hovers.push(performance.now() - t0);
  }
  const f = (x) => x.toFixed(0);
  console.log(`${n}\t${(bytes.length / n).toFixed(1)}\t${(gz / n).toFixed(1)}\t${f(openMs)}\t${f(median(zooms))}, ${f(Math.max(...zooms))}\t${f(median(full))}, ${f(Math.max(...full))}\t${f(median(hovers))}, ${f(Math.max(...hovers))}`);
  await page.close();
}
await browser.close();
fs.rmSync(dir, { recursive: true, force: true });
