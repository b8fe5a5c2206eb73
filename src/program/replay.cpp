// SPDX-License-Identifier: GPL-3.0-or-later
// Recording and replay run in the session, between the game and the backend:
// every poll and delay is one step, every clock reading goes through here.
#include "program/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>

#include "host/console.h"
#include "host/files.h"
#include "host/host.h"
#include "host/output_file.h"
#include "host/paths.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/screen_image.h"
#include "pc/trace.h"
#include "program/command_line.h"
#include "program/platform.h"
#include "program/replay_file.h"
#include "program/run_log.h"
#include "program/script_keys.h"
#include "program/shots.h"

namespace fs = std::filesystem;

namespace {

// Where the game's input comes from: the host, the replay, or the host again
// once the replay has handed over.
enum class Source : uint8_t { host, replay, live };

// Clock items on one `c` line of a recording.
constexpr int clockItemsPerLine = 24;
// record = always keeps this many.
constexpr size_t recordingsKept = 20;

struct Recorder {
    OutputFile file;
    bool writing = false;  // since beginSession
    uint32_t crc = 0;      // of every line written
    uint64_t clock = 0;    // the last reading, milliseconds
    uint32_t runDelta = 0;
    uint32_t runCount = 0;
    int lineItems = 0;
    int marks = 0;
    uint64_t stepState = 0;  // the state's hash as the last step began
};

// The speeds + and - step through; 0 is as fast as it goes.
constexpr int speeds[] = {1, 2, 4, 8, 0};

// A window's replay: its pace and what the player asked of it.
struct Viewer {
    int speed = 1;
    bool paused = false;
    bool toNextMark = false;
    bool takeOver = false;
    // The recorded moment shown at that moment of the host's, at this speed.
    uint64_t anchorRecorded = 0;
    uint64_t anchorHost = 0;
    std::string caption;
    uint64_t captionKey = UINT64_MAX;  // what the caption was made of
};

// The script --script-out writes. Its input is handed over as the headless
// script runner hands it: at a keyboard or mouse poll with the key buffer
// empty, the second such after the one before. So the replay follows the
// polls as that runner would, on the virtual clock a headless run would keep,
// and puts each wait where the runner will begin it: the script's input then
// comes at its recorded moment, not a few polls late each time.
struct ScriptOut {
    OutputFile file;
    uint64_t clock = 0;  // a headless run's virtual milliseconds
    int emptyPolls = 0;
    bool delivered = false;
    bool baseKnown = false;                      // a poll has come at which the runner would begin a wait
    uint64_t base = 0;                           // its virtual time
    uint64_t lastRecorded = 0, lastVirtual = 0;  // the last line's moment, both ways
    uint16_t mouseX = 0, mouseY = 0, buttons = 0;
};

struct Player {
    ReplayFile file;
    std::string path;
    std::string saveDir;  // the folder of its own, removed at the end
    size_t nextEvent = 0;
    size_t nextMonth = 0;
    size_t clockRun = 0;
    uint32_t clockRunUsed = 0;
    uint64_t clock = 0;      // the last reading handed to the game
    uint64_t position = 0;   // the recorded moment reached: that reading or the last input's
    int64_t liveOffset = 0;  // after the replay, the backend's clock to the game's
    bool loaded = false;
    bool ranOut = false;      // ended where the recording ended
    bool endPending = false;  // the screen's hash is judged as the program ends
    int code = 0;             // the exit code the replay's end gives, when not 0
    Viewer viewer;
    ScriptOut script;
};

struct Session {
    Source source = Source::host;
    uint64_t polls = 0;
    bool inBackend = false;  // a poll or delay is under way
    Recorder recorder;
    Player player;
};

Session session;

bool windowReplay() {
    return !platformOptions().headless;
}

std::string hex32(uint32_t value) {
    return hex64(value).substr(8);
}

uint64_t stateHash() {
    return fnv1a64(reportedState());
}

uint64_t screenHashNow() {
    return screenHash(machineScreen());
}

std::optional<std::vector<uint8_t>> saveBytes(const char* name) {
    FileStatus status;
    return readSaveFile(name, replaySaveLimit, status);
}

std::string monthName(long year, long month) {
    static const char* const names[12] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    if (month < 1 || month > 12) return "month " + std::to_string(month) + " of " + std::to_string(year);
    return std::string(names[month - 1]) + " " + std::to_string(year);
}

// The campaign's month as the state dump gives it, for messages.
std::string stateMonth() {
    const std::string state = reportedState();
    auto field = [&state](const char* name) -> long {
        const std::string key = std::string("\"") + name + "\":";
        const size_t at = state.find(key);
        if (at == std::string::npos) return -1;
        return std::strtol(state.c_str() + at + key.size(), nullptr, 10);
    };
    const long year = field("year"), month = field("month");
    if (year < 0 || month < 1 || month > 12) return "before the campaign";
    return monthName(year, month);
}

uint64_t gameNow() {
    const uint64_t host = machineMicros() / 1000;
    switch (session.source) {
        case Source::replay:
            return session.player.position;
        case Source::live:
            return static_cast<uint64_t>(
                std::max<int64_t>(0, static_cast<int64_t>(host) + session.player.liveOffset));
        case Source::host:
            break;
    }
    return host;
}

// --- recording -----------------------------------------------------------

void recordLine(const std::string& text) {
    Recorder& r = session.recorder;
    if (!r.file.isOpen()) return;
    r.file.write(text);
    r.crc = crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size(), r.crc);
}

