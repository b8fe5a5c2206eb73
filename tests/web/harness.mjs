// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser tests and the benchmark share: a static server for the
// page on the loopback address, and Debian's chromium, headless, driven by
// puppeteer-core.
import { createServer } from 'node:http';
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
