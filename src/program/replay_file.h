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
//   SIRVETU-REPLAY 2                 magic and format version
//   program sirvetu 0.1.0            must equal the program's --version
//   seed 1205                        the random generator's seed
//   day 3600000                      time of day at the clock's zero, hundredths
//   continue 0                       1: the run started on the autosave
//   data EGAVGA.BGI 1c291ca3         CRC-32 of each of the fifteen data files,
//   ...                              each named once, any order
//   save SEISUD.VRK 1188 BASE64      the saved games the run began with, whole:
//   save autosave.vrk none           their size in bytes and their bytes in
//                                    base64 (none: no such file)
//   input
//   POLL k CODE @MS                  a key: its character code
//   POLL x SCAN @MS                  an extended key: its scan code
//   POLL m X Y BUTTONS @MS           the mouse: position, buttons bit 0 left, 1 right
//   POLL mark NAME STATE SCREEN @MS  a mark, with the hashes of the state and
//                                    the screen there (a mark added by hand
//                                    may leave both out)
//   POLL month YEAR MONTH STATE      the month's end of MONTH/YEAR began after
//                                    this poll, the state's hash there
//   c D D*N ...                      clock readings, in order (see below)
//   end POLL stop|exit MS STATE SCREEN
//                                    the last poll; stop: ended from outside
//                                    in that poll (window closed, script out);
//                                    exit: the game ended by itself after it;
//                                    MS: the session's length on its clock;
//                                    the hashes of the state at that poll and
//                                    of the screen as the program ended
//   sum CRC                          CRC-32 of every line above, each with its
//                                    LF; "sum edited" for a file changed by hand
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
// Hashes are 16 hex digits of FNV-1a 64: STATE of the state dump (the
// script's `state`, without its newline), SCREEN of the screen's RGB pixels
// without the cursor (as NAME.hash). A replay compares each as it comes and
// stops at the first that differs.
//
// Format 1 (SIRVETU-REPLAY 1) is read too: its saves are `save NAME CRC`,
// checksums of the files the replay must find in the save folder, and it
// has no hashes and no sum. Its end is `end POLL stop|exit [MS]`.
//
// Marks: Shift+F12 while recording on SDL writes a mark named mark-N (and,
// with --shots, mark-N.json and mark-N.png there at once); any `mark` line
// may also be added by hand. A headless replay, or one with --shots, writes
// at each, into --shots, NAME.json (the state dump of the script's
// `state`), NAME.png (the screenshot of `shot`) and NAME.hash (FNV-1a 64 of
// the screen's RGB pixels, cursor left out), and with --shots given the
// same as final.* at the replay's last poll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* replayMagic = "SIRVETU-REPLAY 2";
constexpr const char* replayMagicFormat1 = "SIRVETU-REPLAY 1";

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
    uint32_t crc = 0;
};

struct ReplaySave {
    std::string name;
    bool present = false;
    uint32_t crc = 0;            // format 1: all it gives of the file
    std::vector<uint8_t> bytes;  // format 2: the file
};

struct ReplayMark {
    std::string name;
    bool checked = false;  // the hashes below were recorded
    uint64_t state = 0, screen = 0;
};

struct MonthCheck {
    uint64_t poll = 0;
    unsigned year = 0, month = 0;
    uint64_t state = 0;
};

struct ReplayFile {
    int format = 2;
    std::string program;
    uint32_t seed = 0;
    uint64_t dayStart = 0;
    bool continued = false;
    std::vector<ReplayChecksum> data;  // the fifteen, in the file's order
    std::vector<ReplaySave> saves;
    std::vector<ReplayEvent> events;
    std::vector<ReplayMark> marks;
    std::vector<MonthCheck> months;
    std::vector<ClockRun> clock;
    uint64_t endPoll = 0;
    bool endedFromOutside = true;
    uint64_t lengthMs = 0;
    bool endChecked = false;  // format 2 gives the end's hashes
    uint64_t endState = 0, endScreen = 0;
};

// The largest recording read: an hour of play with the mouse gliding is a
// megabyte or two.
constexpr uint64_t replayByteLimit = uint64_t{64} << 20;
// The largest saved-game file a recording keeps: six slots are 1188 bytes.
constexpr size_t replaySaveLimit = 65536;
// The two files of the save folder a game reads.
constexpr const char* replaySaveNames[2] = {"SEISUD.VRK", "autosave.vrk"};

// False with "line N: what" when `text` is not a whole, well-formed replay.
// `dataNames` are the fifteen names the header must give.
bool parseReplay(const std::string& text, const std::vector<std::string>& dataNames, ReplayFile& file,
                 std::string& error);

// A name a mark may have: it becomes a file in the shots folder.
bool plainMarkName(const std::string& name);

// `previous` chains: crc32(b, n, crc32(a, m)) is the CRC of a then b.
uint32_t crc32(const uint8_t* bytes, size_t size, uint32_t previous = 0);
uint64_t fnv1a64(const std::string& text);
std::string hex64(uint64_t value);
std::string base64(const std::vector<uint8_t>& bytes);
// The text with its sum line made anew for what stands above it.
std::string sealReplay(const std::string& text);