void flushClockRun() {
    Recorder& r = session.recorder;
    if (r.runCount == 0) return;
    std::string item = r.lineItems == 0 ? "c " : " ";
    item += std::to_string(r.runDelta);
    if (r.runCount > 1) item += "*" + std::to_string(r.runCount);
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

bool recording() {
    return session.recorder.writing;
}

void recordEvent(ReplayInput input, uint16_t a, uint16_t b, uint16_t c, uint64_t at,
                 const std::string& name = "") {
    if (!recording()) return;
    closeClockLine();
    std::string line = std::to_string(session.polls);
    switch (input) {
        case ReplayInput::key:
            line += " k " + std::to_string(a);
            break;
        case ReplayInput::extendedKey:
            line += " x " + std::to_string(a);
            break;
        case ReplayInput::mouse:
            line += " m " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
            break;
        case ReplayInput::mark:
            // What the replay's mark must show again.
            line += " mark " + name + " " + hex64(stateHash()) + " " + hex64(screenHashNow());
            break;
    }
    recordLine(line + " @" + std::to_string(at) + "\n");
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

void recordHeader(const std::vector<std::string>& dataFiles, uint32_t seed, bool continued) {
    Recorder& r = session.recorder;
    r.writing = true;
    std::string header = std::string(replayMagic) + "\nprogram " + programVersion() + "\nseed " +
                         std::to_string(seed) + "\nday " + std::to_string(clockDayStart()) + "\ncontinue " +
                         (continued ? "1" : "0") + "\n";
    for (const std::string& name : dataFiles) {
        const std::optional<std::vector<uint8_t>> bytes = readDataFile(name);
        const uint32_t crc = bytes ? crc32(bytes->data(), bytes->size()) : 0;
        header += "data " + name + " " + hex32(crc) + "\n";
    }
    // The saved games the game finds, kept whole: a replay needs no folder
    // of the player's.
    for (const char* name : replaySaveNames) {
        const std::optional<std::vector<uint8_t>> bytes = saveBytes(name);
        header +=
            std::string("save ") + name + " " +
            (bytes ? std::to_string(bytes->size()) + (bytes->empty() ? "" : " " + base64(*bytes)) : "none") +
            "\n";
    }
    recordLine(header + "input\n");
}

void recordEnd(bool stop) {
    Recorder& r = session.recorder;
    const Player& p = session.player;
    closeClockLine();
    const uint64_t ms = p.ranOut && p.file.lengthMs > 0 ? p.file.lengthMs : std::max(r.clock, gameNow());
    recordLine("end " + std::to_string(session.polls) + (stop ? " stop " : " exit ") + std::to_string(ms) +
               " " + hex64(r.stepState) + " " + hex64(screenHashNow()) + "\n");
    recordLine("sum " + hex32(r.crc) + "\n");
}

int endRecording(int code) {
    Recorder& r = session.recorder;
    if (r.writing) recordEnd(session.inBackend);
    // A recording that lost lines is told as the program ends.
    static_cast<void>(r.file.close());
    return code;
}

// --- the script of --script-out -------------------------------------------

void scriptLine(const std::string& line) {
    session.player.script.file.write(line + "\n");
}

// The moment of a line, on the recording's clock: its own when it has one,
// else as far on from the line before as the virtual clock has gone.
uint64_t scriptMoment(uint64_t recorded) {
    const ScriptOut& s = session.player.script;
    return recorded != 0 ? recorded : s.lastRecorded + (s.clock - s.lastVirtual);
}

// The wait the runner begins at its first free poll after the line before,
// so that what follows comes at `recorded`.
void scriptWaitFor(uint64_t recorded) {
    ScriptOut& s = session.player.script;
    if (!s.baseKnown) return;
    const uint64_t begins = s.lastRecorded + (s.base - s.lastVirtual);
    if (recorded > begins) scriptLine("wait " + std::to_string(recorded - begins));
}

void scriptInput(const std::string& line, uint64_t recorded) {
    ScriptOut& s = session.player.script;
    if (!s.file.isOpen()) return;
    const uint64_t at = scriptMoment(recorded);
    scriptWaitFor(at);
    scriptLine(line);
    s.delivered = true;
    s.emptyPolls = 0;
    s.baseKnown = false;
    s.lastRecorded = at;
    s.lastVirtual = s.clock;
}

// Checks act at the runner's next free poll, and the wait after them begins
// there too.
void scriptChecks(const std::string& name, uint64_t recorded, bool freePoll) {
    ScriptOut& s = session.player.script;
    if (!s.file.isOpen()) return;
    const uint64_t at = scriptMoment(recorded);
    scriptWaitFor(at);
    scriptLine("state " + name + ".json");
    scriptLine("shot " + name + ".png");
    s.baseKnown = freePoll;
    s.base = s.clock;
    s.lastRecorded = at;
    s.lastVirtual = s.clock;
}

bool scriptFreePoll = false;  // this step is one at which the runner would act

void scriptPolled(PollKind kind, bool keyBufferEmpty) {
    ScriptOut& s = session.player.script;
    s.clock += 1;
    scriptFreePoll = false;
    if (kind == PollKind::clock) return;
    if (!keyBufferEmpty) {
        s.emptyPolls = 0;
        return;
    }
    ++s.emptyPolls;
    if (s.delivered && s.emptyPolls < 2) return;
    scriptFreePoll = true;
    if (!s.baseKnown) {
        s.baseKnown = true;
        s.base = s.clock;
    }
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
void scriptMouse(uint16_t x, uint16_t y, uint16_t buttons, uint64_t recorded) {
    ScriptOut& s = session.player.script;
    if (x != s.mouseX || y != s.mouseY)
        scriptInput("move " + std::to_string(x) + " " + std::to_string(y), recorded);
    for (uint16_t bit = 1; bit <= 2; bit = static_cast<uint16_t>(bit << 1)) {
        if ((buttons & bit) == (s.buttons & bit)) continue;
        scriptInput(std::string((buttons & bit) ? "press " : "release ") + (bit == 1 ? "left" : "right"),
                    recorded);
    }
    s.mouseX = x;
    s.mouseY = y;
    s.buttons = buttons;
}

// --- replay --------------------------------------------------------------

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
    if (platformOptions().headless || platformOptions().shotsGiven) writeMark(name);
}

void showCaption(const std::string& text) {
    Viewer& v = session.player.viewer;
    if (text == v.caption) return;
    v.caption = text;
    machineCaption(text);
}

std::string clockText(uint64_t ms) {
    const uint64_t s = ms / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return text;
}

// "Kordus 1:05 / 4:15", with the pace when it is not the recorded one:
// "Kordus 1:05 / 4:15, 4x".
void updateCaption() {
    if (!windowReplay() || session.source != Source::replay) return;
    Player& p = session.player;
    Viewer& v = p.viewer;
    // Once a second, or when the pace changes.
    const uint64_t key = (p.position / 1000) << 8 | static_cast<uint64_t>(v.paused) << 7 |
                         static_cast<uint64_t>(v.toNextMark) << 6 | static_cast<uint64_t>(v.speed);
    if (key == v.captionKey && !v.caption.empty()) return;
    v.captionKey = key;
    const bool english = platformOptions().language == "en";
    const uint64_t total = p.file.lengthMs;
    std::string text = std::string(english ? "Replay " : "Kordus ") +
                       clockText(total > 0 ? std::min(p.position, total) : p.position);
    if (total > 0) text += " / " + clockText(total);
    // Plain ASCII: an X window manager may read the title in Latin-1.
    if (v.paused)
        text += english ? ", paused" : ", paus";
    else if (v.toNextMark || v.speed == 0)
        text += ", max";
    else if (v.speed != 1)
        text += ", " + std::to_string(v.speed) + "x";
    showCaption(text);
}

// The host's moment at which the recorded moment `ms` is due; 0 when now.
uint64_t hostMomentOf(uint64_t ms) {
    const Viewer& v = session.player.viewer;
    if (v.toNextMark || v.speed == 0) return 0;
    if (ms <= v.anchorRecorded) return v.anchorHost;
    return v.anchorHost + (ms - v.anchorRecorded) / static_cast<uint64_t>(v.speed);
}

void reanchor() {
    Viewer& v = session.player.viewer;
    v.anchorRecorded = session.player.position;
    v.anchorHost = machineMicros() / 1000;
}

// Host time passes with the screen shown and no step of the game's. Closing
// the window meanwhile ends the run from inside the replay's step.
void hostWait(unsigned ms) {
    const bool was = session.inBackend;
    session.inBackend = true;
    machineWait(ms);
    session.inBackend = was;
}

// From here the host's input is the game's again.
void handOver(const std::string& why) {
    Player& p = session.player;
    const uint64_t now = machineMicros() / 1000;
    p.liveOffset = static_cast<int64_t>(p.position) - static_cast<int64_t>(now);
    session.source = Source::live;
    showCaption("");
    p.viewer = Viewer{};
    logLine("replay-live " + std::to_string(session.polls));
    writeErrorLine("sirvetu: " + p.path + ": " + why);
}

// Headless, the run stops with 3; the window hands the game to the player.
void diverged(const std::string& what) {
    Player& p = session.player;
    const std::string line =
        "replay diverged at poll " + std::to_string(session.polls) + " (" + stateMonth() + "): " + what;
    if (!windowReplay()) {
        writeErrorLine("sirvetu: " + p.path + ": " + line);
        session.source = Source::live;
        throw ProgramExit{3};
    }
    handOver(line + "; play goes on");
}

// The replay has run out where the recording did: a headless run ends as a
// script's does, the window goes on with the player's own input.
void replayRanOut() {
    Player& p = session.player;
    p.ranOut = true;
    if (!windowReplay()) {
        session.source = Source::live;
        // As the recording ended: from outside, in this poll.
        session.inBackend = true;
        throw ProgramExit{0};
    }
    handOver("the replay has ended; play goes on");
}

// Paused: the game takes no step until the player goes on, runs to the next
// mark, or takes over.
void holdWhilePaused() {
    Viewer& v = session.player.viewer;
    if (!v.paused) return;
    logLine("replay-pause " + std::to_string(session.polls));
    while (v.paused && !v.takeOver) {
        updateCaption();
        hostWait(20);
    }
    if (v.takeOver) {
        handOver("taken over at poll " + std::to_string(session.polls) + "; play goes on");
        return;
    }
    logLine("replay-resume " + std::to_string(session.polls));
    reanchor();
}

// As recorded, at the viewer's pace: the game's clock and its input come no
// sooner than they did, so a window shows the session as it was played;
// headless this is the virtual clock, and costs nothing.
void waitUntil(uint64_t ms) {
    if (!machineRunning()) return;
    if (!windowReplay()) {
        const uint64_t now = machineMicros() / 1000;
        if (now < ms) machineWait(static_cast<unsigned>(std::min<uint64_t>(ms - now, 60000)));
        return;
    }
    for (;;) {
        holdWhilePaused();
        if (session.source != Source::replay) return;
        const uint64_t due = hostMomentOf(ms);
        const uint64_t now = machineMicros() / 1000;
        // The title's clock runs on while the replay waits.
        Player& p = session.player;
        const Viewer& v = p.viewer;
        if (due > now && now > v.anchorHost)
            p.position = std::max(
                p.position,
                std::min(ms, v.anchorRecorded + (now - v.anchorHost) * static_cast<uint64_t>(v.speed)));
        updateCaption();
        if (now >= due) return;
        // Short, so that the viewer's keys and the title keep up.
        hostWait(static_cast<unsigned>(std::min<uint64_t>(due - now, 50)));
    }
}

void checkMark(const ReplayMark& mark) {
    if (!mark.checked || session.player.file.format == 1) return;
    const uint64_t state = stateHash(), screen = screenHashNow();
    if (state != mark.state)
        diverged("at mark " + mark.name + " the state hash is " + hex64(state) + ", recorded " +
                 hex64(mark.state));
    else if (screen != mark.screen)
        diverged("at mark " + mark.name + " the screen hash is " + hex64(screen) + ", recorded " +
                 hex64(mark.screen));
}

void deliver(const ReplayEvent& e) {
    Player& p = session.player;
    if (e.time > p.position) p.position = e.time;
    switch (e.input) {
        case ReplayInput::key:
        case ReplayInput::extendedKey:
            if (e.input == ReplayInput::key)
                pushKeyCode(static_cast<uint8_t>(e.a));
            else
                pushExtendedKey(static_cast<uint8_t>(e.a));
            recordEvent(e.input, e.a, 0, 0, e.time != 0 ? e.time : gameNow());
            if (const std::string line = scriptKey(e); line[0] == '#')
                scriptLine(line);
            else
                scriptInput(line, e.time);
            break;
        case ReplayInput::mouse:
            setMouseState(e.a, e.b, e.c);
            recordEvent(e.input, e.a, e.b, e.c, e.time != 0 ? e.time : gameNow());
            break;
        case ReplayInput::mark: {
            const ReplayMark& mark = p.file.marks[e.a];
            replayMark(mark.name);
            scriptChecks(mark.name, e.time, scriptFreePoll);
            recordEvent(ReplayInput::mark, 0, 0, 0, e.time != 0 ? e.time : gameNow(), mark.name);
            ++session.recorder.marks;
            checkMark(mark);
            if (p.viewer.toNextMark && session.source == Source::replay) {
                p.viewer.toNextMark = false;
                p.viewer.paused = true;
            }
            break;
        }
    }
}

// Readings of the recording's that the game has not taken.
uint64_t readingsLeft() {
    const Player& p = session.player;
    uint64_t left = 0;
    for (size_t i = p.clockRun; i < p.file.clock.size(); ++i) left += p.file.clock[i].count;
    return left - (p.clockRun < p.file.clock.size() ? p.clockRunUsed : 0);
}

std::string readingsLeftText(uint64_t left) {
    return "the game took " + std::to_string(left) + " clock reading" + (left == 1 ? "" : "s") +
           " fewer than recorded";
}

void checkEnd() {
    Player& p = session.player;
    if (!p.file.endChecked) return;
    if (p.file.endedFromOutside && readingsLeft() > 0) {
        diverged(readingsLeftText(readingsLeft()));
        return;
    }
    const uint64_t state = stateHash();
    if (state != p.file.endState) {
        diverged("at the end the state hash is " + hex64(state) + ", recorded " + hex64(p.file.endState));
        return;
    }
    // The screen as the program ended: for a session stopped from outside
    // that is this poll's; one that ended itself still draws.
    if (!p.file.endedFromOutside) {
        p.endPending = true;
        return;
    }
    const uint64_t screen = screenHashNow();
    if (screen != p.file.endScreen)
        diverged("at the end the screen hash is " + hex64(screen) + ", recorded " + hex64(p.file.endScreen));
}

void replayStep() {
    Player& p = session.player;
    const std::vector<ReplayEvent>& events = p.file.events;
    if (session.polls > p.file.endPoll)
        diverged("the game went on past the recorded end at poll " + std::to_string(p.file.endPoll));
    if (p.nextMonth < p.file.months.size() && p.file.months[p.nextMonth].poll < session.polls) {
        const MonthCheck& m = p.file.months[p.nextMonth];
        diverged("no month's end came after poll " + std::to_string(m.poll) +
                 ", where the recording has that of " + monthName(m.year, m.month));
    }
    if (session.source != Source::replay) return;
    const size_t first = p.nextEvent;
    if (first < events.size() && events[first].poll == session.polls) waitUntil(events[first].time);
    if (session.source != Source::replay) return;
    while (p.nextEvent < events.size() && events[p.nextEvent].poll == session.polls) {
        deliver(events[p.nextEvent++]);
        if (session.source != Source::replay) return;
    }
    if (p.script.file.isOpen() && p.nextEvent > first) {
        for (size_t i = p.nextEvent; i-- > first;) {
            if (events[i].input == ReplayInput::mouse) {
                scriptMouse(events[i].a, events[i].b, events[i].c, events[i].time);
                break;
            }
        }
    }
    updateCaption();
    // N stops at the mark it ran to, before the next poll.
    if (windowReplay() && p.viewer.paused) holdWhilePaused();
    if (session.source != Source::replay || session.polls != p.file.endPoll) return;
    // A window shows the whole session, the quiet end too.
    if (windowReplay() && p.file.endedFromOutside) waitUntil(p.file.lengthMs);
    if (session.source != Source::replay) return;
    // The game's state as it stood at its last poll, before it took that
    // poll's input; a game that ended itself has none after.
    if (platformOptions().shotsGiven) replayMark("final");
    scriptChecks("final", 0, scriptFreePoll);
    checkEnd();
    if (session.source != Source::replay) return;
    if (p.file.endedFromOutside) replayRanOut();
}

uint64_t replayClock(uint64_t backendMs) {
    Player& p = session.player;
    const std::vector<ClockRun>& runs = p.file.clock;
    if (p.clockRun >= runs.size()) {
        diverged("the game reads the clock more often than the recording has readings");
        return static_cast<uint64_t>(static_cast<int64_t>(backendMs) + p.liveOffset);
    }
    p.clock += runs[p.clockRun].delta;
    if (++p.clockRunUsed >= runs[p.clockRun].count) {
        ++p.clockRun;
        p.clockRunUsed = 0;
    }
    if (p.clock > p.position) p.position = p.clock;
    if (windowReplay() || backendMs < p.clock) waitUntil(p.clock);
    return p.clock;
}

// The trace's word that a month's end begins.
class MonthWatch final : public TraceListener {
public:
    void monthEnd(unsigned year, unsigned month) override {
        if (recording()) {
            closeClockLine();
            recordLine(std::to_string(session.polls) + " month " + std::to_string(year) + " " +
                       std::to_string(month) + " " + hex64(stateHash()) + "\n");
        }
        Player& p = session.player;
        if (session.source != Source::replay || p.file.format == 1) return;
        const std::string here = monthName(year, month);
        if (p.nextMonth >= p.file.months.size()) {
            diverged("the month's end of " + here + " came, and the recording has none after");
            return;
        }
        const MonthCheck& m = p.file.months[p.nextMonth++];
        if (m.poll != session.polls || m.year != year || m.month != month) {
            diverged("the month's end of " + here + " came here; the recording has that of " +
                     monthName(m.year, m.month) + " after poll " + std::to_string(m.poll));
            return;
        }
        const uint64_t state = stateHash();
        if (state != m.state) diverged("state hash " + hex64(state) + ", recorded " + hex64(m.state));
    }
};

MonthWatch monthWatch;
bool watching = false;

int endReplay(int code) {
    Player& p = session.player;
    if (session.source == Source::replay && code == 0) {
        // The game ended by itself while the replay still played.
        const bool expected = !p.file.endedFromOutside && session.polls == p.file.endPoll;
        std::string why;
        if (!expected && p.nextEvent < p.file.events.size())
            why = "the game ended, before the recorded input at poll " +
                  std::to_string(p.file.events[p.nextEvent].poll);
        else if (!expected)
            why = "the game ended; the recording ends at poll " + std::to_string(p.file.endPoll);
        else if (p.endPending && readingsLeft() > 0)
            why = readingsLeftText(readingsLeft());
        else if (p.endPending && screenHashNow() != p.file.endScreen)
            why = "at the end the screen hash is " + hex64(screenHashNow()) + ", recorded " +
                  hex64(p.file.endScreen);
        if (!why.empty()) {
            writeErrorLine("sirvetu: " + p.path + ": replay diverged at poll " +
                           std::to_string(session.polls) + ": " + why);
            code = 3;
        }
    }
    static_cast<void>(p.script.file.close());
    return code;
}

void removeOwnFolder() {
    Player& p = session.player;
    if (p.saveDir.empty()) return;
    std::error_code ec;
    fs::remove_all(hostPath(p.saveDir), ec);
    p.saveDir.clear();
}

// --- the replay's own folder ---------------------------------------------

// A new folder only this user can enter, under a name nobody could have put
// there before it was made.
bool makeOwnFolder(std::string& dir, std::string& error) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
        error = "no folder for temporary files: " + ec.message();
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, "sirvetu-replay-%08x%08x", random(), random());
        const fs::path path = temp / name;
        if (!fs::create_directory(path, ec)) continue;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
        dir = hostName(path);
        return true;
    }
    error = "cannot make a folder in " + hostName(temp) + (ec ? ": " + ec.message() : std::string());
    return false;
}

