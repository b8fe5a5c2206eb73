// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a headless script in the page with real input: puppeteer's keyboard
// and mouse, each input sent once the game has taken the last one and come
// back for more (two polls that found nothing, the headless backend's rule).
// `shot` and `state` lines hand the page's frame and state dump to a
// callback, to be held against the headless backend's run of the same file.
import { readFileSync } from 'node:fs';

const named = { Enter: 'Enter', Esc: 'Escape', Space: 'Space', Backspace: 'Backspace', Tab: 'Tab',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', F12: 'F12' };

export function parseScript(path) {
  const lines = [];
  readFileSync(path, 'utf8').split('\n').forEach((raw, i) => {
    const text = raw.startsWith('text ') ? raw : raw.replace(/#.*/, '');
    const words = text.trim().split(/\s+/).filter(Boolean);
    if (words.length) lines.push({ line: i + 1, verb: words[0], words: words.slice(1), raw });
  });
  return lines;
}

async function settled(page, timeout) {
  await page.waitForFunction(
    () => window.sirvetuPage.events.length === 0 && window.sirvetuPage.quietPolls >= 2,
    { timeout, polling: 5 });
}

async function toPage(page, x, y) {
  return page.evaluate((px, py) => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [Math.round(r.left) + Math.floor(((px + 0.5) * r.width) / 640),
      Math.round(r.top) + Math.floor(((py + 0.5) * r.height) / 480)];
  }, x, y);
}

// Frame settles: the last input's picture is shown within a frame or two.
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function playScript(page, lines, { onShot = async () => {}, onState = async () => {},
  timeout = 20000 } = {}) {
  for (const step of lines) {
    const where = `line ${step.line}: ${step.raw.trim()}`;
    try {
      if (step.verb === 'key') {
        const key = named[step.words[0]] || step.words[0];
        const count = Number(step.words[1] || 1);
        for (let i = 0; i < count; i++) {
          await settled(page, timeout);
          await page.keyboard.press(key);
        }
      } else if (step.verb === 'text') {
        for (const c of step.raw.slice(5)) {
          await settled(page, timeout);
          await page.keyboard.sendCharacter(c);
        }
      } else if (step.verb === 'click' || step.verb === 'move') {
        await settled(page, timeout);
        const [x, y] = await toPage(page, Number(step.words[0]), Number(step.words[1]));
        await page.mouse.move(x, y);
        if (step.verb === 'click') {
          await settled(page, timeout);
          await page.mouse.down();
          await settled(page, timeout);
          await page.mouse.up();
        }
      } else if (step.verb === 'press' || step.verb === 'release') {
        await settled(page, timeout);
        const button = step.words[0] === 'right' ? 'right' : 'left';
        await (step.verb === 'press' ? page.mouse.down({ button }) : page.mouse.up({ button }));
      } else if (step.verb === 'wait') {
        await settled(page, timeout);
        await pause(Number(step.words[0]));
      } else if (step.verb === 'shot') {
        await settled(page, timeout);
        await pause(100);
        await onShot(step.words[0]);
      } else if (step.verb === 'state') {
        await settled(page, timeout);
        await onState(step.words[0], await page.evaluate(() => window.sirvetuPage.state()));
      } else {
        throw new Error(`not playable in the page: ${step.verb}`);
      }
    } catch (error) {
      error.message = `${where}: ${error.message}`;
      throw error;
    }
  }
}
