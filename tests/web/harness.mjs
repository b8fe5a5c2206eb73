// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser tests and the benchmark share: a static server for the
// page on the loopback address, and Debian's chromium, headless, driven by
// puppeteer-core.
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, extname, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.gz': 'application/gzip',
  '.txt': 'text/plain',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root`, and `extra` (name -> path) beside it, as any static host would.
export async function serve(root, extra = {}) {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const inside = normalize(name).replace(/^(\.\.[/\\])+/, '');
    const path = extra[inside.slice(1)] || join(root, inside);
    try {
      const body = await readFile(path);
      response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export async function launch() {
  const profile = await mkdtemp(join(tmpdir(), 'sirvetu-chromium-'));
  const args = ['--headless=new', `--user-data-dir=${profile}`, '--no-first-run', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required', '--window-size=800,700'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    defaultViewport: { width: 800, height: 640 },
  });
  const close = async () => {
    await browser.close().catch(() => {});
    await rm(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Waits until the page has shown `count` frames more than `since`.
export async function framesAfter(page, since, timeout = 20000) {
  await page.waitForFunction((n) => window.sirvetuPage && window.sirvetuPage.frames > n,
    { timeout, polling: 20 }, since);
}

// The frame's RGB at the given points of the 640x480 canvas.
export async function canvasPixels(page, points) {
  return page.evaluate((pts) => {
    const c = document.getElementById('screen').getContext('2d');
    const all = c.getImageData(0, 0, 640, 480).data;
    return pts.map(([x, y]) => { const i = (y * 640 + x) * 4; return [all[i], all[i + 1], all[i + 2]]; });
  }, points);
}

// A page in a browser context of its own (its own storage, so that no test
// finds another's saves), or in `context` beside other tabs, once it shows
// its first frame. Errors on its console are collected.
export async function openPage(chromium, url, { context = null, firstFrame = true } = {}) {
  const own = !context;
  if (own) context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  if (own) page.on('close', () => context.close().catch(() => {}));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url);
  if (firstFrame) await framesAfter(page, 0);
  return { page, errors, context };
}

// The game's frame as the page draws it onto the screen, RGB.
export async function frameRgb(page) {
  const rgba = await page.evaluate(() => {
    const c = window.sirvetuPage.frameCanvas.getContext('2d');
    return Array.from(c.getImageData(0, 0, 640, 480).data);
  });
  const rgb = Buffer.alloc(640 * 480 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return rgb;
}

export function pngRgb(path) {
  return execFileSync('convert', [path, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
}

// How many pixels of two 640x480 RGB pictures differ, and the first.
export function differences(a, b) {
  let count = 0;
  let first = null;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      if (!first) first = [(i / 3) % 640, Math.floor(i / 3 / 640)];
      count++;
    }
  }
  return { count, first };
}

// The files a download put into `folder` once one with `suffix` is there.
export async function downloaded(folder, suffix, timeout = 10000) {
  const { readdirSync } = await import('node:fs');
  const end = Date.now() + timeout;
  for (;;) {
    const files = readdirSync(folder);
    if (files.some((f) => f.endsWith(suffix) && !f.endsWith('.crdownload'))) return files;
    if (Date.now() > end) return files;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export async function allowDownloads(page, folder) {
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder,
    browserContextId: page.browserContext().id });
}

// The native program's headless run of `script` with its shots and dumps in
// `shots`, and `saves` (default shots/saves) its save folder.
export function headless(game, script, shots, { seed = '1205', saves = null, extra = [] } = {}) {
  execFileSync('mkdir', ['-p', shots]);
  execFileSync(game, ['--headless', '--script', script, '--shots', shots, '--seed', seed,
    '--save-dir', saves || `${shots}/saves`, ...extra], { stdio: ['ignore', 'ignore', 'inherit'] });
  return shots;
}
