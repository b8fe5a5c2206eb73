// SPDX-License-Identifier: GPL-3.0-or-later
// The script runner. It sits in the session, between the game and the
// headless backend: each poll of the keyboard or the mouse may hand over the
// next input, and the checks act at that same moment.
#include "program/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>

#include "host/console.h"
#include "pc/cp437.h"
#include "pc/graphics.h"
#include "pc/machine.h"
#include "pc/screen.h"
#include "pc/trace.h"
#include "program/run_log.h"
#include "program/script_keys.h"
#include "program/shots.h"
#include "program/testing.h"
#include "ui/status.h"

namespace {

enum class Command {
    key,
    extendedKey,
    text,
    move,
    press,
    release,
    wait,
    shot,
    state,
    expectPixel,
    expectText,
    expectState,
    inMessage,
    screenshotKey
};

// One script line's worth of input. A repeated key and a typed text are handed
// over one key at a time as the game asks, so a long script costs no more
// memory than its lines.
struct ScriptEvent {
    Command command;
    int line;
    int a = 0, b = 0, c = 0;  // key code, or x, y, colour, or button bits, or milliseconds;
                              // text: b counts the characters typed
    std::string name;         // file of shot and state, characters of text, field of expect-state
    std::string value;        // expect-text: the text in code page 437; expect-state: the value
    int repeat = 1;           // key: presses still to come
};

bool isInput(Command c) {
    return c == Command::key || c == Command::extendedKey || c == Command::text || c == Command::move ||
           c == Command::press || c == Command::release || c == Command::screenshotKey;
}

// The script names files inside the shots folder, never a path: a script
// handed over from elsewhere must not write where it likes.
bool plainFileName(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A string of the dump, from its opening quote; `at` ends past the closing one.
std::string jsonString(const std::string& json, size_t& at) {
    std::string out;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        if (json[at] == '\\' && at + 1 < json.size()) ++at;
        out += json[at];
    }
    ++at;
    return out;
}

// The value of a top-level field of a JSON object as it is written there
// (a number's digits, an array with its brackets), or nothing.
std::optional<std::string> topLevelField(const std::string& json, const std::string& field) {
    size_t at = json.find('{');
    if (at == std::string::npos) return std::nullopt;
    ++at;
    while (at < json.size()) {
        while (at < json.size() && json[at] != '"' && json[at] != '}') ++at;
        if (at >= json.size() || json[at] == '}') return std::nullopt;
        const std::string key = jsonString(json, at);
        at = json.find(':', at);
        if (at == std::string::npos) return std::nullopt;
        const size_t from = json.find_first_not_of(" \t\r\n", at + 1);
        if (from == std::string::npos) return std::nullopt;
        int depth = 0;
        size_t end = from;
        for (; end < json.size(); ++end) {
            const char c = json[end];
            if (c == '"') {
                jsonString(json, end);
                --end;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            } else if ((c == ',' || c == '}') && depth == 0) {
                break;
            }
        }
        if (key == field) {
            size_t last = std::min(end, json.size());
            while (last > from && std::isspace(static_cast<unsigned char>(json[last - 1]))) --last;
            return json.substr(from, last - from);
        }
        at = end + (end < json.size() && json[end] == ',' ? 1 : 0);
        if (end < json.size() && json[end] == '}') return std::nullopt;
    }
    return std::nullopt;
}

// Virtual microseconds that in-message waits for its message.
constexpr uint64_t messageTimeout = uint64_t{10} * 60 * 1000000;

// A whole word of digits: "1e3" or "5x" is not a number with something after it.
bool number(std::istringstream& words, int& value, int low, int high) {
    std::string word;
    if (!(words >> word)) return false;
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    long v = 0;
    const auto [end, failure] = std::from_chars(first, last, v);
    if (failure != std::errc{} || end != last || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

bool button(std::istringstream& words, int& bits) {
    std::string which;
    words >> which;
    if (which == "left")
        bits = 1;
    else if (which == "right")
        bits = 2;
    else
        return false;
    return true;
}

bool keyCode(const std::string& word, Command& command, int& code) {
    if (const ScriptKey* key = scriptKeyNamed(word)) {
        command = key->hostOnly   ? Command::screenshotKey
                  : key->extended ? Command::extendedKey
                                  : Command::key;
        code = key->hostOnly ? 0 : key->code;
        return true;
    }
    if (word.size() == 1) {
        command = Command::key;
        code = static_cast<unsigned char>(word[0]);
        return true;
    }
    return false;
}

bool parseLine(const std::string& lineText, int lineNumber, std::deque<ScriptEvent>& out, std::string& why) {
    std::string text = lineText;
    const bool restIsText = text.rfind("text ", 0) == 0 || text.rfind("expect-text ", 0) == 0;
    if (auto hash = text.find('#'); hash != std::string::npos && !restIsText) text.erase(hash);
    std::istringstream words(text);
    std::string verb;
    if (!(words >> verb)) return true;
    auto extra = [&]() {
        std::string more;
        return static_cast<bool>(words >> more);
    };
    ScriptEvent e{Command::key, lineNumber, 0, 0, 0, {}, {}};
    if (verb == "key") {
        std::string name;
        int count = 1;
        if (!(words >> name) || !keyCode(name, e.command, e.a)) {
            why = "unknown key";
            return false;
        }
        if (!(words >> std::ws).eof() && (!number(words, count, 1, 10000) || extra())) {
            why = "bad repeat count";
            return false;
        }
        e.repeat = count;
        out.push_back(e);
    } else if (verb == "text") {
        // Everything after the word and the one blank that follows it.
        const size_t from = lineText.find("text") + 5;
        if (from < lineText.size()) {
            e.command = Command::text;
            e.name = lineText.substr(from);
            out.push_back(e);
        }
    } else if (verb == "move" || verb == "click") {
        if (!number(words, e.a, 0, screenWidth - 1) || !number(words, e.b, 0, screenHeight - 1) || extra()) {
            why = "expected X Y on the screen";
            return false;
        }
        e.command = Command::move;
        out.push_back(e);
        if (verb == "click") {
            e.command = Command::press;
            e.c = 1;
            out.push_back(e);
            e.command = Command::release;
            out.push_back(e);
        }
    } else if (verb == "press" || verb == "release") {
        if (!button(words, e.c) || extra()) {
            why = "expected left or right";
            return false;
        }
        e.command = verb == "press" ? Command::press : Command::release;
        out.push_back(e);
    } else if (verb == "wait") {
        if (!number(words, e.a, 0, 100000000) || extra()) {
            why = "expected milliseconds";
            return false;
        }
        e.command = Command::wait;
        out.push_back(e);
    } else if (verb == "shot" || verb == "state") {
        if (!(words >> e.name) || extra()) {
            why = "expected a file name";
            return false;
        }
        if (!plainFileName(e.name)) {
            why = "'" + e.name + "' is not a file name in the shots folder";
            return false;
        }
        e.command = verb == "shot" ? Command::shot : Command::state;
        out.push_back(e);
    } else if (verb == "expect-pixel") {
        if (!number(words, e.a, 0, screenWidth - 1) || !number(words, e.b, 0, screenHeight - 1) ||
            !number(words, e.c, 0, 15) || extra()) {
            why = "expected X Y COLOUR";
            return false;
        }
        e.command = Command::expectPixel;
        out.push_back(e);
    } else if (verb == "expect-text") {
        // The rest of the line after one blank, exactly, as the game stores it.
        const size_t from = lineText.find("expect-text") + 12;
        if (from > lineText.size()) {
            why = "expected the text of a message";
            return false;
        }
        e.command = Command::expectText;
        e.name = lineText.substr(from);
        e.value = cp437(e.name);
        out.push_back(e);
    } else if (verb == "in-message") {
        if (extra()) {
            why = "in-message takes nothing after it";
            return false;
        }
        e.command = Command::inMessage;
        out.push_back(e);
    } else if (verb == "expect-state") {
        if (!(words >> e.name >> e.value) || extra()) {
            why = "expected FIELD VALUE";
            return false;
        }
        e.command = Command::expectState;
        out.push_back(e);
    } else {
        why = "unknown command '" + verb + "'";
        return false;
    }
    return true;
}

class Runner final : public TraceListener {
public:
    void reset(const std::string& shotsDir) {
        events_.clear();
        scriptName_ = "script";
        shotsDir_ = shotsDir;
        delivered_ = false;
        emptyPolls_ = 0;
        waitUntil_ = 0;
        f12Shots_ = 0;
        lastMessage_.clear();
        messageSeen_ = false;
        messageDeadline_ = 0;
        refill_ = nullptr;
    }

    // A message holds the game in a pause that reads no input, so the lines
    // after in-message are carried out there, while the message stands.
    void message(const std::string& text) override {
        lastMessage_ = text;
        messageSeen_ = true;
        if (events_.empty() || events_.front().command != Command::inMessage) return;
        events_.pop_front();
        messageDeadline_ = 0;
        actOnChecks();
    }

    int finish(int code) const {
        if (code != 0 || unfinishedLine() == 0) return code;
        writeErrorLine(scriptName_ + ":" + std::to_string(unfinishedLine()) +
                       ": the program ended before this line");
        return 4;
    }

    void polled(PollKind kind, bool keyBufferEmpty) {
        if (kind == PollKind::clock) return;
        if (!keyBufferEmpty) {
            emptyPolls_ = 0;
            return;
        }
        // The next event waits until the game has looked at the previous one
        // and come back for more: two polls with nothing in the key buffer.
        // A press and its release are so seen by separate polls, and a key
        // read in the middle of a pass is acted on before the script goes on.
        ++emptyPolls_;
        if (delivered_ && emptyPolls_ < 2) return;
        const uint64_t now = machineMicros();
        if (now < waitUntil_) return;
        for (;;) {
            actOnChecks();
            if (!events_.empty()) {
                const ScriptEvent& e = events_.front();
                if (e.command == Command::inMessage) {
                    awaitMessage(e);
                    return;
                }
                if (e.command == Command::wait) {
                    waitUntil_ = now + uint64_t(e.a) * 1000;
                    events_.pop_front();
                    return;
                }
                deliver(takeInput());
                emptyPolls_ = 0;
                delivered_ = true;
                return;
            }
            if (!refill_) break;
            std::string error;
            const std::string more = refill_();
            if (more.empty()) break;
            if (!queue(more, "refill", error)) throw ProgramExit{2};
        }
        // The script has run out and the game waits for input: as if the
        // window were closed.
        throw ProgramExit{0};
    }

    void setRefill(std::function<std::string()> refill) { refill_ = std::move(refill); }

    bool queue(const std::string& text, const std::string& name, std::string& error) {
        std::deque<ScriptEvent> parsed;
        std::istringstream in(text);
        std::string lineText;
        int lineNumber = 0;
        while (std::getline(in, lineText)) {
            ++lineNumber;
            if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
            std::string why;
            if (!parseLine(lineText, lineNumber, parsed, why)) {
                error = name + ":" + std::to_string(lineNumber) + ": " + why;
                return false;
            }
        }
        for (auto& e : parsed) events_.push_back(e);
        scriptName_ = name;
        return true;
    }

    int unfinishedLine() const { return events_.empty() ? 0 : events_.front().line; }

private:
    // Carries out the lines at the front that give no input and take no time.
    void actOnChecks() {
        while (!events_.empty() && !isInput(events_.front().command) &&
               events_.front().command != Command::wait && events_.front().command != Command::inMessage) {
            const ScriptEvent done = events_.front();
            events_.pop_front();
            act(done);
        }
    }

    // The next single input of the first line; the line is done with its last.
    // Only the numbers go with it: the rest of a text line stays where it is.
    ScriptEvent takeInput() {
        ScriptEvent& e = events_.front();
        ScriptEvent one{e.command, e.line, e.a, e.b, e.c, {}, {}};
        bool last = true;
        if (e.command == Command::text) {
            one.command = Command::key;
            one.a = static_cast<unsigned char>(e.name[static_cast<size_t>(e.b)]);
            last = static_cast<size_t>(++e.b) >= e.name.size();
        } else if (e.command == Command::key || e.command == Command::extendedKey ||
                   e.command == Command::screenshotKey) {
            last = --e.repeat <= 0;
        }
        if (last) events_.pop_front();
        return one;
    }

    std::string shotPath(const std::string& name) const {
        return shotsDir_.empty() ? name : shotsDir_ + "/" + name;
    }

    void deliver(const ScriptEvent& e) {
        switch (e.command) {
            case Command::key:
                machineInput().key(static_cast<uint8_t>(e.a));
                break;
            case Command::extendedKey:
                machineInput().extendedKey(static_cast<uint8_t>(e.a));
                break;
            case Command::move:
                mouseX_ = static_cast<uint16_t>(e.a);
                mouseY_ = static_cast<uint16_t>(e.b);
                machineInput().mouse(mouseX_, mouseY_, buttons_);
                break;
            case Command::press:
                buttons_ = static_cast<uint16_t>(buttons_ | e.c);
                machineInput().mouse(mouseX_, mouseY_, buttons_);
                break;
            case Command::release:
                buttons_ = static_cast<uint16_t>(buttons_ & ~e.c);
                machineInput().mouse(mouseX_, mouseY_, buttons_);
                break;
            case Command::screenshotKey:
                // As F12 in the window: a picture that could not be kept costs the run nothing.
                if (writeScreenshot(shotPath("sirvetu-" + std::to_string(++f12Shots_) + ".png")))
                    showPictureKept();
                break;
            default:
                break;
        }
    }

    // A picture or a dump that was asked for and is missing would pass for a
    // run that went well; the run ends as a failed script instead.
    [[noreturn]] void cannotWrite(const ScriptEvent& e, const std::string& path) const {
        writeErrorLine(scriptName_ + ":" + std::to_string(e.line) + ": cannot write " + path);
        throw ProgramExit{2};
    }

    // Input waits for the message; the game runs on meanwhile (a field
    // battle on its own clock), but a menu would wait for ever.
    void awaitMessage(const ScriptEvent& e) {
        if (messageDeadline_ == 0) messageDeadline_ = machineMicros() + messageTimeout;
        if (machineMicros() >= messageDeadline_)
            failCheck(e, "in-message: no message came within " + std::to_string(messageTimeout / 60000000) +
                             " minutes");
    }

    [[noreturn]] void failCheck(const ScriptEvent& e, const std::string& what) const {
        writeErrorLine(scriptName_ + ":" + std::to_string(e.line) + ": " + what);
        throw ProgramExit{3};
    }

    void act(const ScriptEvent& e) {
        if (e.command == Command::shot) {
            const std::string path = shotPath(e.name);
            if (!writeScreenshot(path)) cannotWrite(e, path);
        } else if (e.command == Command::state) {
            const std::string path = shotPath(e.name);
            if (!writeStateDump(path)) cannotWrite(e, path);
        } else if (e.command == Command::expectPixel) {
            const int actual = framebuffer()[e.b * screenWidth + e.a];
            if (actual != e.c) {
                writeErrorLine(scriptName_ + ":" + std::to_string(e.line) + ": pixel (" +
                               std::to_string(e.a) + ", " + std::to_string(e.b) + ") is " +
                               std::to_string(actual) + ", expected " + std::to_string(e.c));
                throw ProgramExit{3};
            }
        } else if (e.command == Command::expectText) {
            if (!messageSeen_ || lastMessage_ != e.value) {
                const std::string seen =
                    messageSeen_ ? "last message was " + logQuoted(lastMessage_) : "no message was shown";
                failCheck(e, "expect-text " + logQuoted(e.value) + ": " + seen);
            }
        } else if (e.command == Command::expectState) {
            const std::optional<std::string> actual = topLevelField(reportedState(), e.name);
            if (!actual) failCheck(e, "expect-state: the state has no field '" + e.name + "'");
            if (*actual != e.value)
                failCheck(e, "expect-state " + e.name + " " + e.value + ": " + e.name + " is " + *actual);
        }
    }

    std::string shotsDir_;
    std::string scriptName_ = "script";
    std::deque<ScriptEvent> events_;
    bool delivered_ = false;
    int emptyPolls_ = 0;
    uint64_t waitUntil_ = 0;
    int f12Shots_ = 0;
    std::string lastMessage_;
    bool messageSeen_ = false;
    uint64_t messageDeadline_ = 0;
    uint16_t mouseX_ = 0, mouseY_ = 0, buttons_ = 0;
    std::function<std::string()> refill_;
};

Runner runner;
bool running = false;

}  // namespace

bool startScript(const std::string& text, const std::string& name, const std::string& shotsDir,
                 std::string& error) {
    stopScript();
    runner.reset(shotsDir);
    if (!text.empty() && !runner.queue(text, name.empty() ? "script" : name, error)) return false;
    running = true;
    addTraceListener(&runner);
    return true;
}

bool queueScript(const std::string& text, const std::string& name, std::string& error) {
    if (!running) {
        error = "no headless run is under way";
        return false;
    }
    return runner.queue(text, name, error);
}

int scriptUnfinishedLine() {
    return running ? runner.unfinishedLine() : 0;
}

void scriptPolled(PollKind kind, bool keyBufferEmpty) {
    if (running) runner.polled(kind, keyBufferEmpty);
}

int finishScript(int code) {
    return running ? runner.finish(code) : code;
}

void stopScript() {
    if (!running) return;
    removeTraceListener(&runner);
    runner.setRefill(nullptr);
    running = false;
}

void setScriptRefill(std::function<std::string()> refill) {
    if (running) runner.setRefill(std::move(refill));
}
