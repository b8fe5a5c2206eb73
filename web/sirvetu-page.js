// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: it hands DOM input to the web backend, shows its
// frames on the canvas, plays the speaker and keeps the save folder in
// IndexedDB. The backend reaches all of it through Module.sirvetu.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const progress = document.getElementById('progress');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(640, 480);
  const params = new URLSearchParams(location.search);

  const args = ['--data', '/data', '--save-dir', '/saves'];
  const seed = params.get('seed');
  // Only digits go on: the program judges the number itself.
  if (seed !== null && /^[0-9]{1,10}$/.test(seed)) args.push('--seed', seed);
  if (params.get('continue') === '1') args.push('--continue');
  const lang = params.get('lang');
  if (lang === 'et' || lang === 'en') args.push('--lang', lang);
  // A recorded session from this page's own site, for tests and bug
  // reports: a path of plain names, never another host.
  const replay = params.get('replay');
  let replayUrl = null;
  if (replay !== null) {
    const url = new URL(replay, location.href);
    if (/^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(replay) && !replay.split('/').includes('..') &&
        url.origin === location.origin) replayUrl = url;
  }

  function showStatus(text, fraction) {
    status.style.display = text ? '' : 'none';
    status.firstChild.nodeValue = text + ' ';
    if (fraction === undefined) progress.removeAttribute('value');
    else progress.value = fraction;
  }

  // Integer steps of the screen's own pixels where they fit, letterboxed in
  // the stage; smaller than 640x480 it shrinks as it must.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min((stage.clientWidth * ratio) / 640, (stage.clientHeight * ratio) / 480);
    const scale = room >= 1 ? Math.floor(room) : room;
    canvas.style.width = (640 * scale) / ratio + 'px';
    canvas.style.height = (480 * scale) / ratio + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  document.getElementById('fullscreen').addEventListener('click', function () {
    if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
    canvas.focus();
  });
  document.getElementById('continue').addEventListener('click', function () {
    const next = new URLSearchParams();
    next.set('continue', '1');
    if (seed !== null) next.set('seed', seed);
    if (lang !== null) next.set('lang', lang);
    location.search = next.toString();
  });

  // The speaker: one square wave, made on the first key or click, since a
  // browser lets no page sound before that.
  let audio = null;
  let oscillator = null;
  let gain = null;
  let restTimer = 0;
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
    if (!audio) return;
    const at = audio.currentTime;
    clearTimeout(restTimer);
    if (hertz > 0) {
      if (audio.state === 'suspended') audio.resume();
      oscillator.frequency.setValueAtTime(hertz, at);
      gain.gain.setValueAtTime(0.08, at);
    } else {
      gain.gain.setValueAtTime(0, at);
      // A silent context still costs the audio thread its time.
      restTimer = setTimeout(function () { audio.suspend(); }, 2000);
    }
  }

  const events = [];
  function push(event) {
    events.push(event);
    sirvetu.quietPolls = 0;
    if (sirvetu.waker) sirvetu.waker();
  }

  const extended = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77,
    Home: 71, PageUp: 73, End: 79, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133,
  };
  const control = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

  window.addEventListener('keydown', function (e) {
    if (e.target && e.target.tagName === 'BUTTON' && (e.key === 'Enter' || e.key === ' ')) return;
    startAudio();
    let handled = true;
    if (e.key === 'F12') {
      if (!e.repeat) push(4 << 28);
    } else if (e.key in extended) {
      push((2 << 28) | extended[e.key]);
    } else if (e.key in control) {
      push((5 << 28) | control[e.key]);
    } else if (e.ctrlKey && !e.altKey && /^[a-zA-Z]$/.test(e.key)) {
      push((5 << 28) | (e.key.toLowerCase().charCodeAt(0) - 96));
    } else if (!e.ctrlKey && !e.metaKey && [...e.key].length === 1) {
      push((1 << 28) | e.key.codePointAt(0));
    } else {
      handled = false;
    }
    if (handled) e.preventDefault();
  });

  let buttons = 0;
  let lastX = 0;
  let lastY = 0;
  function mouse(e) {
    const rect = canvas.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return;
    // The browser puts the canvas on whole pixels; a centred one may be laid
    // out half a pixel off them.
    const x = Math.min(639, Math.max(0, Math.floor(((e.clientX - Math.round(rect.left)) * 640) / rect.width)));
    const y = Math.min(479, Math.max(0, Math.floor(((e.clientY - Math.round(rect.top)) * 480) / rect.height)));
    lastX = x;
    lastY = y;
    push((3 << 28) | ((buttons & 3) << 20) | (y << 10) | x);
  }
  canvas.addEventListener('mousedown', function (e) {
    startAudio();
    canvas.focus();
    buttons = e.buttons & 3;
    mouse(e);
    e.preventDefault();
  });
  window.addEventListener('mouseup', function (e) {
    if (buttons === 0) return;
    buttons = e.buttons & 3;
    mouse(e);
  });
  window.addEventListener('mousemove', function (e) {
    if (e.target === canvas || buttons !== 0) mouse(e);
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  window.addEventListener('blur', function () {
    // Buttons let go outside the page never come back up.
    if (buttons !== 0) {
      buttons = 0;
      push((3 << 28) | (lastY << 10) | lastX);
    }
  });
  // A yield that comes back at once, without setTimeout's clamping.
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = function () {
    const next = yielded.shift();
    if (next) next();
  };

  const sirvetu = {
    events: events,
    waker: null,
    frames: 0,
    quietPolls: 0,
    firstFrameAt: 0,
    ended: null,
    yieldNow: function (done) {
      yielded.push(done);
      channel.port2.postMessage(0);
    },
    present: function (rgba) {
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      if (sirvetu.frames++ === 0) {
        sirvetu.firstFrameAt = performance.now();
        showStatus('');
        canvas.focus();
      }
    },
    tone: tone,
    sync: function (done) {
      Module.FS.syncfs(false, function (error) {
        if (error) console.error('sirvetu: the saves were not kept in the browser:', error);
        done();
      });
    },
    download: function (path) {
      const bytes = Module.FS.readFile(path);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
      link.download = path.substring(path.lastIndexOf('/') + 1);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    },
    // What the game said as it ended on an error, for the player to read here.
    showError: function (text) {
      sirvetu.error = text;
      showStatus(text);
    },
    finished: function (code) {
      sirvetu.ended = code;
      tone(0);
      showStatus(sirvetu.error || 'The game has ended. Reload the page to play again.');
      progress.style.display = 'none';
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
    preRun: [function () {
      const FS = Module.FS;
      if (replay !== null) {
        // The game waits for its file; one that cannot be had never starts.
        Module.addRunDependency('sirvetu-replay');
        if (!replayUrl) {
          showStatus('The replay must be a file of this site: ' + replay);
        } else {
          fetch(replayUrl).then(function (response) {
            if (!response.ok) throw new Error('HTTP ' + response.status);
            return response.arrayBuffer();
          }).then(function (bytes) {
            FS.mkdir('/replay');
            FS.writeFile('/replay/session.rec', new Uint8Array(bytes));
            args.push('--replay', '/replay/session.rec');
            Module.removeRunDependency('sirvetu-replay');
          }).catch(function (error) {
            showStatus('The replay ' + replay + ' could not be fetched: ' + error.message);
          });
        }
      }
      FS.mkdir('/saves');
      if (!window.indexedDB) return;
      FS.mount(Module.IDBFS, {}, '/saves');
      Module.addRunDependency('sirvetu-saves');
      FS.syncfs(true, function (error) {
        if (error) console.error('sirvetu: the saves in the browser could not be read:', error);
        Module.removeRunDependency('sirvetu-saves');
      });
    }],
    setStatus: function (text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) showStatus('Loading…', Number(m[1]) / Number(m[2]));
      else if (text && sirvetu.frames === 0) showStatus('Loading…');
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    onAbort: function (what) {
      showStatus('The game stopped: ' + what);
    },
  };
})();
