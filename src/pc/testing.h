// SPDX-License-Identifier: GPL-3.0-or-later
// What tests reach into beneath the game: input without a script, chosen
// random draws, file faults, the headless script, and the trace of what the
// player saw and heard. Only tests include this, and the platform layer's own
// files; game code never calls any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The PC's key buffer and mouse state, filled as a backend would.
void pushKeyCode(uint8_t code);          // one byte into the key buffer
void pushExtendedKey(uint8_t scanCode);  // 0, then the scan code
int keyBufferCount();
void setMouseState(uint16_t x, uint16_t y, uint16_t buttons);
uint16_t mouseX();
uint16_t mouseY();

// The next calls of randomBelow with n > 0 return these values (each taken
// modulo n) before the generator goes on. Seeding drops any that are left.
void forceRandomDraws(std::initializer_list<uint32_t> values);
size_t forcedDrawsLeft();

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

// The headless backend. Adds script lines to the input still waiting; false
// with "NAME:LINE: what" on a script error, and nothing is queued then.
bool headlessQueueScript(const std::string& text, const std::string& name, std::string& error);
// Line of the first script command not yet carried out, or 0.
int headlessUnfinishedLine();
// Soak tests: when the script runs out, ask `refill` for more lines; an empty
// answer ends the run as usual.
void headlessSetRefill(std::function<std::string()> refill);
// The moment, in virtual microseconds, at which the game last said its wait
// on the clock could next end (clockQuietFor); 0 before it has said so.
uint64_t headlessClockHint();

// Called with the file's path at every screenshot (a script's shot, F12),
// while the frame it shows is the current one; an empty function stops it.
void onScreenshot(std::function<void(const std::string& path)> observer);

// The trace: every text drawn and every tone, kept from keepTrace(true) until
// the platform stops. A run that never asks keeps nothing.
struct TextEvent {
    int x, y;
    int colour;
    int size;
    int horiz;
    std::string text;
};

struct ToneEvent {
    unsigned hertz;
    unsigned milliseconds;  // virtual or host time between sound and noSound
};

void keepTrace(bool on);
const std::vector<TextEvent>& textLog();
const std::vector<ToneEvent>& toneLog();
void clearTrace();
