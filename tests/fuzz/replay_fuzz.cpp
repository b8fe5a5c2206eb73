// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a replay file. It is refused with the number of one of its
// lines, or what it holds keeps to what the player relies on: inputs in poll
// order up to the end, marks that name themselves, every data file once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/screen.h"
#include "program/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> names = {"EGAVGA.BGI", "GOTH.CHR", "SEISUD.VRK"};
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReplayFile file;
    std::string error;
    if (!parseReplay(text, names, file, error)) {
        if (error.compare(0, 5, "line ") != 0 || std::atoi(error.c_str() + 5) < 1) __builtin_trap();
        return 0;
    }
    if (file.data.size() != names.size()) __builtin_trap();
    uint64_t poll = 0;
    for (const ReplayEvent& e : file.events) {
        if (e.poll < poll || e.poll > file.endPoll) __builtin_trap();
        poll = e.poll;
        if (e.input == ReplayInput::mouse && (e.a >= screenWidth || e.b >= screenHeight || e.c > 3))
            __builtin_trap();
        if (e.input == ReplayInput::mark && (e.a >= file.marks.size() || !plainMarkName(file.marks[e.a])))
            __builtin_trap();
        if ((e.input == ReplayInput::key || e.input == ReplayInput::extendedKey) && e.a > 255)
            __builtin_trap();
    }
    for (const ClockRun& run : file.clock)
        if (run.count == 0) __builtin_trap();
    return 0;
}
