// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build in Debian's chromium: the page loads and shows the title,
// real keys and mouse play a month with the same frames and state as the
// headless backend, and a save in slot 2 outlives a reload.
//   node --test web_test.mjs   with SIRVETU_PAGE (the page's folder) and
//   SIRVETU_GAME (the native program, for the headless reference runs)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, framesAfter, openPage as open, frameRgb, pngRgb, differences, downloaded,
  allowDownloads, headless as runHeadless } from './harness.mjs';
import { parseScript, playScript } from './play.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = process.env.SIRVETU_PAGE;
const game = process.env.SIRVETU_GAME;
const seed = '1205';
let site;
let chromium;
let work;

before(async () => {
  assert.ok(pageDir && game, 'SIRVETU_PAGE and SIRVETU_GAME must be set');
  work = mkdtempSync(join(tmpdir(), 'sirvetu-web-'));
  // A recording cut short in its first line, as a broken download leaves it.
  writeFileSync(join(work, 'damaged.rec'), readFileSync(join(here, 'first-year.rec')).subarray(0, 9));
  site = await serve(pageDir, { 'first-year.rec': join(here, 'first-year.rec'), 'damaged.rec': join(work, 'damaged.rec') });
  chromium = await launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (site) site.server.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Each test in a browser context of its own: its own storage.
const openPage = (query) => open(chromium, site.url + query);

// The headless backend's run of the same script: its shots and dumps.
const headless = (script, name, extra = []) => runHeadless(game, script, join(work, name), { seed, extra });

test('the page loads and shows the title, filling the window', async () => {
  const { page, errors } = await openPage(`?seed=${seed}`);
  const layout = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return { width: r.width, height: r.height, rendering: getComputedStyle(c).imageRendering,
      status: getComputedStyle(document.getElementById('status')).display,
      source: document.querySelector('#panel a[href="sirvetu-source.tar.gz"]') !== null };
  });
  // 800x640 holds once the screen, 80 % of the full fit: the full fit it is.
  assert.deepEqual([layout.width, layout.height], [800, 600]);
  assert.equal(layout.rendering, 'pixelated');
  assert.equal(layout.status, 'none', 'the loading note is gone');
  assert.ok(layout.source, 'the source is linked from the page\'s menu');
  await page.setViewport({ width: 1400, height: 1100 });
  await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width !== 800,
    { timeout: 5000 }).catch(() => {});
  const bigger = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
  assert.equal(bigger, 1280, 'twice the size where twice is 91 % of the fit');
  // Past the intro's timed wait the game waits on keys alone: a busy loop
  // that never sleeps polls a million times a second, a sleeping one tens.
  await playScript(page, parseScript(join(here, 'scripts', 'to-main-screen.txt')));
  const polls = await page.evaluate(async () => {
    const start = window.sirvetuPage.quietPolls;
    await new Promise((resolve) => setTimeout(resolve, 1000));
    return window.sirvetuPage.quietPolls - start;
  });
  assert.ok(polls < 5000, `${polls} polls in a second of waiting`);
  assert.deepEqual(errors, []);
  await page.close();
  // The largest seed, past what a 32-bit long holds, starts a game too.
  const largest = await openPage('?seed=4294967295');
  assert.equal(await largest.page.evaluate(() => window.sirvetuPage.ended), null);
  assert.deepEqual(largest.errors, []);
  await largest.page.close();
});