// Format 1 named the saved games only by checksum: they must be found where
// the replay is told to look, then they are copied as format 2 keeps them.
bool format1Saves(Player& p, std::string& error) {
    for (ReplaySave& save : p.file.saves) {
        const bool autosave = save.name == replaySaveNames[1];
        if ((autosave && !p.file.continued) || (!autosave && save.name != replaySaveNames[0])) {
            save.present = false;
            continue;
        }
        std::optional<std::vector<uint8_t>> bytes = saveBytes(save.name.c_str());
        // As the recording's run found it: the data folder's, when the save
        // folder had none yet.
        if (!bytes && !autosave) bytes = readDataFile(save.name);
        const bool matches =
            bytes.has_value() == save.present && (!bytes || crc32(bytes->data(), bytes->size()) == save.crc);
        if (!matches) {
            error =
                p.path + ": the saved games " + save.name + " in " + saveDirectory() +
                " are not those the replay started with: give it a --save-dir that holds them, or an empty "
                "one for a new campaign";
            return false;
        }
        if (bytes) save.bytes = *bytes;
    }
    return true;
}

bool layOutSaves(Player& p, std::string& error) {
    if (!makeOwnFolder(p.saveDir, error)) return false;
    Folders own = folders();
    own.save = p.saveDir;
    own.durable = false;
    setFolders(own);
    for (const ReplaySave& save : p.file.saves) {
        if (!save.present) continue;
        FileStatus status;
        if (!createSaveFile(save.name, save.bytes, status)) {
            error = "cannot lay out the replay's saved games in " + p.saveDir + ": " + status.reason;
            return false;
        }
    }
    return true;
}

