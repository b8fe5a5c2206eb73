// SPDX-License-Identifier: GPL-3.0-or-later
// Touch and the gamepad: a held finger is a held button, two fingers the
// right button, the keys on the screen and a pad's buttons the game's keys.
//   node --test touch_test.mjs   with SIRVETU_PAGE and SIRVETU_GAME
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { headless, frameRgb, pngRgb, differences } from './harness.mjs';
import { parseScript, playScript } from './play.mjs';
import { pageSuite } from './suite.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const script = (name) => parseScript(join(here, 'scripts', name));
const suite = pageSuite('touch');

// A page on a device with touch; `touch(type, points)` touches it at
// screen pixels of the game.
async function touchPage() {
  const opened = await suite.open('?seed=1205');
  const session = await opened.page.createCDPSession();
  await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  opened.touch = async (type, points) => {
    const at = await opened.page.evaluate((pts) => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return pts.map(([x, y]) => ({ x: r.left + ((x + 0.5) * r.width) / 640, y: r.top + ((y + 0.5) * r.height) / 480 }));
    }, points);
    await session.send('Input.dispatchTouchEvent', { type, touchPoints: at });
  };
  // Every step of a menu beeps once.
  await opened.page.evaluate(() => {
    const s = window.sirvetuPage;
    const play = s.tone;
    s.beeps = 0;
    s.tone = (hertz) => { if (hertz > 0) s.beeps++; play(hertz); };
  });
  return opened;
}

const settled = (page) => page.waitForFunction(
  () => window.sirvetuPage.events.length === 0 && window.sirvetuPage.quietPolls >= 2, { timeout: 20000, polling: 5 });
const beeps = (page) => page.evaluate(() => window.sirvetuPage.beeps);

// Holds the button right of Sõdurid in the transfer window until the game
// has stepped ten times while it is down, then lets go and closes the
// window: the men the army took, and the steps.
async function holdBesideSoldiers(opened, press, release) {
  const { page } = opened;
  await playScript(page, script('to-main-screen.txt'));
  await page.keyboard.press('Enter');  // Ülekanne
  await settled(page);
  const start = await beeps(page);
  await press(250, 368);
  await page.waitForFunction((n) => window.sirvetuPage.beeps >= n + 10, { timeout: 20000, polling: 5 }, start);
  await release(250, 368);
  await settled(page);
  const steps = (await beeps(page)) - start;
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('ArrowDown');
    await settled(page);
  }
  await page.keyboard.press('Enter');  // Jätkamine
  await settled(page);
  const state = JSON.parse(await page.evaluate(() => window.sirvetuPage.state()));
  return { men: state.armySoldiers - 1, steps };
}

test('a finger held beside Sõdurid moves men while it is down, as the mouse held there does', async () => {
  const touched = await touchPage();
  const byTouch = await holdBesideSoldiers(touched,
    (x, y) => touched.touch('touchStart', [[x, y]]),
    () => touched.touch('touchEnd', []));
  const clicked = await suite.open('?seed=1205');
  const toPage = async (x, y) => clicked.page.evaluate((px, py) => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.left + ((px + 0.5) * r.width) / 640, r.top + ((py + 0.5) * r.height) / 480];
  }, x, y);
  await clicked.page.evaluate(() => {
    const s = window.sirvetuPage;
    const play = s.tone;
    s.beeps = 0;
    s.tone = (hertz) => { if (hertz > 0) s.beeps++; play(hertz); };
  });
  const byMouse = await holdBesideSoldiers(clicked,
    async (x, y) => { await clicked.page.mouse.move(...(await toPage(x, y))); await clicked.page.mouse.down(); },
    () => clicked.page.mouse.up());
  // A man a step, and every step taken while the button was down.
  assert.ok(byTouch.steps >= 10 && byTouch.men === byTouch.steps, `touch: ${JSON.stringify(byTouch)}`);
  assert.ok(byMouse.steps >= 10 && byMouse.men === byMouse.steps, `mouse: ${JSON.stringify(byMouse)}`);
  assert.deepEqual(touched.errors, []);
  await touched.page.close();
  await clicked.page.close();
});

test('two fingers are the right button and the keys on the screen the game\'s keys', async () => {
  const reference = join(suite.work, 'right');
  const right = join(suite.work, 'right.txt');
  // The slot list of Salvestamine, cancelled by the right button.
  writeFileSync(right, ['key Space', 'wait 1000', 'key Space', 'wait 1000', 'key Down 5', 'key Enter', 'key Down 2',
    'key Enter', 'move 300 200', 'press right', 'release right', 'shot cancelled.png',
    // Then the list again, and Esc.
    'key Enter', 'shot again.png', 'key Esc', 'shot cancelled-again.png', ''].join('\n'));
  headless(suite.game, right, reference);
  const opened = await touchPage();
  const { page } = opened;
  await playScript(page, parseScript(right).slice(0, 8));
  await opened.touch('touchStart', [[300, 200]]);
  await opened.touch('touchStart', [[300, 200], [340, 210]]);
  await opened.touch('touchEnd', []);
  await settled(page);
  assert.equal(await page.evaluate(() => document.getElementById('keys').hidden), false, 'the keys show once touched');

  const same = async (name) => {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const d = differences(await frameRgb(page), pngRgb(join(reference, name)));
    assert.equal(d.count, 0, `${name}: ${d.count} pixels differ, the first at ${d.first}`);
  };
  await same('cancelled.png');
  // On the screen: Enter for Salvestamine again, Esc to leave its list.
  const tap = async (label) => {
    const button = await page.$(`#keys button[data-key="${label}"]`);
    const box = await button.boundingBox();
    await settled(page);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await settled(page);
  };

  await tap('Enter');
  await same('again.png');
  await tap('Escape');
  await same('cancelled-again.png');
  assert.deepEqual(opened.errors, []);
  await page.close();
});

test('a gamepad plays as the keys: the stick the arrows, A Enter, Start Space', async () => {
  const reference = headless(suite.game, join(here, 'scripts', 'month.txt'), join(suite.work, 'pad'));
  const { page, errors } = await suite.open('?seed=1205');
  await page.evaluate(() => {
    const pad = { id: 'test pad', connected: true, axes: [0, 0, 0, 0], buttons: [] };
    for (let i = 0; i < 17; i++) pad.buttons.push({ pressed: false, value: 0 });
    window.pad = pad;
    navigator.getGamepads = () => [pad];
    window.dispatchEvent(new Event('gamepadconnected'));
  });
  // One press of a button or the stick, taken by the game before the next.
  const press = async (set, unset) => {
    await settled(page);
    const inputs = await page.evaluate(() => window.sirvetuPage.inputs);
    await page.evaluate(set);
    await page.waitForFunction((n) => window.sirvetuPage.inputs > n, { timeout: 5000, polling: 5 }, inputs);
    await page.evaluate(unset);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  };
  const button = (i) => press(`window.pad.buttons[${i}].pressed = true`, `window.pad.buttons[${i}].pressed = false`);
  await button(9);  // Start: the title
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await button(9);  // the intro
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await button(0);  // A: Ülekanne
  for (let i = 0; i < 20; i++) await press('window.pad.axes[0] = 1', 'window.pad.axes[0] = 0');
  await settled(page);
  await new Promise((resolve) => setTimeout(resolve, 100));
  const diff = differences(await frameRgb(page), pngRgb(join(reference, 'transfer.png')));
  assert.equal(diff.count, 0, `${diff.count} pixels differ from the keys' transfer, the first at ${diff.first}`);
  assert.deepEqual(errors, []);
  await page.close();
});
