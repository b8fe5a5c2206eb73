// SPDX-License-Identifier: GPL-3.0-or-later
// Recording and replay run in the session, between the game and the backend:
// every poll and delay is one step, every clock reading goes through here.
#include "program/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/console.h"
#include "host/files.h"
#include "host/host.h"
#include "host/output_file.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "program/command_line.h"
#include "program/platform.h"
#include "program/replay_file.h"
#include "program/script_keys.h"
#include "program/shots.h"

namespace {

enum class Mode : uint8_t { off, recording, replaying, live };

// Clock items on one `c` line of a recording.
constexpr int clockItemsPerLine = 24;

struct Recorder {
    OutputFile file;
    uint64_t clock = 0;  // the last reading, milliseconds
    uint32_t runDelta = 0;
    uint32_t runCount = 0;
    int lineItems = 0;
    int marks = 0;
};

struct Player {
    ReplayFile file;
    std::string path;
    size_t nextEvent = 0;
    size_t clockRun = 0;
    uint32_t clockRunUsed = 0;
    uint64_t clock = 0;      // the last reading handed to the game
    int64_t liveOffset = 0;  // after the replay, the backend's clock to the game's
    bool loaded = false;
    // The script made of it.
    OutputFile script;
    uint64_t scriptClock = 0;  // the reading at the last input written
    uint16_t mouseX = 0, mouseY = 0, buttons = 0;
};

struct Session {
    Mode mode = Mode::off;
    uint64_t polls = 0;
    bool inBackend = false;  // a poll or delay is under way
    Recorder recorder;
    Player player;
};

Session session;

std::string hex(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

bool fileCrc(const std::optional<std::string>& path, uint32_t& crc) {
    if (!path) return false;
    std::ifstream in(hostPath(*path), std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    crc = crc32(bytes.data(), bytes.size());
    return true;
}

// The two files of the save folder a game can read.
constexpr const char* saveNames[2] = {"SEISUD.VRK", "autosave.vrk"};

// --- recording -----------------------------------------------------------

void recordLine(const char* text) {
    Recorder& r = session.recorder;
    r.file.write(text);
}

void flushClockRun() {
    Recorder& r = session.recorder;
    if (r.runCount == 0) return;
    char item[40];
    if (r.runCount == 1)
        std::snprintf(item, sizeof item, "%s%u", r.lineItems == 0 ? "c " : " ", r.runDelta);
    else
        std::snprintf(item, sizeof item, "%s%u*%u", r.lineItems == 0 ? "c " : " ", r.runDelta, r.runCount);
    recordLine(item);
    r.runCount = 0;
    if (++r.lineItems >= clockItemsPerLine) {
        recordLine("\n");
        r.lineItems = 0;
    }
}

void closeClockLine() {
    flushClockRun();
    if (session.recorder.lineItems > 0) recordLine("\n");
    session.recorder.lineItems = 0;
}

void recordEvent(ReplayInput input, uint16_t a, uint16_t b, uint16_t c) {
    closeClockLine();
    char line[100];
    const auto poll = static_cast<unsigned long long>(session.polls);
    const auto at = static_cast<unsigned long long>(machineMicros() / 1000);
    switch (input) {
        case ReplayInput::key:
            std::snprintf(line, sizeof line, "%llu k %u @%llu\n", poll, a, at);
            break;
        case ReplayInput::extendedKey:
            std::snprintf(line, sizeof line, "%llu x %u @%llu\n", poll, a, at);
            break;
        case ReplayInput::mouse:
            std::snprintf(line, sizeof line, "%llu m %u %u %u @%llu\n", poll, a, b, c, at);
            break;
        case ReplayInput::mark:
            std::snprintf(line, sizeof line, "%llu mark mark-%u @%llu\n", poll, a, at);
            break;
    }
    recordLine(line);
    // Input comes at a person's pace: a recording cut short by a crash
    // keeps all but the clock since the last of it.
    session.recorder.file.flush();
}

uint64_t recordClock(uint64_t ms) {
    Recorder& r = session.recorder;
    // The game must see what the replay will give it, even from a clock
    // that stepped back.
    if (ms < r.clock) ms = r.clock;
    const auto delta = static_cast<uint32_t>(std::min<uint64_t>(ms - r.clock, 24u * 3600 * 1000));
    r.clock += delta;
    if (r.runCount > 0 && (delta != r.runDelta || r.runCount == UINT32_MAX)) flushClockRun();
    r.runDelta = delta;
    ++r.runCount;
    return r.clock;
}

int endRecording(int code) {
    Recorder& r = session.recorder;
    closeClockLine();
    char line[96];
    const uint64_t ms = std::max(r.clock, machineMicros() / 1000);
    std::snprintf(line, sizeof line, "end %llu %s %llu\n", static_cast<unsigned long long>(session.polls),
                  session.inBackend ? "stop" : "exit", static_cast<unsigned long long>(ms));
    recordLine(line);
    // A recording that lost lines is told as the program ends.
    static_cast<void>(r.file.close());
    return code;
}

// --- replay --------------------------------------------------------------

void scriptLine(const std::string& line) {
    session.player.script.write(line + "\n");
}

void scriptWait() {
    Player& p = session.player;
    if (p.clock > p.scriptClock) scriptLine("wait " + std::to_string(p.clock - p.scriptClock));
    p.scriptClock = p.clock;
}

std::string scriptKey(const ReplayEvent& e) {
    const bool extended = e.input == ReplayInput::extendedKey;
    if (const ScriptKey* key = scriptKeyFor(extended, static_cast<uint8_t>(e.a)))
        return std::string("key ") + key->name;
    if (extended) return "# an extended key with scan code " + std::to_string(e.a) + " has no script word";
    if (e.a == 0 || e.a == 10) return "# the key code " + std::to_string(e.a) + " has no script word";
    // Any other byte types as itself, whatever the script's own text is.
    return "text " + std::string(1, static_cast<char>(e.a));
}

// The mouse as the game will find it after this poll.
void scriptMouse(uint16_t x, uint16_t y, uint16_t buttons) {
    Player& p = session.player;
    if (x != p.mouseX || y != p.mouseY) {
        scriptWait();
        scriptLine("move " + std::to_string(x) + " " + std::to_string(y));
    }
    for (uint16_t bit = 1; bit <= 2; bit = static_cast<uint16_t>(bit << 1)) {
        if ((buttons & bit) == (p.buttons & bit)) continue;
        scriptWait();
        scriptLine(std::string((buttons & bit) ? "press " : "release ") + (bit == 1 ? "left" : "right"));
    }
    p.mouseX = x;
    p.mouseY = y;
    p.buttons = buttons;
}

[[noreturn]] void cannotWrite(const std::string& path) {
    writeErrorLine("sirvetu: cannot write " + path);
    throw ProgramExit{2};
}

// A state dump, a screenshot and the screen's hash, whatever the backend.
void writeMark(const std::string& name) {
    const std::string dir = platformOptions().shotsDir;
    const std::string base = dir.empty() ? name : dir + "/" + name;
    if (!writeScreenshot(base + ".png")) cannotWrite(base + ".png");
    if (!writeStateDump(base + ".json")) cannotWrite(base + ".json");
    if (!writeScreenHash(base + ".hash")) cannotWrite(base + ".hash");
}

void replayMark(const std::string& name) {
    if (platformOptions().headless) writeMark(name);
}

void deliver(const ReplayEvent& e) {
    Player& p = session.player;
    switch (e.input) {
        case ReplayInput::key:
        case ReplayInput::extendedKey:
            if (e.input == ReplayInput::key)
                pushKeyCode(static_cast<uint8_t>(e.a));
            else
                pushExtendedKey(static_cast<uint8_t>(e.a));
            if (p.script.isOpen()) {
                scriptWait();
                scriptLine(scriptKey(e));
            }
            break;
        case ReplayInput::mouse:
            setMouseState(e.a, e.b, e.c);
            break;
        case ReplayInput::mark:
            replayMark(p.file.marks[e.a]);
            scriptLine("state " + p.file.marks[e.a] + ".json");
            scriptLine("shot " + p.file.marks[e.a] + ".png");
            break;
    }
}

// The replay has run out: a headless run ends as a script's does, the
// window goes on with the player's own input.
void replayRanOut() {
    Player& p = session.player;
    if (platformOptions().headless) {
        session.mode = Mode::live;
        throw ProgramExit{0};
    }
    const uint64_t now = machineMicros() / 1000;
    p.liveOffset = static_cast<int64_t>(p.clock) - static_cast<int64_t>(now);
    session.mode = Mode::live;
    writeErrorLine("sirvetu: " + p.path + ": the replay has ended; play goes on");
}

// As recorded: the game's clock and its input come no sooner than they
// did, so a window shows the session at its own pace; headless this is the
// virtual clock, and costs nothing.
void waitUntil(uint64_t ms) {
    if (!machineRunning()) return;
    const uint64_t now = machineMicros() / 1000;
    if (now < ms) machineWait(static_cast<unsigned>(std::min<uint64_t>(ms - now, 60000)));
}

void replayStep() {
    Player& p = session.player;
    const std::vector<ReplayEvent>& events = p.file.events;
    const size_t first = p.nextEvent;
    if (first < events.size() && events[first].poll == session.polls) waitUntil(events[first].time);
    while (p.nextEvent < events.size() && events[p.nextEvent].poll == session.polls)
        deliver(events[p.nextEvent++]);
    if (p.script.isOpen() && p.nextEvent > first) {
        for (size_t i = p.nextEvent; i-- > first;) {
            if (events[i].input == ReplayInput::mouse) {
                scriptMouse(events[i].a, events[i].b, events[i].c);
                break;
            }
        }
    }
    if (session.polls != p.file.endPoll) return;
    // The game's state as it stood at its last poll, before it took that
    // poll's input; a game that ended itself has none after.
    if (platformOptions().shotsGiven) replayMark("final");
    scriptLine("state final.json");
    scriptLine("shot final.png");
    if (p.file.endedFromOutside) replayRanOut();
    if (session.polls > p.file.endPoll) {
        writeErrorLine("sirvetu: " + p.path + ": the game went on past the end of the replay");
        replayRanOut();
    }
}

uint64_t replayClock(uint64_t backendMs) {
    Player& p = session.player;
    const std::vector<ClockRun>& runs = p.file.clock;
    if (p.clockRun >= runs.size()) {
        writeErrorLine("sirvetu: " + p.path +
                       ": the game reads the clock more often than the replay has readings (poll " +
                       std::to_string(session.polls) + ")");
        throw ProgramExit{2};
    }
    p.clock += runs[p.clockRun].delta;
    if (++p.clockRunUsed >= runs[p.clockRun].count) {
        ++p.clockRun;
        p.clockRunUsed = 0;
    }
    if (backendMs < p.clock) waitUntil(p.clock);
    return p.clock;
}

int endReplay(int code) {
    Player& p = session.player;
    if (session.mode == Mode::replaying && code == 0 && p.nextEvent < p.file.events.size()) {
        writeErrorLine("sirvetu: " + p.path + ": the game ended at poll " + std::to_string(session.polls) +
                       ", before the replay's input at poll " +
                       std::to_string(p.file.events[p.nextEvent].poll));
        code = 4;
    }
    static_cast<void>(p.script.close());
    return code;
}

}  // namespace

// --- the session's hooks -------------------------------------------------

void sessionStepBegins() {
    ++session.polls;
    session.inBackend = true;
}

void sessionStepEnds() {
    session.inBackend = false;
    if (session.mode == Mode::replaying) replayStep();
}

uint64_t sessionClock(uint64_t backendMs) {
    switch (session.mode) {
        case Mode::recording:
            return recordClock(backendMs);
        case Mode::replaying:
            return replayClock(backendMs);
        case Mode::live:
            return static_cast<uint64_t>(static_cast<int64_t>(backendMs) + session.player.liveOffset);
        case Mode::off:
            break;
    }
    return backendMs;
}

bool sessionReplaying() {
    return session.mode == Mode::replaying;
}

bool sessionTakesInput(ReplayInput input, uint16_t a, uint16_t b, uint16_t c) {
    if (session.mode == Mode::replaying) return false;
    if (session.mode == Mode::recording) recordEvent(input, a, b, c);
    return true;
}

void sessionMark() {
    if (session.mode != Mode::recording) return;
    const auto n = static_cast<uint16_t>(++session.recorder.marks);
    recordEvent(ReplayInput::mark, n, 0, 0);
    // What the replay's mark must show again.
    if (platformOptions().shotsGiven) writeMark("mark-" + std::to_string(n));
}

int endSession(int code) {
    if (session.recorder.file.isOpen()) code = endRecording(code);
    if (session.player.loaded) code = endReplay(code);
    session = Session{};
    return code;
}

// --- starting ------------------------------------------------------------

bool openRecording(const std::string& path, std::string& error) {
    session.recorder.file.close();
    session.recorder = Recorder{};
    return session.recorder.file.open(path, "the recording", error);
}

bool loadReplay(const std::string& path, const std::vector<std::string>& dataFiles, uint32_t& seed,
                bool& continued, std::string& error) {
    session.player = Player{};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath(path), ec)) {
        error = "--replay " + path + " is not a file";
        return false;
    }
    std::ifstream in(hostPath(path), std::ios::binary);
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > replayByteLimit) {
            error = path + " is longer than a replay may be";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    Player& p = session.player;
    if (!parseReplay(text, dataFiles, p.file, error)) {
        error = path + ": " + error;
        return false;
    }
    if (p.file.program != programVersion()) {
        error = path + ": recorded by " + p.file.program + ", this is " + programVersion();
        return false;
    }
    for (const ReplayChecksum& sum : p.file.data) {
        uint32_t crc = 0;
        if (!fileCrc(findDataFile(sum.name), crc) || crc != sum.crc) {
            error = path + ": the data file " + sum.name + " is not the one the replay was recorded with";
            return false;
        }
    }
    for (const ReplayChecksum& sum : p.file.saves) {
        if (sum.name == saveNames[1] && !p.file.continued) continue;
        if (sum.name != saveNames[0] && sum.name != saveNames[1]) continue;
        uint32_t crc = 0;
        const bool present = fileCrc(findSaveFile(sum.name), crc);
        if (present != sum.present || crc != sum.crc) {
            error =
                path + ": the saved games " + sum.name + " in " + saveDirectory() +
                " are not those the replay started with: give it a --save-dir that holds them, or an empty "
                "one for a new campaign";
            return false;
        }
    }
    p.path = path;
    p.loaded = true;
    seed = p.file.seed;
    continued = p.file.continued;
    return true;
}