bool readRecording(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    const fs::path file = hostPath(path);
    if (!fs::is_regular_file(file, ec)) {
        error = "--replay " + path + " is not a file";
        return false;
    }
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > replayByteLimit) {
        error = path + " is " + std::to_string(size) + " bytes, more than the " +
                std::to_string(replayByteLimit >> 20) + " MB a recording may have";
        return false;
    }
    FileStatus status;
    const std::optional<std::vector<uint8_t>> bytes = readPlainFile(path, replayByteLimit, status);
    if (!bytes) {
        error = "cannot read " + path + ": " + status.reason;
        return false;
    }
    text.assign(bytes->begin(), bytes->end());
    return true;
}

// --- record = always -----------------------------------------------------

std::string dateName() {
    std::tm local{};
    if (!localTime(std::time(nullptr), local)) local = std::tm{};
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "sirvetu-%Y%m%d-%H%M%S", &local);
    return stamp;
}

bool autoRecording(const fs::directory_entry& entry) {
    const std::string name = hostName(entry.path().filename());
    std::error_code ec;
    return entry.is_regular_file(ec) && name.rfind("sirvetu-", 0) == 0 && entry.path().extension() == ".rpl";
}

// The oldest first, by when they were last written.
void pruneRecordings(const fs::path& dir, size_t keep) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (autoRecording(entry)) found.emplace_back(entry.last_write_time(ec), entry.path());
    if (found.size() <= keep) return;
    std::sort(found.begin(), found.end());
    for (size_t i = 0; i + keep < found.size(); ++i) fs::remove(found[i].second, ec);
}

}  // namespace