test('keys and the mouse play a month as the headless backend does', async () => {
  const script = join(here, 'scripts', 'month.txt');
  const reference = headless(script, 'month');
  const { page, errors } = await openPage(`?seed=${seed}`);
  assert.equal(await page.evaluate(() => window.sirvetuPage.audioState()), 'none', 'silent before a key');
  await page.evaluate(() => {
    const s = window.sirvetuPage;
    const play = s.tone;
    s.tones = [];
    s.tone = (hertz) => { s.tones.push(hertz); play(hertz); };
  });
  const seen = [];
  await playScript(page, parseScript(script), {
    onShot: async (name) => {
      const diff = differences(await frameRgb(page), pngRgb(join(reference, name)));
      assert.equal(diff.count, 0, `${name}: ${diff.count} pixels differ, the first at ${diff.first}`);
      seen.push(name);
    },
    onState: async (name, json) => {
      assert.deepEqual(JSON.parse(json), JSON.parse(readFileSync(join(reference, name), 'utf8')), name);
      seen.push(name);
    },
  });
  assert.deepEqual(seen, ['title.png', 'main.png', 'transfer.png', 'buying.png', 'february.png',
    'february.json', 'march.png', 'march.json']);
  const march = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  assert.equal(march.month, 3);
  // Every menu step beeps: the speaker's tones reach the page's oscillator.
  const tones = await page.evaluate(() => window.sirvetuPage.tones);
  assert.ok(tones.includes(100) && tones.includes(0), `tones ${tones.slice(0, 8)}`);
  assert.notEqual(await page.evaluate(() => window.sirvetuPage.audioState()), 'none');
  assert.deepEqual(errors, []);
  await page.close();
});

