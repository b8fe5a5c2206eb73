// SPDX-License-Identifier: GPL-3.0-or-later
// The replay file: a session's input and clock, read back as outside input.
//
// Where it is cut. The game sees the machine only through the PC: the
// key buffer and the mouse state after each poll, and the clock
// when it reads it. So the program, above any backend, records exactly that,
// and a replay feeds the same back at the same places. The same file
// replays under every backend.
//
// Text, one record a line, LF, so that a replay diffs and can be edited:
//
//   SIRVETU-REPLAY 1                 magic and format version
//   program sirvetu 0.1.0            must equal the program's --version
//   seed 1205                        the random generator's seed
//   day 3600000                      time of day at the clock's zero, hundredths
//   continue 0                       1: the run started on the autosave
//   data EGAVGA.BGI 1c291ca3         CRC-32 of each of the fifteen data files,
//   ...                              each named once, any order
//   save SEISUD.VRK 5e1f0b22         the player's saved games at the start
//   save autosave.vrk none           (none: no such file); the autosave is
//                                    checked only when the run continued
//   input
//   POLL k CODE @MS                  a key: its character code
//   POLL x SCAN @MS                  an extended key: its scan code
//   POLL m X Y BUTTONS @MS           the mouse: position, buttons bit 0 left, 1 right
//   POLL mark NAME @MS               headless: write NAME.json and NAME.png here
//   c D D*N ...                      clock readings, in order (see below)
//   end POLL stop|exit MS            the last poll; stop: ended from outside
//                                    in that poll (window closed, script out);
//                                    exit: the game ended by itself after it;
//                                    MS: the session's length on its clock
//                                    (may be left out)
//
// POLL counts every poll of the keyboard, mouse or clock and every delay,
// from 1 at the start of the game; an input line takes effect in that poll,
// and POLL never goes down. Poll 0 is what the game finds when it starts:
// the mouse where it is, keys already typed. Each clock item is one reading the game made
// (the time of day, or the milliseconds of the menus' repeat), as the delta
// in milliseconds from the reading before it (the first from the clock's
// zero); D*N is N readings of that same delta. A `c` line may stand
// anywhere in the input; its readings follow those of the `c` lines above.
// @MS, which may be left out, is when the input came, in milliseconds from
// the clock's zero: a window's replay waits for it, so that it shows the
// session at the pace it was played, menus and all.
//
// Marks: Shift+F12 while recording on SDL writes `POLL mark mark-N` (and,
// with --shots, mark-N.json and mark-N.png there at once); any `mark` line
// may also be added by hand. A headless replay writes at each, into
// --shots, NAME.json (the state dump of the script's `state`), NAME.png
// (the screenshot of `shot`) and NAME.hash (FNV-1a 64 of the screen's RGB
// pixels, cursor left out), and with --shots given the same as final.* at
// the replay's last poll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* replayMagic = "SIRVETU-REPLAY 1";

enum class ReplayInput : uint8_t { key, extendedKey, mouse, mark };

struct ReplayEvent {
    uint64_t poll = 0;
    uint64_t time = 0;  // milliseconds; 0 when the line gives none
    ReplayInput input = ReplayInput::key;
    uint16_t a = 0, b = 0, c = 0;  // code; or x, y, buttons; or the mark's index
};

struct ClockRun {
    uint32_t delta = 0;  // milliseconds
    uint32_t count = 0;
};

struct ReplayChecksum {
    std::string name;
    bool present = false;
    uint32_t crc = 0;
};

struct ReplayFile {
    std::string program;
    uint32_t seed = 0;
    uint64_t dayStart = 0;
    bool continued = false;
    std::vector<ReplayChecksum> data;   // the fifteen, in the file's order
    std::vector<ReplayChecksum> saves;  // the saved-games files
    std::vector<ReplayEvent> events;
    std::vector<std::string> marks;
    std::vector<ClockRun> clock;
    uint64_t endPoll = 0;
    bool endedFromOutside = true;
    uint64_t lengthMs = 0;
};

// The largest replay read: ten years of play are a few megabytes.
constexpr size_t replayByteLimit = size_t{256} << 20;

// False with "line N: what" when `text` is not a whole, well-formed replay.
// `dataNames` are the fifteen names the header must give.
bool parseReplay(const std::string& text, const std::vector<std::string>& dataNames, ReplayFile& file,
                 std::string& error);

// A name a mark may have: it becomes a file in the shots folder.
bool plainMarkName(const std::string& name);

uint32_t crc32(const uint8_t* bytes, size_t size);
