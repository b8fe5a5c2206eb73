// SPDX-License-Identifier: GPL-3.0-or-later
// What tests reach into in the host's files: faults on demand and what was
// read. Only tests include this, and the file layer itself.
#pragma once

#include <cstddef>
#include <cstdint>

// The next save write stops after `bytes` bytes, as on a full disk.
void failNextSaveWriteAfter(size_t bytes);
// The next save write, or the next read of a save file, fails with the system
// error `error` (EIO, say).
void failNextSaveWriteWith(int error);
void failNextSaveReadWith(int error);
// False makes every new file under a name of its own from the start, as on a
// file system without unnamed files.
void useUnnamedTemporaries(bool on);
// Bytes read from save files since the program started.
uint64_t saveBytesRead();
// How long a save waits for another game to let go of the file.
void setSaveLockWait(int milliseconds);