bool openScriptOut(const std::string& path, std::string& error) {
    if (!session.player.script.open(path, "the script", error)) return false;
    session.player.script.write("# " + programVersion() + ", made of the replay " + session.player.path +
                                "\n");
    return true;
}

bool replayLoaded() {
    return session.player.loaded;
}

bool replayPlaying() {
    return session.mode == Mode::replaying;
}

void beginSession(const std::vector<std::string>& dataFiles, uint32_t seed, bool continued) {
    session.polls = 0;
    session.inBackend = false;
    if (session.player.loaded) {
        Player& p = session.player;
        setClockDayStart(p.file.dayStart);
        resetKeyboard();
        setMouseState(0, 0, 0);
        session.mode = Mode::replaying;
        replayStep();
        return;
    }
    Recorder& r = session.recorder;
    if (!r.file.isOpen()) return;
    session.mode = Mode::recording;
    std::string header = std::string(replayMagic) + "\nprogram " + programVersion() + "\nseed " +
                         std::to_string(seed) + "\nday " + std::to_string(clockDayStart()) + "\ncontinue " +
                         (continued ? "1" : "0") + "\n";
    for (const std::string& name : dataFiles) {
        uint32_t crc = 0;
        fileCrc(findDataFile(name), crc);
        header += "data " + name + " " + hex(crc) + "\n";
    }
    for (const char* name : saveNames) {
        uint32_t crc = 0;
        header +=
            std::string("save ") + name + " " + (fileCrc(findSaveFile(name), crc) ? hex(crc) : "none") + "\n";
    }
    header += "input\n";
    recordLine(header.c_str());
    // What the game will find at its first look.
    uint8_t codes[16];
    const int waiting = keyBufferCodes(codes);
    for (int i = 0; i < waiting; ++i) recordEvent(ReplayInput::key, codes[i], 0, 0);
    recordEvent(ReplayInput::mouse, mouseX(), mouseY(), mouseButtons());
}