// --- the session's hooks -------------------------------------------------

void sessionStepBegins() {
    ++session.polls;
    session.inBackend = true;
    scriptFreePoll = false;
    // Where the recording ends is known only when it does: the state of
    // each step is kept until then.
    if (recording()) session.recorder.stepState = stateHash();
}

void sessionPolled(PollKind kind, bool keyBufferEmpty) {
    if (session.source == Source::replay && session.player.script.file.isOpen())
        scriptPolled(kind, keyBufferEmpty);
}

void sessionStepEnds() {
    session.inBackend = false;
    if (session.source == Source::replay) {
        if (windowReplay()) holdWhilePaused();
        if (session.source == Source::replay) replayStep();
    }
}

unsigned sessionDelayLength(unsigned milliseconds) {
    Player& p = session.player;
    if (session.source != Source::replay) return milliseconds;
    p.script.clock += milliseconds;
    const Viewer& v = p.viewer;
    if (!windowReplay()) return milliseconds;
    if (v.toNextMark || v.speed == 0) return 0;
    return milliseconds / static_cast<unsigned>(v.speed);
}

uint64_t sessionClock(uint64_t backendMs) {
    uint64_t ms = backendMs;
    if (session.source == Source::replay)
        ms = replayClock(backendMs);
    else if (session.source == Source::live)
        ms = static_cast<uint64_t>(
            std::max<int64_t>(0, static_cast<int64_t>(backendMs) + session.player.liveOffset));
    return recording() ? recordClock(ms) : ms;
}