test('?lang=en shows the English game, frame for frame the headless one', async () => {
  const script = join(here, 'scripts', 'month.txt');
  const english = headless(script, 'month-en', ['--lang', 'en']);
  const estonian = headless(script, 'month-et');
  const { page, errors } = await openPage(`?seed=${seed}&lang=en`);
  const seen = [];
  await playScript(page, parseScript(script), {
    onShot: async (name) => {
      const shown = await frameRgb(page);
      const diff = differences(shown, pngRgb(join(english, name)));
      assert.equal(diff.count, 0, `${name}: ${diff.count} pixels differ, the first at ${diff.first}`);
      if (name === 'main.png') assert.ok(differences(shown, pngRgb(join(estonian, name))).count > 0, 'not Estonian');
      seen.push(name);
    },
  });
  assert.ok(seen.includes('main.png') && seen.includes('buying.png'), `shots ${seen}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a game saved in slot 2 is there after a reload, and Continue resumes the autosave', async () => {
  const { page, errors } = await openPage(`?seed=${seed}`);
  let saved = null;
  await playScript(page, parseScript(join(here, 'scripts', 'save-slot-2.txt')), {
    onState: async (name, json) => { saved = JSON.parse(json); },
  });
  assert.equal(saved.month, 2);
  await page.reload();
  await framesAfter(page, 0);
  let fresh = null;
  let loaded = null;
  await playScript(page, parseScript(join(here, 'scripts', 'load-slot-2.txt')), {
    onState: async (name, json) => {
      if (name === 'fresh.json') fresh = JSON.parse(json);
      else loaded = JSON.parse(json);
    },
  });
  assert.equal(fresh.month, 1, 'the reloaded page starts a new game');
  for (const field of ['month', 'year', 'money', 'armySoldiers', 'counties'])
    assert.deepEqual(loaded[field], saved[field], field);
  // The page's Continue asks before it drops the month in progress, then
  // resumes the campaign autosaved as February began.
  await page.click('#menu');
  await page.click('#continue');
  await page.waitForFunction(() => document.getElementById('ask').open, { timeout: 5000 });
  await page.click('#ask-no');
  assert.equal(await page.evaluate(() => document.getElementById('ask').open), false);
  assert.doesNotMatch(page.url(), /continue=1/, 'no: the month goes on');
  await page.click('#menu');
  await page.click('#continue');
  await page.waitForFunction(() => document.getElementById('ask').open, { timeout: 5000 });
  await Promise.all([page.waitForNavigation(), page.click('#ask-yes')]);
  assert.match(page.url(), /[?&]continue=1/);
  await framesAfter(page, 0);
  await playScript(page, parseScript(join(here, 'scripts', 'to-main-screen.txt')));
  const resumed = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  assert.equal(resumed.month, 2);
  assert.equal(resumed.money, saved.money);
  assert.deepEqual(errors, []);
  await page.close();
});

test('F12 hands the screen over as a compressed PNG download and keeps none', async () => {
  const { page, errors } = await openPage(`?seed=${seed}`);
  const downloads = mkdtempSync(join(work, 'downloads-'));
  await allowDownloads(page, downloads);
  await playScript(page, parseScript(join(here, 'scripts', 'to-main-screen.txt')));
  const shown = await frameRgb(page);
  await page.keyboard.press('F12');
  const files = await downloaded(downloads, '.png');
  assert.equal(files.length, 1, `downloads ${files}`);
  assert.match(files[0], /^sirvetu-\d{8}-\d{6}\.png$/);
  const diff = differences(pngRgb(join(downloads, files[0])), shown);
  assert.equal(diff.count, 0, `${diff.count} pixels differ from the canvas, the first at ${diff.first}`);
  // The browser's encoder compresses; the stored-deflate writer made 922 KB.
  const size = statSync(join(downloads, files[0])).size;
  assert.ok(size < 100000, `${size} bytes`);
  // Nothing of it stays in the page's storage.
  const kept = await page.evaluate(async () => {
    const names = window.Module.FS.readdir('/saves').filter((n) => /png/i.test(n));
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('sirvetu');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const keys = await new Promise((resolve) => {
      const r = db.transaction('files').objectStore('files').getAllKeys();
      r.onsuccess = () => resolve(r.result);
    });
    return names.concat(keys.filter((k) => /png/i.test(k)));
  });
  assert.deepEqual(kept, []);
  assert.deepEqual(errors, []);
  await page.close();
});

// first-year.rec is tests/e2e/scripts/first_year.txt recorded headless with
// --seed 1205 --record; make it again when the data files change. It plays
// in a save folder of its own, needing none of the player's.
test('a recorded first year replays in the page to the headless replay\'s end', async () => {
  const reference = join(work, 'replay');
  execFileSync('mkdir', ['-p', reference]);
  execFileSync(game, ['--headless', '--replay', join(here, 'first-year.rec'), '--shots', reference],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  const { page, errors } = await openPage('?replay=first-year.rec');
  await page.waitForFunction(() => !window.sirvetuPage.replayPlaying() && window.sirvetuPage.quietPolls >= 2,
    { timeout: 300000, polling: 50 });
  const state = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  assert.deepEqual(state, JSON.parse(readFileSync(join(reference, 'final.json'), 'utf8')));
  assert.equal(state.year, 1206);
  const hash = await page.evaluate(() => window.sirvetuPage.frameHash());
  assert.equal(`fnv1a64 ${hash}\n`, readFileSync(join(reference, 'final.hash'), 'utf8'));
  // The game says on its error stream, the page's console, that play goes on live.
  assert.deepEqual(errors, ['sirvetu: /replay/session.rec: the replay has ended; play goes on']);
  await page.close();
});

// The browser's save folder as the game finds it: each file's bytes.
async function savedFiles(page) {
  return page.evaluate(() => {
    const FS = window.Module.FS;
    const files = {};
    for (const name of FS.readdir('/saves')) {
      if (name === '.' || name === '..') continue;
      files[name] = Array.from(FS.readFile('/saves/' + name)).join(',');
    }
    return files;
  });
}

test('after the player has saved, a replay link plays in a folder of its own', async () => {
  const reference = join(work, 'replay-after-saving');
  execFileSync('mkdir', ['-p', reference]);
  execFileSync(game, ['--headless', '--replay', join(here, 'first-year.rec'), '--shots', reference],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  const { page, errors } = await openPage(`?seed=${seed}`);
  await playScript(page, parseScript(join(here, 'scripts', 'save-slot-2.txt')));
  // Kept in the browser's storage before the page goes.
  await page.waitForFunction(() => window.Module.FS.analyzePath('/saves/SEISUD.VRK').exists, { timeout: 20000 });
  await new Promise((resolve) => setTimeout(resolve, 500));
  const before = await savedFiles(page);
  assert.ok(Object.keys(before).includes('SEISUD.VRK'), `saves ${Object.keys(before)}`);

  await page.goto(site.url + '?replay=first-year.rec&speed=2');
  await framesAfter(page, 0);
  // Beside the picture, as the window's title has it.
  await page.waitForFunction(() => /^Kordus \d+:\d\d \/ 0:15, 2x$/.test(document.getElementById('replay').textContent),
    { timeout: 20000, polling: 50 });
  assert.match(await page.title(), /^Sirvetu - Kordus /);
  await page.waitForFunction(() => !window.sirvetuPage.replayPlaying() && window.sirvetuPage.quietPolls >= 2,
    { timeout: 300000, polling: 50 });
  const state = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  assert.deepEqual(state, JSON.parse(readFileSync(join(reference, 'final.json'), 'utf8')));
  assert.equal(await page.evaluate(() => document.getElementById('replay').hidden), true);
  assert.deepEqual(await savedFiles(page), before);
  // And in the browser's storage, which a page made anew reads.
  await page.goto(site.url + `?seed=${seed}`);
  await framesAfter(page, 0);
  assert.deepEqual(await savedFiles(page), before);
  assert.deepEqual(errors, ['sirvetu: /replay/session.rec: the replay has ended; play goes on']);
  await page.close();
});

test('a recording dropped on the picture plays as a replay', async () => {
  const reference = join(work, 'replay-dropped');
  execFileSync('mkdir', ['-p', reference]);
  execFileSync(game, ['--headless', '--replay', join(here, 'first-year.rec'), '--shots', reference],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  const { page, errors } = await openPage(`?seed=${seed}`);
  const bytes = readFileSync(join(here, 'first-year.rec')).toString('latin1');
  await Promise.all([
    page.waitForNavigation(),
    page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], 'first-year.rpl'));
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, bytes),
  ]);
  assert.match(page.url(), /[?&]dropped=1/);
  await framesAfter(page, 0);
  await page.waitForFunction(() => !window.sirvetuPage.replayPlaying() && window.sirvetuPage.quietPolls >= 2,
    { timeout: 300000, polling: 50 });
  const state = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  assert.deepEqual(state, JSON.parse(readFileSync(join(reference, 'final.json'), 'utf8')));
  assert.deepEqual(errors, ['sirvetu: /replay/dropped.rpl: the replay has ended; play goes on']);
  await page.close();
});

test('a replay from another site is refused and the game does not start', async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  const asked = [];
  page.on('request', (r) => asked.push(r.url()));
  // Another origin on this machine: another port of the loopback.
  await page.goto(site.url + '?lang=en&replay=' + encodeURIComponent('http://localhost:1/x.rec'));
  await page.waitForFunction(() => /must be a file of this site/.test(document.getElementById('status').textContent),
    { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.sirvetuPage.frames), 0);
  assert.ok(!asked.some((u) => new URL(u).port === '1'), 'nothing is fetched from elsewhere');
  await context.close();
});

test('a start that fails says why on the page and how to begin again', async () => {
  const cases = [
    { query: '?seed=9999999999', says: /^Mäng ei käivitunud\. --seed needs a whole number 0\.\.4294967295/ },
    { query: '?lang=en&replay=damaged.rec', says: /^The game could not start\. \/replay\/session\.rec: .+/ },
    { query: '?replay=missing.rec', says: /^Kordust ei saanud laadida: missing\.rec: HTTP 404/ },
  ];
  for (const { query, says } of cases) {
    const { page } = await open(chromium, site.url + query, { firstFrame: false });
    await page.waitForFunction(() => document.getElementById('status-action').querySelector('a') !== null,
      { timeout: 20000 });
    const shown = await page.evaluate(() => ({ text: document.getElementById('status').textContent,
      bar: getComputedStyle(document.getElementById('progress')).display,
      link: document.querySelector('#status-action a').getAttribute('href') }));
    assert.match(shown.text, says, query);
    assert.equal(shown.bar, 'none', `${query}: no loading bar`);
    // The link begins a new campaign, in the page's language.
    assert.equal(shown.link, query.includes('lang=en') ? '/?lang=en' : '/', query);
    if (query === '?seed=9999999999') {
      await Promise.all([page.waitForNavigation(), page.click('#status-action a')]);
      await framesAfter(page, 0);
      assert.equal(await page.evaluate(() => window.sirvetuPage.ended), null);
    }
    await page.close();
  }
});
