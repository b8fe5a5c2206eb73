// SPDX-License-Identifier: GPL-3.0-or-later
// The page's saves as the browser keeps them: two tabs save as two games on
// one folder do, storage cleared while playing refuses the next save, and
// the saved-game file moves between the page and the native build.
//   node --test storage_test.mjs   with SIRVETU_PAGE and SIRVETU_GAME
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { headless, downloaded, allowDownloads } from './harness.mjs';
import { parseScript, playScript } from './play.mjs';
import { pageSuite } from './suite.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const script = (name) => parseScript(join(here, 'scripts', name));
const suite = pageSuite('storage');

// The state dumps a script's `state` lines give, by name.
async function play(page, name) {
  const states = {};
  await playScript(page, script(name), { onState: async (n, json) => { states[n] = JSON.parse(json); } });
  return states;
}

const campaign = (state) => ({ month: state.month, year: state.year, money: state.money,
  armySoldiers: state.armySoldiers, counties: state.counties });

test('two tabs save into one file as two games on one folder do', async () => {
  const a = await suite.open('?seed=1205');
  // B opens before A saves and never saves before its month ends.
  const b = await suite.open('?seed=1206', { context: a.context });
  await a.page.bringToFront();
  const saved = (await play(a.page, 'save-slot-2.txt'))['saved.json'];
  await b.page.bringToFront();
  const passed = (await play(b.page, 'pass-save-slot-4.txt'))['passed.json'];
  assert.notDeepEqual(campaign(saved), campaign(passed));
  const c = await suite.open('?seed=7', { context: a.context });
  const loaded = await play(c.page, 'load-slots-2-4.txt');
  assert.deepEqual(campaign(loaded['slot2.json']), campaign(saved), 'A\'s slot 2');
  assert.deepEqual(campaign(loaded['slot4.json']), campaign(passed), 'B\'s slot 4');
  for (const tab of [a, b, c]) assert.deepEqual(tab.errors, []);
  await a.context.close();
});

test('storage cleared while playing: the next save is refused and says why', async () => {
  const { page, errors } = await suite.open('?seed=1205');
  const session = await page.createCDPSession();
  await session.send('Storage.clearDataForOrigin', { origin: new URL(suite.site.url).origin, storageTypes: 'indexeddb' });
  await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 5000 });
  assert.match(await page.evaluate(() => document.getElementById('notice-text').textContent), /kustutati/);
  // The month's end cannot keep its autosave, nor Salvestamine slot 2: the
  // game refuses it on its status line and names the fault on its error
  // stream at the same moment.
  const saved = (await play(page, 'save-slot-2.txt'))['saved.json'];
  assert.equal(saved.month, 2);
  assert.deepEqual(errors, ["sirvetu: cannot write /saves/autosave.vrk: the browser's storage was cleared; playing on without it",
    '/saves/SEISUD.VRK slot 2: 2/1205 not saved: the browser\'s storage was cleared']);
  // Nothing claims success: a page made anew finds no save.
  await page.reload();
  const fresh = await play(page, 'load-slot-2.txt');
  assert.equal(fresh['loaded.json'].month, 1);
  await page.close();
});

test('the saved-game file goes from the page to the native game and back', async () => {
  const downloads = mkdtempSync(join(suite.work, 'downloads-'));
  const { page, errors } = await suite.open('?seed=1205');
  await allowDownloads(page, downloads);
  const saved = (await play(page, 'save-slot-2.txt'))['saved.json'];
  await page.click('#menu');
  await page.click('#export');
  const files = await downloaded(downloads, 'SEISUD.VRK');
  assert.deepEqual(files, ['SEISUD.VRK']);
  // The native game loads the page's slot 2.
  const native = join(suite.work, 'native');
  mkdirSync(join(native, 'saves'), { recursive: true });
  copyFileSync(join(downloads, 'SEISUD.VRK'), join(native, 'saves', 'SEISUD.VRK'));
  headless(suite.game, join(here, 'scripts', 'load-slot-2.txt'), native, { seed: '7' });
  assert.deepEqual(campaign(JSON.parse(readFileSync(join(native, 'loaded.json'), 'utf8'))), campaign(saved));

  // The reverse: a campaign the native game saved loads in a fresh page.
  const other = join(suite.work, 'other');
  headless(suite.game, join(here, 'scripts', 'pass-save-slot-4.txt'), other, { seed: '1206' });
  const passed = JSON.parse(readFileSync(join(other, 'passed.json'), 'utf8'));
  const fresh = await suite.open('?seed=7');
  // A file too short to be one is refused and changes nothing.
  const short = join(suite.work, 'short.vrk');
  writeFileSync(short, Buffer.alloc(100));
  const input = await fresh.page.$('#import-file');
  await input.uploadFile(short);
  await fresh.page.waitForFunction(() => /100 baiti/.test(document.getElementById('notice-text').textContent),
    { timeout: 5000 });
  await input.uploadFile(join(other, 'saves', 'SEISUD.VRK'));
  await fresh.page.waitForFunction(() => /loeti failist SEISUD\.VRK/.test(document.getElementById('notice-text').textContent),
    { timeout: 5000 });
  const loaded = await play(fresh.page, 'load-slots-2-4.txt');
  assert.deepEqual(campaign(loaded['slot4.json']), campaign(passed));
  assert.equal(loaded['slot2.json'].month, 1, 'the native game saved nothing in slot 2');
  assert.deepEqual(errors, []);
  assert.deepEqual(fresh.errors, []);
  await page.close();
  await fresh.page.close();
});

test('saves an earlier page kept in Emscripten\'s IDBFS are taken over', async () => {
  const native = join(suite.work, 'earlier');
  headless(suite.game, join(here, 'scripts', 'save-slot-2.txt'), native);
  const saved = JSON.parse(readFileSync(join(native, 'saved.json'), 'utf8'));
  const bytes = Array.from(readFileSync(join(native, 'saves', 'SEISUD.VRK')));
  const context = await suite.chromium.browser.createBrowserContext();
  const earlier = await context.newPage();
  // The folder as IDBFS wrote it: one database named after the mount point.
  await earlier.goto(suite.site.url + 'manifest.webmanifest');
  await earlier.evaluate((contents) => new Promise((resolve, reject) => {
    const r = indexedDB.open('/saves', 21);
    r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const t = r.result.transaction('FILE_DATA', 'readwrite');
      t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 16877 }, '/saves');
      t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: Uint8Array.from(contents) },
        '/saves/SEISUD.VRK');
      t.oncomplete = () => { r.result.close(); resolve(); };
      t.onerror = () => reject(t.error);
    };
  }), bytes);
  await earlier.close();
  const { page, errors } = await suite.open('?seed=7', { context });
  const loaded = await play(page, 'load-slot-2.txt');
  assert.deepEqual(campaign(loaded['loaded.json']), campaign(saved));
  assert.deepEqual(errors, []);
  await context.close();
});