bool sessionReplaying() {
    return session.source == Source::replay;
}

bool sessionTakesInput(ReplayInput input, uint16_t a, uint16_t b, uint16_t c) {
    if (session.source == Source::replay) {
        Viewer& v = session.player.viewer;
        if (input != ReplayInput::key) return false;
        const size_t count = sizeof speeds / sizeof speeds[0];
        const size_t at = static_cast<size_t>(std::find(speeds, speeds + count, v.speed) - speeds);
        if (a == ' ') {
            v.paused = !v.paused;
        } else if (a == '+' || a == '-') {
            const size_t next = a == '+' ? std::min(at + 1, count - 1) : (at == 0 ? 0 : at - 1);
            v.speed = speeds[next];
            logLine("replay-speed " + std::to_string(v.speed));
            reanchor();
        } else if (a == 'n' || a == 'N') {
            v.toNextMark = true;
            v.paused = false;
        } else if (a == 13 && v.paused) {
            v.takeOver = true;
        }
        return false;
    }
    recordEvent(input, a, b, c, gameNow());
    return true;
}

void sessionMark() {
    if (!recording() || session.source == Source::replay) return;
    const std::string name = "mark-" + std::to_string(++session.recorder.marks);
    recordEvent(ReplayInput::mark, 0, 0, 0, gameNow(), name);
    if (platformOptions().shotsGiven) writeMark(name);
}

