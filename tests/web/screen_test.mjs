// SPDX-License-Identifier: GPL-3.0-or-later
// The page's picture and keys: the picture fills any window at the size the
// window's rule gives, in the device's own pixels; a hidden tab stands
// still; full screen keeps Esc for the game, and the browser keeps its own.
//   node --test screen_test.mjs   with SIRVETU_PAGE and SIRVETU_GAME
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { headless, frameRgb, pngRgb, differences } from './harness.mjs';
import { parseScript, playScript } from './play.mjs';
import { pageSuite } from './suite.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const suite = pageSuite('screen');

// The canvas as laid out, and its device pixels sampled back at the centre
// of each screen pixel against the frame the game gave.
async function shown(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const r = canvas.getBoundingClientRect();
    const device = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const frame = window.sirvetuPage.frameCanvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    let differ = 0;
    for (let y = 0; y < 480; y++) {
      const dy = Math.floor(((y + 0.5) * canvas.height) / 480);
      for (let x = 0; x < 640; x++) {
        const dx = Math.floor(((x + 0.5) * canvas.width) / 640);
        const i = (dy * canvas.width + dx) * 4;
        const j = (y * 640 + x) * 4;
        if (device[i] !== frame[j] || device[i + 1] !== frame[j + 1] || device[i + 2] !== frame[j + 2]) differ++;
      }
    }
    return { css: [r.width, r.height], device: [canvas.width, canvas.height], left: r.left, top: r.top, differ };
  });
}

test('the picture fills the window by the window\'s rule, in device pixels', async () => {
  const { page, errors } = await suite.open('?seed=1205');
  const rooms = [
    // A maximized window on a 1080p screen: twice; a 1366x768 laptop: the
    // full fit; a phone on its side and upright; a small window on a
    // screen of 1.5 device pixels a CSS pixel.
    { width: 1920, height: 969, ratio: 3, css: [1280, 960], whole: true },
    { width: 1366, height: 768, ratio: 3, css: [1024, 768], whole: false },
    { width: 844, height: 390, ratio: 3, css: [520, 390], whole: false },
    { width: 390, height: 844, ratio: 3, css: [390, 292], whole: false },
    { width: 800, height: 640, ratio: 1.5, css: [800, 600], whole: false },
    { width: 1300, height: 980, ratio: 1.5, css: [1280, 960], whole: true },
  ];
  for (const room of rooms) {
    const name = `${room.width}x${room.height} at ${room.ratio}`;
    await page.setViewport({ width: room.width, height: room.height, deviceScaleFactor: room.ratio });
    await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w,
      { timeout: 5000 }, room.css[0]).catch(() => {});
    const s = await shown(page);
    assert.deepEqual(s.css, room.css, name);
    assert.deepEqual(s.device, room.css.map((v) => Math.round(v * room.ratio)), `${name}: drawn in device pixels`);
    // Centred on whole device pixels.
    assert.ok(Math.abs(s.left - (room.width - room.css[0]) / 2) <= 1 && Number.isInteger(s.left * room.ratio), `${name}: left ${s.left}`);
    if (room.whole) assert.equal(s.differ, 0, `${name}: ${s.differ} pixels differ from the frame`);
    // Otherwise only the seams of pixels narrower than two device pixels
    // blend; scaled by the browser as it was, 8 % of them were lost.
    else assert.ok(s.differ < 640 * 480 * 0.01, `${name}: ${s.differ} pixels differ from the frame`);
  }
  assert.deepEqual(errors, []);
  await page.close();
  // Whole steps only, when the address asks: the laptop's once.
  const whole = await suite.open('?seed=1205&scale=whole');
  await whole.page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1 });
  await whole.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 640,
    { timeout: 5000 }).catch(() => {});
  const s = await shown(whole.page);
  assert.deepEqual(s.css, [640, 480]);
  assert.equal(s.differ, 0);
  await whole.page.close();
});

test('a hidden tab stands still: 30 seconds on the title, and the title is still there', async () => {
  const { page, errors, context } = await suite.open('?seed=1205');
  const title = await page.evaluate(() => window.sirvetuPage.frameHash());
  // Another tab in front hides this one; the title's wait is 15 seconds.
  const other = await context.newPage();
  await other.goto('about:blank');
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  await new Promise((resolve) => setTimeout(resolve, 30000));
  await page.bringToFront();
  await page.waitForFunction(() => window.sirvetuPage.quietPolls >= 2, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.sirvetuPage.frameHash()), title, 'still the title');
  // And it goes on from there.
  await playScript(page, parseScript(join(here, 'scripts', 'to-main-screen.txt')));
  const state = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  assert.equal(state.month, 1);
  assert.notEqual(await page.evaluate(() => window.sirvetuPage.frameHash()), title);
  assert.deepEqual(errors, []);
  await context.close();
});

test('full screen locks Esc for the game; keys the game does not read are the browser\'s', async () => {
  const reference = headless(suite.game, join(here, 'scripts', 'options-esc.txt'), join(suite.work, 'esc'));
  const { page, errors } = await suite.open('?seed=1205');
  await page.evaluate(() => {
    window.locked = [];
    const lock = navigator.keyboard.lock.bind(navigator.keyboard);
    navigator.keyboard.lock = (keys) => { window.locked.push(keys); return lock(keys); };
  });
  await page.click('#menu');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null && window.locked.length > 0, { timeout: 5000 });
  assert.deepEqual(await page.evaluate(() => window.locked), [['Escape']]);
  // Esc reaches the game in full screen: it answers no to Lugemine's question.
  await playScript(page, parseScript(join(here, 'scripts', 'options-esc.txt')), {
    onShot: async (name) => {
      const diff = differences(await frameRgb(page), pngRgb(join(reference, name)));
      assert.equal(diff.count, 0, `${name}: ${diff.count} pixels differ, the first at ${diff.first}`);
    },
  });
  assert.ok(await page.evaluate(() => document.fullscreenElement !== null), 'still full screen');
  await page.evaluate(() => document.exitFullscreen());
  // The browser's keys are left to it, the game's are not.
  await page.evaluate(() => {
    window.seen = {};
    window.addEventListener('keydown', (e) => { window.seen[(e.ctrlKey ? 'Ctrl+' : '') + e.key] = e.defaultPrevented; });
  });
  for (const key of ['ArrowUp', 'Space', 'Enter']) await page.keyboard.press(key);
  const before = await page.evaluate(() => window.sirvetuPage.events.length);
  // Tab last: the browser moves the focus with it.
  for (const key of ['F5', 'F11', 'F1']) await page.keyboard.press(key);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyR');
  await page.keyboard.up('Control');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => window.sirvetuPage.events.length), before, 'none of them reaches the game');
  assert.deepEqual(await page.evaluate(() => window.seen), {
    ArrowUp: true, ' ': true, Enter: true, F5: false, F11: false, F1: false, 'Ctrl+Control': false, 'Ctrl+r': false,
    Tab: false,
  });
  assert.deepEqual(errors, []);
  await page.close();
});
