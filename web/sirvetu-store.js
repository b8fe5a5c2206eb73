// SPDX-License-Identifier: GPL-3.0-or-later
// The save folder in the browser's storage: each file of the folder one
// record in IndexedDB, written when the game puts that file in place, and
// read again whenever the game opens it, since another tab may have written
// it meanwhile. The locks the game takes beside its files are Web Locks of
// the same names, which every tab of the site sees. The game reaches this
// through Module.sirvetuStore (src/host/file_system_web.cpp); the page
// through window.sirvetuStore.
'use strict';

(function () {
  const databaseName = 'sirvetu';
  const filesStore = 'files';
  // Where the page's earlier versions kept the folder: Emscripten's IDBFS.
  const oldDatabase = '/saves';

  let FS = null;
  let folder = null;
  let database = null;
  // Why nothing can be kept: null while all is well, else
  // 'refused' | 'full' | 'cleared' | 'failed'.
  let trouble = null;
  let troubleText = '';
  let persistAsked = false;
  const held = new Map();
  let lockCount = 0;

  const store = {
    onTrouble: null,
    get trouble() { return trouble; },
  };

  function setTrouble(kind, text) {
    const first = trouble !== kind;
    trouble = kind;
    troubleText = text;
    if (first && store.onTrouble) store.onTrouble(kind, text);
  }

  function nameOf(path) {
    if (folder === null || !path.startsWith(folder + '/')) return null;
    const name = path.slice(folder.length + 1);
    return name && !name.includes('/') ? name : null;
  }

  function request(r) {
    return new Promise(function (resolve, reject) {
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }

  function finished(transaction) {
    return new Promise(function (resolve, reject) {
      transaction.oncomplete = function () { resolve(); };
      transaction.onabort = transaction.onerror = function () {
        reject(transaction.error || new DOMException('the write was given up', 'AbortError'));
      };
    });
  }

  function openDatabase() {
    return new Promise(function (resolve, reject) {
      let fresh = false;
      const r = indexedDB.open(databaseName, 1);
      r.onupgradeneeded = function (e) {
        fresh = e.oldVersion === 0;
        r.result.createObjectStore(filesStore);
      };
      r.onsuccess = function () { resolve({ db: r.result, fresh: fresh }); };
      r.onerror = function () { reject(r.error); };
      r.onblocked = function () { reject(new DOMException('another tab holds an older store', 'InvalidStateError')); };
    });
  }

  // The files an earlier page kept in IDBFS's database, which is left as
  // it is; nothing is made where it never existed.
  function oldFiles() {
    return new Promise(function (resolve) {
      let none = false;
      const r = indexedDB.open(oldDatabase);
      r.onupgradeneeded = function () { none = true; r.transaction.abort(); };
      r.onerror = function (e) { e.preventDefault(); resolve([]); };
      r.onsuccess = function () {
        const db = r.result;
        if (none || !db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve([]); return; }
        const files = [];
        const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
        cursor.onsuccess = function () {
          const at = cursor.result;
          if (!at) { db.close(); resolve(files); return; }
          const name = typeof at.key === 'string' ? at.key.slice(oldDatabase.length + 1) : '';
          const value = at.value || {};
          if (name && !name.includes('/') && value.contents instanceof Uint8Array && !/\.png$/i.test(name))
            files.push({ name: name, bytes: value.contents });
          at.continue();
        };
        cursor.onerror = function () { db.close(); resolve([]); };
      };
    });
  }

  function words(error) {
    return (error && (error.message || error.name)) || String(error);
  }

  function troubleOf(error) {
    const name = error && error.name;
    if (name === 'QuotaExceededError') return ['full', 'the browser\'s storage is full'];
    if (name === 'InvalidStateError' || !database) return ['cleared', 'the browser\'s storage was cleared'];
    return ['failed', words(error)];
  }

  function lost() {
    database = null;
    setTrouble('cleared', 'the browser\'s storage was cleared');
  }

  function watch(db) {
    // A connection closed from outside: the site's data was cleared.
    db.onclose = lost;
    db.onversionchange = function () { db.close(); lost(); };
  }

  // Reads every record of the folder into `into` (Emscripten's FS) at
  // `path`; the game starts once it is done, with or without storage.
  store.open = async function (fileSystem, path) {
    FS = fileSystem;
    folder = path;
    if (!window.indexedDB) {
      setTrouble('refused', 'this browser keeps no files for the page');
      return;
    }
    let opened;
    try {
      opened = await openDatabase();
    } catch (error) {
      setTrouble('refused', words(error));
      return;
    }
    database = opened.db;
    watch(database);
    try {
      if (opened.fresh) {
        const earlier = await oldFiles();
        if (earlier.length) {
          const t = database.transaction(filesStore, 'readwrite');
          for (const file of earlier) t.objectStore(filesStore).put({ bytes: file.bytes, written: Date.now() }, file.name);
          await finished(t);
        }
      }
      const t = database.transaction(filesStore);
      const names = await request(t.objectStore(filesStore).getAllKeys());
      const values = await request(t.objectStore(filesStore).getAll());
      names.forEach(function (name, i) {
        if (typeof name === 'string' && !name.includes('/') && values[i] && values[i].bytes instanceof Uint8Array)
          FS.writeFile(folder + '/' + name, values[i].bytes);
      });
    } catch (error) {
      setTrouble(...troubleOf(error));
    }
  };

  store.keeps = function (path) { return nameOf(path) !== null; };
  store.why = function () { return troubleText; };

  function askToPersist() {
    if (persistAsked) return;
    persistAsked = true;
    // Asked once in a profile: a browser may ask the player.
    try {
      if (localStorage.getItem('sirvetu-persist-asked')) return;
      localStorage.setItem('sirvetu-persist-asked', '1');
    } catch (error) { /* no local storage: ask anyway */ }
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
  }

  async function write(name, bytes, replace) {
    const t = database.transaction(filesStore, 'readwrite', { durability: 'strict' });
    const files = t.objectStore(filesStore);
    const record = { bytes: bytes, written: Date.now() };
    let standing = null;
    if (!replace) {
      standing = await request(files.get(name));
      if (standing === undefined) files.add(record, name);
    } else {
      files.put(record, name);
    }
    await finished(t);
    return standing;
  }

  // 0 written, 1 another tab's record stands (it is put at `target`), 2 refused.
  store.place = async function (temp, target, replace) {
    const name = nameOf(target);
    if (name === null) return 0;
    if (!database) {
      if (!trouble) setTrouble('refused', 'this browser keeps no files for the page');
      return 2;
    }
    try {
      const standing = await write(name, FS.readFile(temp), replace);
      if (standing && standing.bytes instanceof Uint8Array) {
        FS.writeFile(target, standing.bytes);
        return 1;
      }
      askToPersist();
      if (trouble === 'full' || trouble === 'failed') {
        trouble = null;
        troubleText = '';
        if (store.onTrouble) store.onTrouble(null, '');
      }
      return 0;
    } catch (error) {
      setTrouble(...troubleOf(error));
      return 2;
    }
  };

  // Another tab's newer record replaces the copy in memory. A record that
  // is gone is left alone: only clearing the site's data removes one, and
  // then the copy here is all there is.
  store.refresh = async function (path) {
    const name = nameOf(path);
    if (name === null || !database) return;
    try {
      const record = await request(database.transaction(filesStore).objectStore(filesStore).get(name));
      if (record && record.bytes instanceof Uint8Array) FS.writeFile(path, record.bytes);
    } catch (error) {
      if (!database) return;
      setTrouble(...troubleOf(error));
    }
  };

  // Tried once: a lock's number, or 0 when another tab holds it. Without
  // Web Locks (a page not served securely) the tab is taken to be alone.
  store.lock = function (path, exclusive) {
    const id = ++lockCount;
    if (!navigator.locks) return Promise.resolve(id);
    return new Promise(function (resolve, reject) {
      navigator.locks.request('sirvetu ' + path, { mode: exclusive ? 'exclusive' : 'shared', ifAvailable: true },
        function (lock) {
          if (!lock) { resolve(0); return undefined; }
          return new Promise(function (release) {
            held.set(id, release);
            resolve(id);
          });
        }).catch(reject);
    });
  };

  store.unlock = function (id) {
    const release = held.get(id);
    held.delete(id);
    if (release) release();
  };

  // Waits for a lock, as a player's export or import may.
  async function withLock(path, exclusive, body) {
    if (!navigator.locks) return body();
    return navigator.locks.request('sirvetu ' + path, { mode: exclusive ? 'exclusive' : 'shared' }, body);
  }

  // The saved-game file as it stands now: the record, else this tab's copy
  // (its storage gone), else the one the game was installed with.
  store.readFile = function (name, installed) {
    const path = folder + '/' + name;
    return withLock(path + '.lock', false, async function () {
      await store.refresh(path);
      for (const at of [path, installed]) {
        if (at && FS.analyzePath(at).exists) return FS.readFile(at);
      }
      return null;
    });
  };

  // A file from elsewhere takes the place of the saved-game file, under
  // the lock the game's saves take.
  store.replaceFile = function (name, bytes) {
    const path = folder + '/' + name;
    return withLock(path + '.lock', true, async function () {
      if (!database) throw new Error(troubleText || 'this browser keeps no files for the page');
      try {
        await write(name, bytes, true);
      } catch (error) {
        setTrouble(...troubleOf(error));
        throw error;
      }
      FS.writeFile(path, bytes);
    });
  };

  window.sirvetuStore = store;
})();
