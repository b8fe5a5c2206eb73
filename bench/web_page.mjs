// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless chromium: time from navigation to the first title
// frame (the page's own stamp, on the navigation's clock), then the CPU of
// chromium's renderer and GPU processes from /proc while the main menu waits.
//   node web_page.mjs PAGE_DIR SECONDS RUNS
import { readFileSync, readdirSync } from 'node:fs';
import { serve, launch, framesAfter } from '../tests/web/harness.mjs';

const [pageDir, seconds = '20', runs = '5'] = process.argv.slice(2);
const ticks = 100; // USER_HZ

function processes() {
  const all = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0');
      all.push({ pid: Number(name), ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]), cmdline });
    } catch { /* gone meanwhile */ }
  }
  return all;
}

function descendants(root) {
  const all = processes();
  const mine = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) if (!mine.has(p.pid) && mine.has(p.ppid)) { mine.add(p.pid); grew = true; }
  }
  return all.filter((p) => mine.has(p.pid));
}

// Chromium rewrites its children's command lines into one string.
function kindOf(p) {
  const type = /--type=([a-z-]+)/.exec(p.cmdline.join(' '));
  if (!type) return 'browser';
  return type[1] === 'utility' && /NetworkService/.test(p.cmdline.join(' ')) ? 'network' : type[1];
}

function cpuByKind(root) {
  const sums = {};
  for (const p of descendants(root)) sums[kindOf(p)] = (sums[kindOf(p)] || 0) + p.cpu;
  return sums;
}

const site = await serve(pageDir);
const chromium = await launch();
const firsts = [];
for (let i = 0; i < Number(runs); i++) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(site.url + '?seed=1205');
  await framesAfter(page, 0);
  firsts.push(await page.evaluate(() => window.sirvetuPage.firstFrameAt));
  await context.close();
}
firsts.sort((a, b) => a - b);
console.log(JSON.stringify({ firstFrameMs: firsts[Math.floor(firsts.length / 2)], allFirstFrameMs: firsts.map(Math.round) }));

// A start that fails: navigation to the page's message, on the same clock.
const failures = [];
for (let i = 0; i < Number(runs); i++) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(site.url + '?seed=9999999999');
  await page.waitForFunction(() => document.querySelector('#status-action a') !== null, { polling: 5 });
  failures.push(await page.evaluate(() => performance.now()));
  await context.close();
}
failures.sort((a, b) => a - b);
console.log(JSON.stringify({ failedStartMessageMs: Math.round(failures[Math.floor(failures.length / 2)]) }));

const page = await chromium.browser.newPage();
await page.goto(site.url + '?seed=1205');
await framesAfter(page, 0);
for (const key of ['Space', 'Space']) {
  await new Promise((resolve) => setTimeout(resolve, 1200));
  await page.keyboard.press(key);
}
await new Promise((resolve) => setTimeout(resolve, 3000));
const root = chromium.browser.process().pid;
const before = cpuByKind(root);
const t0 = process.hrtime.bigint();
await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
const after = cpuByKind(root);
const span = Number(process.hrtime.bigint() - t0) / 1e9;
const share = {};
for (const kind of Object.keys(after)) share[kind] = (100 * ((after[kind] - (before[kind] || 0)) / ticks)) / span;
const state = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
console.log(JSON.stringify({ seconds: span, month: state.month, cpuPercent: share }));
await chromium.close();
site.server.close();
