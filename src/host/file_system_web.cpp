// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's operations in the browser. The game's files live in
// Emscripten's memory file system; those of the page's save folder are also
// kept in the browser's storage (web/sirvetu-store.js), one record a file,
// so that two tabs share them as two games share a folder on a desktop:
// - a file is put in place only once its record is written, so that nothing
//   the game takes for saved exists only in this tab's memory;
// - a file is read from its record, which another tab may have written since;
// - the lock beside a file is a Web Lock of the same name, held by the tab.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/file_system.h"
#include "host/posix_files.h"

// clang-format off
// 0 the file is not kept by the page (or the record was written), 1 another
// tab's record stands under the name (and is now in memory too), 2 the
// browser refused; the reason is then sirvetu_store_why's.
// Each import that may sleep calls handleSleep every time, waking at once
// where there is nothing to wait for: the rewind after a sleep comes back
// through it.
EM_JS(int, sirvetu_store_place, (const char* temp, const char* target, int replace), {
    return Asyncify.handleSleep(function(wakeUp) {
        const store = Module.sirvetuStore;
        const to = UTF8ToString(target);
        if (!store || !store.keeps(to)) { wakeUp(0); return; }
        store.place(UTF8ToString(temp), to, replace !== 0).then(wakeUp, function() { wakeUp(2); });
    });
});

// Brings the record of `path` into memory where another tab changed it.
EM_JS(void, sirvetu_store_refresh, (const char* path), {
    Asyncify.handleSleep(function(wakeUp) {
        const store = Module.sirvetuStore;
        const name = UTF8ToString(path);
        if (!store || !store.keeps(name)) { wakeUp(); return; }
        store.refresh(name).then(function() { wakeUp(); }, function() { wakeUp(); });
    });
});

// A lock's number, 0 when another holds it, -1 when locks fail.
EM_JS(int, sirvetu_store_lock, (const char* path, int exclusive), {
    return Asyncify.handleSleep(function(wakeUp) {
        const store = Module.sirvetuStore;
        if (!store) { wakeUp(1); return; }
        store.lock(UTF8ToString(path), exclusive !== 0).then(wakeUp, function() { wakeUp(-1); });
    });
});

EM_JS(void, sirvetu_store_unlock, (int id), {
    if (Module.sirvetuStore) Module.sirvetuStore.unlock(id);
});

EM_JS(char*, sirvetu_store_why, (), {
    const store = Module.sirvetuStore;
    const text = (store && store.why()) || 'the browser did not keep the file';
    const size = lengthBytesUTF8(text) + 1;
    const at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
});
// clang-format on

namespace {

using posix::failed;
using posix::fd;
using posix::kindOf;

unsigned temporaryCounter = 0;
// Locks are numbered by the page; their handles stand apart from descriptors.
constexpr intptr_t lockHandles = intptr_t{1} << 30;

std::string storeWhy() {
    char* text = sirvetu_store_why();
    std::string why = text ? text : "";
    std::free(text);
    return why;
}

std::string temporaryName(const std::string& target) {
    return target + ".new." + std::to_string(++temporaryCounter);
}

}  // namespace

bool HostFile::close() {
    if (handle_ == none) return true;
    const intptr_t handle = handle_;
    handle_ = none;
    if (handle >= lockHandles) {
        sirvetu_store_unlock(static_cast<int>(handle - lockHandles));
        return true;
    }
    return ::close(static_cast<int>(handle)) == 0;
}

bool openForReading(const std::string& path, HostFile& file, EntryKind& kind, std::string& why) {
    kind = EntryKind::regular;
    sirvetu_store_refresh(path.c_str());
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return failed(why);
    file.take(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return failed(why);
    kind = kindOf(info.st_mode);
    if (kind != EntryKind::regular) {
        file.close();
        return false;
    }
    return true;
}

// The memory file system has no unnamed files: every new one has a name.
bool createBeside(const std::string& target, bool /*unnamed*/, HostFile& file, std::string& tempPath,
                  std::string& why) {
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        tempPath = temporaryName(target);
        descriptor = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        tempPath.clear();
        return failed(why);
    }
    file.take(descriptor);
    return true;
}

// The record's own transaction is what reaches the disk.
bool flushToDisk(HostFile& /*file*/, std::string& /*why*/) {
    return true;
}

// The record first, then the name in memory: a refusal leaves both as they
// were. Only one game runs in a tab, so nothing comes between the look at the
// name and the rename.
Placing placeFile(HostFile& file, const std::string& tempPath, const std::string& target, bool replace,
                  bool& taken, std::string& why) {
    taken = false;
    bool ok = file.close() || failed(why);
    struct stat info {};
    if (ok && !replace && ::lstat(target.c_str(), &info) == 0) {
        taken = true;
        why = systemWords(EEXIST);
        ok = false;
    }
    if (ok) {
        const int kept = sirvetu_store_place(tempPath.c_str(), target.c_str(), replace ? 1 : 0);
        if (kept == 1) {
            taken = true;
            why = systemWords(EEXIST);
            ok = false;
        } else if (kept != 0) {
            why = storeWhy();
            ok = false;
        }
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) ok = failed(why);
    if (!ok) ::unlink(tempPath.c_str());
    return ok ? Placing::placed : Placing::failed;
}

void syncFolder(const std::string& /*folder*/) {}

// Outputs (a log, a recording) live in the page's memory, outside /saves.
bool openForWriting(const std::string& path, HostFile& file, EntryKind& kind, std::string& why) {
    kind = entryKind(path, why);
    if (kind != EntryKind::regular && kind != EntryKind::missing) return false;
    kind = EntryKind::regular;
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return failed(why);
    file.take(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return failed(why);
    kind = kindOf(info.st_mode);
    if (kind == EntryKind::regular) return true;
    file.close();
    return false;
}

// One game runs in a page, and what it leaves half-written stays in its
// memory: no temporary of another is ever found, so none is taken for dead.
bool processRunning(uint64_t /*pid*/) {
    return true;
}

uint64_t currentProcess() {
    return static_cast<uint64_t>(::getpid());
}

// Web Locks are the tabs' record locks: they need no file, so none is ever
// missing, and a shared one is granted beside other shared ones.
bool tryLock(const std::string& path, bool exclusive, bool /*create*/, HostFile& lock, bool& busy,
             bool& missing, std::string& why) {
    busy = missing = false;
    const int id = sirvetu_store_lock(path.c_str(), exclusive ? 1 : 0);
    if (id > 0) {
        lock.take(lockHandles + id);
        return true;
    }
    busy = id == 0;
    if (!busy) why = "the browser's locks failed";
    return false;
}
