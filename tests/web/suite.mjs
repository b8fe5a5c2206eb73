// SPDX-License-Identifier: GPL-3.0-or-later
// A file of browser tests against the game: the page served and chromium
// started once before its tests, with a temporary folder of its own, and all
// of it gone after them.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, launch, openPage } from './harness.mjs';

export function pageSuite(name) {
  const suite = {
    game: process.env.SIRVETU_GAME,
    site: null,
    chromium: null,
    work: null,
    // A page of the site at `query`, in a browser context of its own unless
    // `options.context` is given.
    open: (query, options) => openPage(suite.chromium, suite.site.url + query, options),
  };
  before(async () => {
    assert.ok(process.env.SIRVETU_PAGE && suite.game, 'SIRVETU_PAGE and SIRVETU_GAME must be set');
    suite.site = await serve(process.env.SIRVETU_PAGE);
    suite.chromium = await launch();
    suite.work = mkdtempSync(join(tmpdir(), `sirvetu-web-${name}-`));
  });
  after(async () => {
    if (suite.chromium) await suite.chromium.close();
    if (suite.site) suite.site.server.close();
    if (suite.work) rmSync(suite.work, { recursive: true, force: true });
  });
  return suite;
}
