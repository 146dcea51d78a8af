// The page that `kestrin render -o OUT.html` writes opens from file:// in Debian's Firefox
// ESR too, with either drawing back end: no console error, no request, a drawing, a tooltip.
// KESTRIN_BINARY names the kestrin program; KESTRIN_SHOTS a folder for the screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { BAR, launchFirefox, openPage } from './browser.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-firefox-test-'));
const shots = process.env.KESTRIN_SHOTS || work;
const W = 1280, H = 800;

let browser, html;
before(async () => {
  assert.ok(process.env.KESTRIN_BINARY, 'KESTRIN_BINARY names the kestrin program');
  fs.mkdirSync(shots, { recursive: true });
  html = path.join(work, 'tree.html');
  execFileSync(process.env.KESTRIN_BINARY, ['render', path.join(here, '../../../examples/tree.csv'), '--hierarchy', 'relation',
    '--measure', 'value', '-o', html], { stdio: ['ignore', 'ignore', 'pipe'] });
  browser = await launchFirefox();
});
after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

for (const backend of ['svg', 'canvas']) {
  test(`the ${backend} drawing opens, draws and answers a hover`, async () => {
    const { page, problems } = await openPage(browser, html, W, H + BAR, `?render=${backend}`);
    // The cell under the point, by its label, and the point itself in the drawing's colours.
    const { x, y, label } = await page.evaluate(() => {
      const { model } = window.kestrinExplorer;
      const l = model.scene.labelText.indexOf('util.math.Item1');
      const i = model.scene.labelNode[l], b = model.scene.box;
      return { x: b[4 * i] + b[4 * i + 2] / 2, y: b[4 * i + 1] + b[4 * i + 3] * 0.75, label: model.labelOf(i) };
    });
    await page.mouse.move(x, y + BAR);
    await page.waitForSelector('#tooltip:not([hidden])');
    assert.equal(await page.$eval('#tooltip .tip-title', (d) => d.textContent), label);
    assert.ok(await page.evaluate(() => window.kestrinExplorer.state.labels) > 10, 'labels drawn');
    await page.screenshot({ path: path.join(shots, `firefox-${backend}.png`) });
    assert.deepEqual(problems, { console: [], errors: [], requests: [] });
    await page.close();
  });
}
