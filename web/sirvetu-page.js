// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: it hands DOM input to the web backend, shows its
// frames on the canvas, plays the speaker, says what went wrong, and keeps
// the save folder in the browser's storage (sirvetu-store.js). The backend
// reaches all of it through Module.sirvetu.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const statusBox = document.getElementById('status');
  const statusText = document.getElementById('status-text');
  const statusAction = document.getElementById('status-action');
  const progress = document.getElementById('progress');
  const notice = document.getElementById('notice');
  const replayShown = document.getElementById('replay');
  const menuButton = document.getElementById('menu');
  const panel = document.getElementById('panel');
  const keysStrip = document.getElementById('keys');
  const ask = document.getElementById('ask');
  const context = canvas.getContext('2d', { alpha: false });
  const params = new URLSearchParams(location.search);
  const store = window.sirvetuStore;
  const saveFolder = '/saves';
  const saveFileName = 'SEISUD.VRK';
  const saveFileSize = 1188;

  // The page's own words, in the game's language.
  const texts = {
    et: {
      loading: 'Laadin…',
      fullScreen: 'Täisekraan',
      continue: 'Jätka',
      continueTitle: 'Jätka mängu, mis viimati pooleli jäi',
      export: 'Seisud faili',
      exportTitle: 'Laadi alla SEISUD.VRK, sama fail, mida loeb arvutisse paigaldatud mäng',
      import: 'Seisud failist',
      importTitle: 'Ava SEISUD.VRK kettalt, näiteks arvutisse paigaldatud mängu oma',
      help: 'Klahvid: <kbd>←</kbd><kbd>→</kbd><kbd>↑</kbd><kbd>↓</kbd> valivad, <kbd>Enter</kbd> võtab, ' +
        '<kbd>Esc</kbd> tagasi, <kbd>Tühik</kbd> edasi, <kbd>F12</kbd> ekraanipilt (PNG); hiir: vasak ja parem nupp; ' +
        'puutel: sõrm on vasak nupp, kahe sõrmega puudutus parem; mängupult: rist või kang nooled, A Enter, B Esc, Start tühik. ' +
        'Pildile lohistatud salvestus (.rpl) mängib kordusena.',
      source: 'Lähtekood (GPL-3.0-or-later)',
      askContinue: 'Jätkata mängu, mis viimati pooleli jäi? Selle kuu käigud, mida ei salvestatud, lähevad kaotsi.',
      yes: 'Jah',
      no: 'Ei',
      newCampaign: 'Alusta uut mängu',
      ended: 'Mäng on lõppenud.',
      startFailed: 'Mäng ei käivitunud.',
      stopped: 'Mäng peatus veaga.',
      replayElsewhere: 'Kordus peab olema selle saidi fail: ',
      replayNotFetched: 'Kordust ei saanud laadida: ',
      ignored: 'Aadressist jäeti kõrvale: ',
      seedWants: 'arv 0 kuni 4294967295',
      langWants: 'et või en',
      oneWants: '1',
      scaleWants: 'whole',
      unknown: 'tundmatu',
      refused: 'Brauser ei luba sellel lehel faile alles hoida: salvestatud mängud kaovad, kui leht suletakse.',
      full: 'Brauseri salvestusruum on täis: seisu ei salvestatud.',
      cleared: 'Selle lehe andmed brauseris kustutati: seisud ei jää enam alles. Salvesta need faili ja laadi leht uuesti.',
      failed: 'Seisu ei saanud brauserisse salvestada: ',
      imported: 'Seisud loeti failist %s: mängu saab jätkata menüüst Valikud, Lugemine.',
      notSaves: '%s pole seisude fail: %d baiti, kuue seisu jaoks on vaja 1188.',
      importFailed: 'Seise ei saanud failist lugeda: ',
      speedWants: '1, 2, 4, 8 või max',
      droppedTooLarge: 'Kordus %s on siia lohistamiseks liiga suur: ',
    },
    en: {
      loading: 'Loading…',
      fullScreen: 'Full screen',
      continue: 'Continue',
      continueTitle: 'Resume the campaign saved when the game was last left',
      export: 'Export saves',
      exportTitle: 'Download SEISUD.VRK, the same file the installed game reads',
      import: 'Import saves',
      importTitle: 'Open a SEISUD.VRK from disk, such as the installed game\'s',
      help: 'Keys: <kbd>←</kbd><kbd>→</kbd><kbd>↑</kbd><kbd>↓</kbd> choose, <kbd>Enter</kbd> take, ' +
        '<kbd>Esc</kbd> back, <kbd>Space</kbd> go on, <kbd>F12</kbd> screenshot (PNG); mouse: left and right buttons; ' +
        'touch: a finger is the left button, a two-finger tap the right; gamepad: pad or stick the arrows, A Enter, B Esc, Start Space. ' +
        'A recording (.rpl) dropped on the picture plays as a replay.',
      source: 'Source code (GPL-3.0-or-later)',
      askContinue: 'Resume the campaign saved when the game was last left? What this month has seen and was not saved is lost.',
      yes: 'Yes',
      no: 'No',
      newCampaign: 'Start a new campaign',
      ended: 'The game has ended.',
      startFailed: 'The game could not start.',
      stopped: 'The game stopped with an error.',
      replayElsewhere: 'The replay must be a file of this site: ',
      replayNotFetched: 'The replay could not be fetched: ',
      ignored: 'Left out of the address: ',
      seedWants: 'a number 0 to 4294967295',
      langWants: 'et or en',
      oneWants: '1',
      scaleWants: 'whole',
      unknown: 'unknown',
      refused: 'This browser does not let the page keep files: saved games are lost when the page closes.',
      full: 'The browser\'s storage is full: the game was not saved.',
      cleared: 'The browser\'s data for this page was cleared: saves are no longer kept. Export them, then reload the page.',
      failed: 'The game could not be kept in the browser: ',
      imported: 'Saved games read from %s: load one with Options, Load.',
      notSaves: '%s is not a saved-game file: %d bytes, where six slots need 1188.',
      importFailed: 'The saved games could not be read: ',
      speedWants: '1, 2, 4, 8 or max',
      droppedTooLarge: 'The recording %s is too large to drop here: ',
    },
  };

  // What the address may hold, and what each takes; anything else is named
  // as left out, so that a mistyped link does not pass in silence.
  const ignored = [];
  const lang = params.get('lang') === 'en' ? 'en' : 'et';
  const t = texts[lang];
  const known = {
    seed: function (v) { return /^[0-9]{1,10}$/.test(v) ? null : t.seedWants; },
    continue: function (v) { return v === '1' ? null : t.oneWants; },
    lang: function (v) { return v === 'et' || v === 'en' ? null : t.langWants; },
    scale: function (v) { return v === 'whole' ? null : t.scaleWants; },
    replay: function () { return null; },
    speed: function (v) { return ['1', '2', '4', '8', 'max'].includes(v) ? null : t.speedWants; },
    dropped: function (v) { return v === '1' ? null : t.oneWants; },
  };
  for (const [key, value] of params) {
    const wants = known[key] ? known[key](value) : t.unknown;
    if (wants !== null) ignored.push(key + '=' + value + ' (' + wants + ')');
  }
  const taken = function (key) { return params.has(key) && known[key](params.get(key)) === null; };

  const args = ['--data', '/data', '--save-dir', saveFolder];
  // The program judges the number itself, and says so when it is too large.
  const seed = taken('seed') ? params.get('seed') : null;
  if (seed !== null) args.push('--seed', seed);
  if (taken('continue')) args.push('--continue');
  if (taken('lang')) args.push('--lang', lang);
  const wholeOnly = taken('scale');
  // A recorded session from this page's own site, for tests and bug
  // reports: a path of plain names, never another host. A recording dropped
  // on the picture waits in this tab's storage for the page made anew.
  const replay = params.get('replay');
  let replayUrl = null;
  if (replay !== null) {
    const url = new URL(replay, location.href);
    if (/^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(replay) && !replay.split('/').includes('..') &&
        url.origin === location.origin) replayUrl = url;
  }
  const droppedKey = 'sirvetu-dropped-replay';
  const dropped = replay === null && taken('dropped') ? sessionStorage.getItem(droppedKey) : null;
  // As fast as the page may, unless the address asks for a pace.
  const replaySpeed = taken('speed') ? params.get('speed') : 'max';

  document.documentElement.lang = lang;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  for (const node of document.querySelectorAll('[data-title]')) node.title = t[node.dataset.title];
  for (const node of document.querySelectorAll('[data-html]')) node.innerHTML = t[node.dataset.html];
  document.getElementById('ask-yes').textContent = t.yes;
  document.getElementById('ask-no').textContent = t.no;

  function newCampaignLink() {
    const next = new URLSearchParams();
    if (taken('lang')) next.set('lang', lang);
    if (wholeOnly) next.set('scale', 'whole');
    const link = document.createElement('a');
    link.href = location.pathname + (next.toString() ? '?' + next.toString() : '');
    link.textContent = t.newCampaign;
    return link;
  }

  function showStatus(text, fraction) {
    statusBox.style.display = text ? '' : 'none';
    statusText.textContent = text;
    statusAction.replaceChildren();
    progress.style.display = '';
    if (fraction === undefined) progress.removeAttribute('value');
    else progress.value = fraction;
  }

  // The page cannot go on: why, and a way to begin again. The loading bar goes.
  function showFailure(headline, detail) {
    showStatus(headline + (detail ? ' ' + detail : ''));
    progress.style.display = 'none';
    statusAction.append(document.createElement('br'), newCampaignLink());
  }

  // One line at the foot of the page; a fault of the storage stays until
  // it is closed, anything else goes after a while.
  let noticeTimer = 0;
  function showNotice(text, lasting) {
    clearTimeout(noticeTimer);
    notice.hidden = !text;
    document.getElementById('notice-text').textContent = text;
    if (text && !lasting) noticeTimer = setTimeout(function () { showNotice(''); }, 15000);
  }
  document.getElementById('notice-close').addEventListener('click', function () { showNotice(''); });
  if (ignored.length) showNotice(t.ignored + ignored.join(', '));

  store.onTrouble = function (kind, why) {
    if (!kind) showNotice('');
    else showNotice(kind === 'failed' ? t.failed + why : t[kind], true);
  };

  // The picture: the game's 640x480 frame, drawn onto the canvas at the
  // size the window's rule gives, in the device's own pixels. A whole number
  // of device pixels a screen pixel is drawn pixel for pixel; any other is
  // enlarged by whole pixels first and then smoothly, so no row is lost.
  const frame = document.createElement('canvas');
  frame.width = 640;
  frame.height = 480;
  const frameContext = frame.getContext('2d', { alpha: false });
  const image = frameContext.createImageData(640, 480);
  const sharp = document.createElement('canvas');
  const sharpContext = sharp.getContext('2d', { alpha: false });
  let pixelForPixel = true;
  let placed = { left: 0, top: 0, width: 0, height: 0 };

  function pictureScale(width, height) {
    if (window.Module && Module.calledRun && Module._sirvetu_picture_scale)
      return Module._sirvetu_picture_scale(width, height, wholeOnly ? 1 : 0);
    return 0;
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = stage.clientWidth;
    const roomHeight = stage.clientHeight;
    const given = pictureScale(roomWidth, roomHeight);
    if (given === 0) return;
    const scale = Math.abs(given);
    const width = Math.max(1, Math.floor(640 * scale + 1e-6));
    const height = Math.max(1, Math.floor(480 * scale + 1e-6));
    // On whole device pixels, so that the canvas is not resampled again.
    const left = Math.round(((roomWidth - width) / 2) * ratio) / ratio;
    const top = Math.round(((roomHeight - height) / 2) * ratio) / ratio;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const devicePerPixel = (scale * ratio);
    pixelForPixel = given > 0 && Math.abs(devicePerPixel - Math.round(devicePerPixel)) < 1e-6;
    if (!pixelForPixel) {
      const k = Math.min(16, Math.max(1, Math.ceil(devicePerPixel - 1e-6)));
      sharp.width = 640 * k;
      sharp.height = 480 * k;
    }
    placed = { left: left, top: top, width: width, height: height };
    placeKeys();
    draw();
  }

  function draw() {
    if (sirvetu.frames === 0) return;
    if (pixelForPixel) {
      context.imageSmoothingEnabled = false;
      context.drawImage(frame, 0, 0, canvas.width, canvas.height);
      return;
    }
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(frame, 0, 0, sharp.width, sharp.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(sharp, 0, 0, canvas.width, canvas.height);
  }

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', function () {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    fit();
  });
  // A change of the device's pixel ratio (another screen, zoom) with no resize.
  (function watchRatio() {
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', function () { fit(); watchRatio(); }, { once: true });
  })();

  // The menu button rests out of sight until the pointer moves.
  let restTimer = 0;
  function wakeMenu() {
    menuButton.classList.remove('resting');
    clearTimeout(restTimer);
    restTimer = setTimeout(function () { if (panel.hidden) menuButton.classList.add('resting'); }, 3000);
  }
  function openPanel(open) {
    panel.hidden = !open;
    menuButton.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (!open) canvas.focus();
    wakeMenu();
  }
  menuButton.addEventListener('click', function () { openPanel(panel.hidden); });
  stage.addEventListener('pointermove', wakeMenu);
  stage.addEventListener('pointerdown', function (e) { if (e.pointerType !== 'mouse') wakeMenu(); });
  wakeMenu();

  // Full screen keeps Esc for the game where the browser can lock it; the
  // browser's own long press of Esc still leaves.
  document.getElementById('fullscreen').addEventListener('click', function () {
    openPanel(false);
    if (!stage.requestFullscreen) return;
    stage.requestFullscreen({ navigationUI: 'hide' }).then(function () {
      if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock(['Escape']);
      return undefined;
    }).catch(function () {});
  });

  // A recording dropped on the picture: the page starts again on it.
  stage.addEventListener('dragover', function (e) { e.preventDefault(); });
  stage.addEventListener('drop', function (e) {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) return;
    file.arrayBuffer().then(function (bytes) {
      let text = '';
      const all = new Uint8Array(bytes);
      for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode.apply(null, all.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem(droppedKey, btoa(text));
      } catch (error) {
        showNotice(t.droppedTooLarge.replace('%s', file.name) + error.message);
        return;
      }
      const next = new URLSearchParams();
      next.set('dropped', '1');
      if (taken('lang')) next.set('lang', lang);
      if (taken('speed')) next.set('speed', replaySpeed);
      if (wholeOnly) next.set('scale', 'whole');
      location.search = next.toString();
    });
  });

  // The autosave's campaign, once the player agrees to drop the month in
  // progress.
  document.getElementById('continue').addEventListener('click', function () {
    openPanel(false);
    const go = function () {
      const next = new URLSearchParams();
      next.set('continue', '1');
      if (seed !== null) next.set('seed', seed);
      if (taken('lang')) next.set('lang', lang);
      if (wholeOnly) next.set('scale', 'whole');
      location.search = next.toString();
    };
    if (sirvetu.frames === 0 || sirvetu.ended !== null) { go(); return; }
    document.getElementById('ask-text').textContent = t.askContinue;
    ask.onclose = function () {
      canvas.focus();
      if (ask.returnValue === 'yes') go();
    };
    ask.returnValue = '';
    ask.showModal();
  });

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  // The saved-game file is the desktop game's too: a campaign moves either way.
  document.getElementById('export').addEventListener('click', function () {
    openPanel(false);
    store.readFile(saveFileName, '/data/' + saveFileName).then(function (bytes) {
      if (bytes) download(new Blob([bytes], { type: 'application/octet-stream' }), saveFileName);
    });
  });
  const importFile = document.getElementById('import-file');
  document.getElementById('import').addEventListener('click', function () { importFile.click(); });
  importFile.addEventListener('change', function () {
    const file = importFile.files[0];
    importFile.value = '';
    openPanel(false);
    if (!file) return;
    // The game reads the six slots and judges each when one is loaded.
    if (file.size < saveFileSize || file.size > 65536) {
      showNotice(t.notSaves.replace('%s', file.name).replace('%d', String(file.size)));
      return;
    }
    file.arrayBuffer().then(function (bytes) {
      return store.replaceFile(saveFileName, new Uint8Array(bytes));
    }).then(function () {
      showNotice(t.imported.replace('%s', file.name));
    }, function (error) {
      showNotice(t.importFailed + ((error && error.message) || error));
    });
  });

  // The speaker: one square wave, made on the first key or click, since a
  // browser lets no page sound before that.
  let audio = null;
  let oscillator = null;
  let gain = null;
  let silenceTimer = 0;
  let sounding = 0;
  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    gain = audio.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
  }
  function tone(hertz) {
    sounding = hertz;
    if (!audio) return;
    const at = audio.currentTime;
    clearTimeout(silenceTimer);
    if (hertz > 0) {
      if (audio.state === 'suspended' && !document.hidden) audio.resume();
      oscillator.frequency.setValueAtTime(hertz, at);
      gain.gain.setValueAtTime(0.08, at);
    } else {
      gain.gain.setValueAtTime(0, at);
      // A silent context still costs the audio thread its time.
      silenceTimer = setTimeout(function () { audio.suspend(); }, 2000);
    }
  }

  const events = [];
  function push(event) {
    events.push(event);
    sirvetu.inputs++;
    sirvetu.quietPolls = 0;
    if (sirvetu.waker) sirvetu.waker();
  }
  const pushKey = function (key) {
    if (key === 'Enter') push((5 << 28) | 13);
    else if (key === 'Escape') push((5 << 28) | 27);
    else if (key === ' ') push((1 << 28) | 32);
    else if (key in arrows) push((2 << 28) | arrows[key]);
  };
  const arrows = { ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77 };

  // The game reads the arrows, Enter, Esc, Space and typed characters; every
  // other key (F5, F11, Tab, Ctrl+R…) is the browser's.
  window.addEventListener('keydown', function (e) {
    if (!ask.open && !panel.hidden && e.key === 'Escape') { openPanel(false); e.preventDefault(); return; }
    if (ask.open || (e.target && e.target.closest && e.target.closest('#panel, #notice, #menu'))) return;
    let handled = true;
    if (e.key === 'F12' && !e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey) {
      if (!e.repeat) push(4 << 28);
    } else if (e.ctrlKey || e.altKey || e.metaKey) {
      handled = false;
    } else if (e.key in arrows || e.key === 'Enter' || e.key === 'Escape') {
      pushKey(e.key);
    } else if ([...e.key].length === 1) {
      push((1 << 28) | e.key.codePointAt(0));
    } else {
      handled = false;
    }
    if (handled) {
      startAudio();
      e.preventDefault();
    }
  });

  // The mouse and the pen as the PC's mouse; a finger as its left button,
  // held while it is down, and two fingers together as the right button.
  let buttons = 0;
  let lastX = 0;
  let lastY = 0;
  function reading(clientX, clientY, down) {
    const rect = canvas.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return;
    const x = Math.min(639, Math.max(0, Math.floor(((clientX - rect.left) * 640) / rect.width)));
    const y = Math.min(479, Math.max(0, Math.floor(((clientY - rect.top) * 480) / rect.height)));
    buttons = down & 3;
    lastX = x;
    lastY = y;
    push((3 << 28) | (buttons << 20) | (y << 10) | x);
  }

  const touches = new Map();
  // 'none', 'waiting' (a finger down, the left button not yet), 'left', 'right'.
  let touchMode = 'none';
  let touchTimer = 0;
  const secondFingerWait = 120;
  function touchLeft() {
    clearTimeout(touchTimer);
    touchMode = 'left';
    const first = touches.values().next().value;
    if (first) reading(first.x, first.y, 1);
  }
  function touchDown(e) {
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY, startX: e.clientX, startY: e.clientY });
    if (touches.size === 1 && touchMode === 'none') {
      touchMode = 'waiting';
      reading(e.clientX, e.clientY, 0);
      touchTimer = setTimeout(touchLeft, secondFingerWait);
    } else if (touches.size === 2 && touchMode === 'waiting') {
      clearTimeout(touchTimer);
      touchMode = 'right';
      const first = touches.values().next().value;
      rightAt = { x: first.x, y: first.y };
      reading(rightAt.x, rightAt.y, 2);
    }
  }
  // Where two fingers pressed the right button: it is let go there.
  let rightAt = null;
  function touchMove(e) {
    const at = touches.get(e.pointerId);
    if (!at) return;
    at.x = e.clientX;
    at.y = e.clientY;
    if (touchMode === 'waiting' && Math.hypot(at.x - at.startX, at.y - at.startY) > 8) touchLeft();
    else if (touchMode === 'left' && e.pointerId === touches.keys().next().value) reading(at.x, at.y, 1);
  }
  function touchUp(e) {
    const at = touches.get(e.pointerId);
    if (!at) return;
    if (touchMode === 'waiting') touchLeft();
    const wasFirst = e.pointerId === touches.keys().next().value;
    touches.delete(e.pointerId);
    if (touchMode === 'left' && wasFirst) {
      reading(at.x, at.y, 0);
      touchMode = touches.size ? 'spent' : 'none';
    } else if (touchMode === 'right' && touches.size === 0) {
      reading(rightAt.x, rightAt.y, 0);
      touchMode = 'none';
    } else if (touches.size === 0) {
      touchMode = 'none';
    }
  }

  canvas.addEventListener('pointerdown', function (e) {
    startAudio();
    canvas.focus();
    e.preventDefault();
    if (e.pointerType === 'touch') {
      showTouchKeys();
      touchDown(e);
      return;
    }
    canvas.setPointerCapture(e.pointerId);
    reading(e.clientX, e.clientY, e.buttons);
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerType === 'touch') touchMove(e);
    else reading(e.clientX, e.clientY, e.buttons);
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, function (e) {
      if (e.pointerType === 'touch') touchUp(e);
      else reading(e.clientX, e.clientY, type === 'pointercancel' ? 0 : e.buttons);
    });
  }
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  function letGo() {
    // Buttons let go outside the page never come back up.
    touches.clear();
    touchMode = 'none';
    clearTimeout(touchTimer);
    if (buttons !== 0) {
      buttons = 0;
      push((3 << 28) | (lastY << 10) | lastX);
    }
  }
  window.addEventListener('blur', letGo);

  // Keys on the screen where the device has touch: held, an arrow repeats
  // as a key does.
  function repeating(press) {
    let timer = 0;
    return {
      start: function () {
        press();
        clearTimeout(timer);
        const again = function () { press(); timer = setTimeout(again, 100); };
        timer = setTimeout(again, 400);
      },
      stop: function () { clearTimeout(timer); },
    };
  }
  for (const button of keysStrip.querySelectorAll('button')) {
    const key = button.dataset.key;
    const hold = repeating(function () { pushKey(key); });
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      startAudio();
      if (key in arrows) hold.start();
      else pushKey(key);
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(type, hold.stop);
  }
  function showTouchKeys() {
    if (!keysStrip.hidden) return;
    keysStrip.hidden = false;
    placeKeys();
  }
  // Beside the picture where there is room, under it, or over its foot.
  function placeKeys() {
    if (keysStrip.hidden) return;
    const roomWidth = stage.clientWidth;
    const roomHeight = stage.clientHeight;
    const besides = (roomWidth - placed.width) / 2;
    const below = roomHeight - placed.top - placed.height;
    const cross = keysStrip.querySelector('.cross');
    keysStrip.className = 'sides';
    if (besides >= cross.offsetWidth + 16) return;
    keysStrip.className = 'below';
    if (below < cross.offsetHeight + 16) keysStrip.className = 'over';
  }
  if (matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) showTouchKeys();

  // A gamepad: the pad or the left stick as the arrows, A Enter, B Esc,
  // Start Space; held, they repeat as keys do.
  const padKeys = [
    { key: 'ArrowUp', on: function (p) { return pressed(p, 12) || p.axes[1] < -0.5; } },
    { key: 'ArrowDown', on: function (p) { return pressed(p, 13) || p.axes[1] > 0.5; } },
    { key: 'ArrowLeft', on: function (p) { return pressed(p, 14) || p.axes[0] < -0.5; } },
    { key: 'ArrowRight', on: function (p) { return pressed(p, 15) || p.axes[0] > 0.5; } },
    { key: 'Enter', on: function (p) { return pressed(p, 0); } },
    { key: 'Escape', on: function (p) { return pressed(p, 1); } },
    { key: ' ', on: function (p) { return pressed(p, 9); } },
  ];
  function pressed(pad, i) {
    const b = pad.buttons[i];
    return b !== undefined && (typeof b === 'object' ? b.pressed : b > 0.5);
  }
  const padHeld = new Map();
  let padLoop = 0;
  function readPads() {
    padLoop = 0;
    const pads = Array.from((navigator.getGamepads && navigator.getGamepads()) || []).filter(Boolean);
    const now = performance.now();
    const down = new Set();
    for (const pad of pads) {
      for (const k of padKeys) if (pad.axes && pad.buttons && k.on(pad)) down.add(k.key);
    }
    for (const key of down) {
      const since = padHeld.get(key);
      if (since === undefined) {
        startAudio();
        pushKey(key);
        padHeld.set(key, { next: now + 400 });
      } else if (key in arrows && now >= since.next) {
        pushKey(key);
        since.next = now + 100;
      }
    }
    for (const key of [...padHeld.keys()]) if (!down.has(key)) padHeld.delete(key);
    if (pads.length) padLoop = requestAnimationFrame(readPads);
  }
  window.addEventListener('gamepadconnected', function () { if (!padLoop) padLoop = requestAnimationFrame(readPads); });

  // A hidden tab: the game's clock stands still and the game waits, to go
  // on where it was when the tab shows again.
  let hiddenTotal = 0;
  let hiddenSince = document.hidden ? performance.now() : null;
  const waitingToShow = [];
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      if (hiddenSince === null) hiddenSince = performance.now();
      letGo();
      if (audio) audio.suspend();
      return;
    }
    if (hiddenSince !== null) hiddenTotal += performance.now() - hiddenSince;
    hiddenSince = null;
    if (audio && sounding > 0) audio.resume();
    while (waitingToShow.length) waitingToShow.shift()();
    if (!padLoop && navigator.getGamepads) padLoop = requestAnimationFrame(readPads);
  });

  // A yield that comes back at once, without setTimeout's clamping.
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = function () {
    const next = yielded.shift();
    if (next) next();
  };

  // What the game wrote on its error stream, for a start that fails.
  const said = [];

  const sirvetu = {
    events: events,
    waker: null,
    frames: 0,
    inputs: 0,
    quietPolls: 0,
    firstFrameAt: 0,
    ended: null,
    frameCanvas: frame,
    yieldNow: function (done) {
      yielded.push(done);
      channel.port2.postMessage(0);
    },
    whenVisible: function (done) {
      if (!document.hidden) done();
      else waitingToShow.push(done);
    },
    hiddenMs: function () {
      return hiddenTotal + (hiddenSince === null ? 0 : performance.now() - hiddenSince);
    },
    present: function (rgba) {
      image.data.set(rgba);
      frameContext.putImageData(image, 0, 0);
      if (sirvetu.frames++ === 0) {
        sirvetu.firstFrameAt = performance.now();
        showStatus('');
        fit();
        canvas.focus();
      }
      draw();
    },
    tone: tone,
    screenshot: function (rgba, width, height) {
      const shot = document.createElement('canvas');
      shot.width = width;
      shot.height = height;
      shot.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
      const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
      shot.toBlob(function (blob) { if (blob) download(blob, 'sirvetu-' + stamp + '.png'); }, 'image/png');
    },
    // The game's end, from the backend; then the program's, also when it
    // ended before the game began, which is a start that failed.
    // A replay's progress, as the window's title shows it.
    caption: function (text) {
      replayShown.hidden = !text;
      replayShown.textContent = text;
      document.title = text ? 'Sirvetu - ' + text : 'Sirvetu';
    },
    // What the game said as it ended on an error, for the player to read here.
    showError: function (text) {
      sirvetu.error = text;
      showStatus(text);
    },
    finished: function (code) {
      if (sirvetu.ended === null) sirvetu.ended = code;
      tone(0);
      if (sirvetu.frames > 0) showFailure(sirvetu.error || t.ended);
    },
    programEnded: function (code) {
      sirvetu.finished(code);
      if (sirvetu.frames === 0) showFailure(t.startFailed, said.join(' '));
    },
    // For tests and bug reports: the campaign as JSON, the frame's hash.
    audioState: function () { return audio ? audio.state : 'none'; },
    state: function () { return Module.UTF8ToString(Module._sirvetu_state_json()); },
    replayPlaying: function () { return Module._sirvetu_replay_playing() !== 0; },
    frameHash: function () { return Module.UTF8ToString(Module._sirvetu_frame_hash()); },
  };
  window.sirvetuPage = sirvetu;

  window.Module = {
    arguments: args,
    canvas: canvas,
    sirvetu: sirvetu,
    sirvetuStore: store,
    preRun: [function () {
      const FS = Module.FS;
      if (dropped !== null) {
        const text = atob(dropped);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        FS.mkdir('/replay');
        FS.writeFile('/replay/dropped.rpl', bytes);
        args.push('--replay', '/replay/dropped.rpl', '--replay-speed', replaySpeed);
      } else if (replay !== null) {
        // The game waits for its file; one that cannot be had never starts.
        Module.addRunDependency('sirvetu-replay');
        if (!replayUrl) {
          showFailure(t.replayElsewhere + replay);
        } else {
          fetch(replayUrl).then(function (response) {
            if (!response.ok) throw new Error('HTTP ' + response.status);
            return response.arrayBuffer();
          }).then(function (bytes) {
            FS.mkdir('/replay');
            FS.writeFile('/replay/session.rec', new Uint8Array(bytes));
            args.push('--replay', '/replay/session.rec', '--replay-speed', replaySpeed);
            Module.removeRunDependency('sirvetu-replay');
          }).catch(function (error) {
            showFailure(t.replayNotFetched + replay + ': ' + error.message);
          });
        }
      }
      FS.mkdir(saveFolder);
      Module.addRunDependency('sirvetu-saves');
      store.open(FS, saveFolder).finally(function () { Module.removeRunDependency('sirvetu-saves'); });
    }],
    onRuntimeInitialized: function () { fit(); },
    setStatus: function (text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (sirvetu.frames > 0 || sirvetu.ended !== null || progress.style.display === 'none') return;
      if (m) showStatus(t.loading, Number(m[1]) / Number(m[2]));
      else if (text) showStatus(t.loading);
    },
    print: function (text) {
      console.log(text);
      if (sirvetu.frames === 0 && said.length < 4) said.push(text);
    },
    printErr: function (text) {
      console.error(text);
      if (sirvetu.frames === 0 && said.length < 4 && /^sirvetu: /.test(text)) said.push(text.replace(/^sirvetu: /, ''));
    },
    onAbort: function (what) {
      tone(0);
      showFailure(t.stopped, String(what));
    },
  };

  // Kept for offline play once the page has loaded; never in the way of
  // the first picture.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sirvetu-sw.js').catch(function (error) {
        console.warn('sirvetu: no offline copy: ' + error.message);
      });
    });
  }
})();
