// SPDX-License-Identifier: GPL-3.0-or-later
// The page as an app: its icon and manifest, its own words in the game's
// language, and after one visit a reload with the network gone that plays.
//   node --test offline_test.mjs   with SIRVETU_PAGE and SIRVETU_GAME
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, openPage, framesAfter } from './harness.mjs';
import { parseScript, playScript } from './play.mjs';

const here = dirname(fileURLToPath(import.meta.url));
let site;
let chromium;

before(async () => {
  assert.ok(process.env.SIRVETU_PAGE, 'SIRVETU_PAGE must be set');
  site = await serve(process.env.SIRVETU_PAGE);
  chromium = await launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (site) site.server.close();
});

test('the page can be installed as an app, and every file it asks for is there', async () => {
  // The browser's own profile: one that forgets installs nothing.
  const page = await chromium.browser.newPage();
  const missing = [];
  page.on('response', (r) => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
  await page.goto(site.url + '?seed=1205');
  await framesAfter(page, 0);
  const app = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    const sizes = [];
    for (const icon of manifest.icons) {
      const image = new Image();
      image.src = new URL(icon.src, location.href).href;
      await image.decode();
      sizes.push([icon.sizes, `${image.naturalWidth}x${image.naturalHeight}`]);
    }
    const favicon = new Image();
    favicon.src = document.querySelector('link[rel="icon"]').href;
    await favicon.decode();
    return { name: manifest.name, start: manifest.start_url, display: manifest.display, sizes,
      favicon: favicon.naturalWidth };
  });
  assert.deepEqual(app, { name: 'Sirvetu', start: './', display: 'fullscreen',
    sizes: [['192x192', '192x192'], ['512x512', '512x512']], favicon: 32 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  const session = await page.createCDPSession();
  assert.deepEqual((await session.send('Page.getAppManifest')).errors, []);
  assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  assert.deepEqual(missing, []);
  await page.close();
});

test('the page speaks the game\'s language, and names what it leaves out of the address', async () => {
  const words = (page) => page.evaluate(() => ({ lang: document.documentElement.lang,
    full: document.getElementById('fullscreen').textContent, notice: document.getElementById('notice-text').textContent }));
  const estonian = await openPage(chromium, site.url + '?seed=abc&lang=xx&sped=2');
  assert.deepEqual(await words(estonian.page), { lang: 'et', full: 'Täisekraan',
    notice: 'Aadressist jäeti kõrvale: seed=abc (arv 0 kuni 4294967295), lang=xx (et või en), sped=2 (tundmatu)' });
  await estonian.page.close();
  const english = await openPage(chromium, site.url + '?lang=en');
  assert.deepEqual(await words(english.page), { lang: 'en', full: 'Full screen', notice: '' });
  await english.page.close();
});

test('after one visit the page loads and plays with the network gone', async () => {
  const { page, errors, context } = await openPage(chromium, site.url + '?seed=1205');
  // The offline copy is complete once its worker is active.
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    if (registration.active.state !== 'activated')
      await new Promise((resolve) => registration.active.addEventListener('statechange', resolve));
  });
  await page.setOfflineMode(true);
  const offline = await context.newPage();
  await offline.setOfflineMode(true);
  await offline.goto(site.url + '?seed=1205');
  await framesAfter(offline, 0);
  await playScript(offline, parseScript(join(here, 'scripts', 'to-main-screen.txt')));
  const state = JSON.parse(await offline.evaluate(() => window.sirvetuPage.state()));
  assert.equal(state.month, 1);
  assert.equal(state.year, 1205);
  assert.deepEqual(errors, []);
  await context.close();
});
