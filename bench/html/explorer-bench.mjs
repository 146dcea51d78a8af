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

// Milliseconds, in the page's own clock, from a wheel step at the pointer to the next
// picture on screen (a full frame, or on a slow scene its scaled stand-in) and to the full
// frame that follows; and the full frame's own drawing time.
async function zoomStep(page, deltaY) {
  await page.evaluate(() => {
    window.benchWheelAt = 0;
    window.addEventListener('wheel', () => { window.benchWheelAt = performance.now(); }, { capture: true, once: true });
  });
  const frames = await page.evaluate(() => window.kestrinExplorer.state.frames);
  await page.mouse.wheel({ deltaY });
  await page.waitForFunction((f) => window.kestrinExplorer.state.frames > f, {}, frames);
  return page.evaluate(() => {
    const { state } = window.kestrinExplorer;
    const first = state.previewAt > window.benchWheelAt ? state.previewAt : state.drawnAt;
    return { answer: first - window.benchWheelAt, full: state.drawnAt - window.benchWheelAt, draw: state.lastDrawMs };
  });
}

// Milliseconds from a pointer move reaching the page to the tooltip's text in place (the
// page's own handler: picking, tooltip, outline), in the page's clock.
async function hoverStep(page, x, y) {
  await page.evaluate(() => {
    window.benchHover = [0, 0];
    window.addEventListener('pointermove', () => { window.benchHover[0] = performance.now(); }, { capture: true, once: true });
    window.addEventListener('pointermove', () => { window.benchHover[1] = performance.now(); }, { once: true });
  });
  await page.mouse.move(x, y);
  await page.waitForFunction(() => window.benchHover[1] > 0);
  return page.evaluate(() => window.benchHover[1] - window.benchHover[0]);
}

const browser = await launch();
console.log('nodes\traw B/node\tgzip B/node\topen+draw ms\tzoom: first picture ms (median, max)\tzoom: full frame ms (median, max)\tfull frame drawing ms (median, max)\thover ms (median, max)');
for (const n of counts) {
  const csv = path.join(dir, `tree${n}.csv`), html = path.join(dir, `tree${n}.html`);
  writeTreeCsv(csv, n);
  execFileSync(kestrin, ['render', csv, '--hierarchy', 'relation', '--measure', 'value', '-o', html], { stdio: 'ignore' });
  const bytes = fs.readFileSync(html);
  const gz = zlib.gzipSync(bytes).length;
  const { page, openMs, problems } = await openPage(browser, html, 1280, 800 + BAR);
  if (problems.console.length || problems.errors.length || problems.requests.length) console.error(problems);
  await page.mouse.move(640, 400 + BAR);
  const zooms = [];
  for (let k = 0; k < 8; k++) zooms.push(await zoomStep(page, k < 4 ? -200 : 200));
  const hovers = [];
  for (let k = 0; k < 8; k++) hovers.push(await hoverStep(page, 300 + 60 * k, 200 + 40 * k + BAR));
  const answer = zooms.map((z) => z.answer), full = zooms.map((z) => z.full), draw = zooms.map((z) => z.draw);
  const f = (x) => x.toFixed(0), h = (x) => x.toFixed(1);
  console.log(`${n}\t${(bytes.length / n).toFixed(1)}\t${(gz / n).toFixed(1)}\t${f(openMs)}\t${f(median(answer))}, ${f(Math.max(...answer))}\t${f(median(full))}, ${f(Math.max(...full))}\t${f(median(draw))}, ${f(Math.max(...draw))}\t${h(median(hovers))}, ${h(Math.max(...hovers))}`);
  await page.close();
}
await browser.close();
fs.rmSync(dir, { recursive: true, force: true });