int endSession(int code) {
    if (watching) removeTraceListener(&monthWatch);
    watching = false;
    if (session.player.loaded) code = endReplay(code);
    if (session.recorder.file.isOpen()) code = endRecording(code);
    showCaption("");
    removeOwnFolder();
    session = Session{};
    return code;
}

// --- starting ------------------------------------------------------------

bool openRecording(const std::string& path, std::string& error) {
    session.recorder.file.close();
    session.recorder = Recorder{};
    return session.recorder.file.open(path, "the recording", error);
}

bool openRecordingBeside(const std::string& saveDir, std::string& error) {
    const fs::path dir = hostPath(saveDir) / "recordings";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        error = "cannot make the folder " + hostName(dir) + " for record = always";
        return false;
    }
    pruneRecordings(dir, recordingsKept - 1);
    const std::string base = hostName(dir / dateName());
    std::string path = base + ".rpl";
    for (int n = 2; fs::exists(hostPath(path), ec) && n < 100; ++n)
        path = base + "-" + std::to_string(n) + ".rpl";
    return openRecording(path, error);
}

bool loadReplay(const std::string& path, const std::vector<std::string>& dataFiles, uint32_t& seed,
                bool& continued, std::string& saveDir, std::string& error) {
    session.player = Player{};
    Player& p = session.player;
    p.path = path;
    std::string text;
    if (!readRecording(path, text, error)) return false;
    try {
        if (!parseReplay(text, dataFiles, p.file, error)) {
            error = path + ": " + error;
            return false;
        }
    } catch (const std::bad_alloc&) {
        p.file = ReplayFile{};
        error = path + ": not enough memory to read it";
        return false;
    }
    if (p.file.program != programVersion()) {
        error = path + ": recorded by " + p.file.program + ", this is " + programVersion();
        return false;
    }
    for (const ReplayChecksum& sum : p.file.data) {
        const std::optional<std::vector<uint8_t>> bytes = readDataFile(sum.name);
        if (!bytes || crc32(bytes->data(), bytes->size()) != sum.crc) {
            error = path + ": the data file " + sum.name + " is not the one the replay was recorded with";
            return false;
        }
    }
    if (p.file.format == 1 && !format1Saves(p, error)) return false;
    if (!layOutSaves(p, error)) {
        removeOwnFolder();
        return false;
    }
    if (p.file.format == 1)
        writeErrorLine(
            "sirvetu: " + path +
            ": a recording of format 1, which carries no checks; replayed with --record NEW, it is "
            "written anew in format 2");
    p.loaded = true;
    if (!windowReplay()) p.viewer.speed = 1;
    seed = p.file.seed;
    continued = p.file.continued;
    saveDir = p.saveDir;
    return true;
}

