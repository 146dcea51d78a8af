// Debian's chromium, headless, through the DevTools protocol; never a downloaded browser.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.KESTRIN_CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.KESTRIN_FIREFOX || '/usr/bin/firefox-esr';

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--allow-file-access-from-files'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Debian's Firefox ESR, headless, through WebDriver BiDi.
export async function launchFirefox() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-firefox-'));
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens `file` at the given size; collects console errors, page errors and every request
// that is not the file itself.
export async function openPage(browser, file, width, height, query = '') {
  const page = await browser.newPage();
  const problems = { console: [], errors: [], requests: [] };
  page.on('console', (m) => {
    if (['error', 'warn', 'warning'].includes(m.type())) problems.console.push(m.text());
  });
  page.on('pageerror', (e) => problems.errors.push(String(e)));
  const url = `file://${path.resolve(file)}`;
  page.on('request', (r) => {
    if (r.url().split(/[?#]/)[0] !== url && !r.url().startsWith('data:')) problems.requests.push(r.url());
  });
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const t0 = Date.now();
  await page.goto(url + query, { waitUntil: 'load' });
  await page.waitForFunction(() => window.kestrinExplorer && window.kestrinExplorer.state.frames > 0, { timeout: 60000 });
  const openMs = Date.now() - t0;
  return { page, problems, openMs };
}

// The page's header bar height: the drawing sits below it.
export const BAR = 36;
