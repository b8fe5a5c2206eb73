// SPDX-License-Identifier: GPL-3.0-or-later
// The program around the PC: the options it runs with, the backend it starts
// the PC on, and the session it puts between the game and the backend.
#include "program/platform.h"

#include "host/console.h"
#include "host/output_file.h"
#include "host/paths.h"
#include "host/settings.h"
#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/trace.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "program/run_log.h"
#include "program/script.h"
#include "ui/status.h"

namespace {

// Holds the options after the settings file has been merged in. configurePaths overwrites it, so
// references from platformOptions see the new values.
PlatformOptions current;

// Marks have no InputKind: they reach the session through mark() instead.
ReplayInput replayInput(InputKind kind) {
    switch (kind) {
        case InputKind::key:
            return ReplayInput::key;
        case InputKind::extendedKey:
            return ReplayInput::extendedKey;
        case InputKind::mouse:
            break;
    }
    return ReplayInput::mouse;
}

// Recording or replaying the session, and the headless script, between the
// game and the backend.
class ProgramSession final : public MachineSession {
public:
    void stepBegins() override {
        // The player asked for that output: the run goes no further without it.
        if (!lostOutput().empty()) throw ProgramExit{2};
        // This counts the poll and may hash the state for the recording, so a run stopped above
        // leaves neither behind.
        sessionStepBegins();
    }
    // A replay hands over its own input; its polls are the session's alone.
    void polled(PollKind kind, bool keyBufferEmpty) override {
        if (sessionReplaying())
            sessionPolled(kind, keyBufferEmpty);
        else
            scriptPolled(kind, keyBufferEmpty);
    }
    unsigned delayLength(unsigned milliseconds) override { return sessionDelayLength(milliseconds); }
    void stepEnds() override { sessionStepEnds(); }
    bool replaying() const override { return sessionReplaying(); }
    uint64_t clock(uint64_t backendMs) override { return sessionClock(backendMs); }
    // False keeps the input from the game. While a replay plays that is the answer for all input,
    // and keys steer the viewer instead; otherwise the input is recorded if a recording runs, and
    // the answer is true.
    bool takesInput(InputKind kind, uint16_t a, uint16_t b, uint16_t c) override {
        return sessionTakesInput(replayInput(kind), a, b, c);
    }
    void mark() override { sessionMark(); }
    void pictureKept() override { showPictureKept(); }
};

ProgramSession session;

}  // namespace

void applySettings(const std::string& path, PlatformOptions& options) {
    // Set before the load, so a failed read also counts as done and startPlatform does not try
    // again.
    options.settingsApplied = true;
    Settings settings;
    if (!loadSettings(path, settings)) return;
    options.recordAlways = settings.recordAlways;
    if (!options.windowGiven) options.window = !settings.fullScreen;
    // One flag guards both fields, so a scale from the command line is never paired with
    // wholeScale from the file.
    if (!options.scaleGiven) {
        options.scale = settings.scale;
        options.wholeScale = settings.wholeScale;
    }
    if (!options.muteGiven) options.mute = settings.mute;
    if (!options.languageGiven && !settings.language.empty()) options.language = settings.language;
}

void configurePaths(const PlatformOptions& given) {
    current = given;
    const bool own = !given.replaySaveDir.empty();
    // The last value is `durable`: true only for a run with a window and no replay folder.
    setFolders(Folders{given.dataDir, own ? given.replaySaveDir : given.saveDir, !given.headless && !own});
}

const PlatformOptions& platformOptions() {
    return current;
}

// Clears away the previous run's machine, log and script first. endSession is not called here, so
// a replay or recording opened beforehand stays in place.
bool startPlatform(const PlatformOptions& options, std::string& error, int& exitCode) {
    stopMachine();
    closeRunLog();
    stopScript();
    forgetLostOutput();
    PlatformOptions chosen = options;
    // Tests and replays must not depend on the player's own settings.
    if (!chosen.settingsApplied) applySettings(chosen.headless ? std::string() : settingsPath(), chosen);
    configurePaths(chosen);
    // Zero marks "not set by the backend": if makeBackend fails with 1, 1 is kept, while 0 becomes
    // 2 below.
    exitCode = 0;
    if (!openRunLog(chosen.logPath, error)) {
        exitCode = 2;
        return false;
    }
    if (chosen.headless && !startScript(chosen.script, chosen.scriptName, chosen.shotsDir, error)) {
        exitCode = 2;
        return false;
    }
    // The backend gets the player's saveDir even when a replay has a save folder of its own.
    const BackendOptions shown{chosen.headless, chosen.window,  chosen.scale,
                               chosen.mute,     chosen.saveDir, chosen.wholeScale};
    std::unique_ptr<Backend> backend =
        makeBackend(shown, BackendServices{machineInput(), reportedState}, error, exitCode);
    if (!backend) {
        stopScript();
        if (exitCode == 0) exitCode = 2;
        return false;
    }
    setMachineSession(&session);
    startMachine(std::move(backend), chosen.headless);
    return true;
}

bool startPlatform(const PlatformOptions& options, std::string& error) {
    int exitCode = 0;
    return startPlatform(options, error, exitCode);
}

int stopPlatform(int programCode) {
    // Each stage takes the code of the one before. endSession judges a replay's end only when that
    // code is still 0.
    int code = finishScript(finishMachine(programCode));
    code = endSession(code);
    stopPlatform();
    // Looked at only after the recording and the run log are closed, since closing can itself show
    // that lines were lost.
    if (!lostOutput().empty()) {
        writeErrorLine(lostOutput());
        // Other codes stand: a diverged replay's 3 stays 3 even when output was lost.
        if (code == 0 || code == 4) code = 2;
    }
    forgetLostOutput();
    return code;
}

void stopPlatform() {
    // Comes before stopMachine because ending a replay or recording may still hash the machine's
    // screen. After stopPlatform(int) the session is already reset, so this second call finds
    // nothing to close.
    endSession(0);
    stopMachine();
    closeRunLog();
    stopScript();
    keepTrace(false);
}