void setReplaySpeed(int speed) {
    if (windowReplay()) session.player.viewer.speed = speed;
}

bool openScriptOut(const std::string& path, std::string& error) {
    if (!session.player.script.file.open(path, "the script", error)) return false;
    session.player.script.file.write("# " + programVersion() + ", made of the replay " + session.player.path +
                                     "\n");
    return true;
}

bool replayLoaded() {
    return session.player.loaded;
}

bool replayPlaying() {
    return session.source == Source::replay;
}

bool recordingOpen() {
    return session.recorder.file.isOpen();
}

void beginSession(const std::vector<std::string>& dataFiles, uint32_t seed, bool continued) {
    session.polls = 0;
    session.inBackend = false;
    addTraceListener(&monthWatch);
    watching = true;
    Player& p = session.player;
    if (p.loaded) {
        setClockDayStart(p.file.dayStart);
        resetKeyboard();
        setMouseState(0, 0, 0);
    }
    if (session.recorder.file.isOpen()) recordHeader(dataFiles, seed, continued);
    if (p.loaded) {
        session.source = Source::replay;
        if (windowReplay()) logLine("replay-speed " + std::to_string(p.viewer.speed));
        replayStep();
        return;
    }
    if (!recording()) return;
    // What the game will find at its first look.
    uint8_t codes[16];
    const int waiting = keyBufferCodes(codes);
    for (int i = 0; i < waiting; ++i) recordEvent(ReplayInput::key, codes[i], 0, 0, gameNow());
    recordEvent(ReplayInput::mouse, mouseX(), mouseY(), mouseButtons(), gameNow());
}
