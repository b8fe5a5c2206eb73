// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/settings.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/console.h"
#include "host/file_system.h"
#include "host/files.h"
#include "host/host.h"

namespace {

// A few short lines; anything much larger is not this file.
constexpr size_t settingsByteLimit = 4096;
constexpr int largestScale = 16;  // as the command line's --scale

// What the settings file is believed to hold, shared by loadSettings, which resets it, and
// rememberWindowMode, which compares against it. `held` can run ahead of the disk after a failed
// write; `current` is false then, and also when nothing was loaded.
struct SettingsFile {
    std::string path;      // empty: nothing is written
    Settings held;         // what the file holds, or will once written
    bool current = false;  // the file on disk holds `held`
    bool writeFailureTold = false;
};

SettingsFile file;

// Carriage returns go too, so a file with CR LF line ends parses the same. The second search
// cannot fail, since the first found a character to keep.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Only these exact lower-case words count; for anything else `out` keeps its value, which
// parseLine relies on.
bool parseSwitch(const std::string& value, bool& out) {
    if (value == "true") return out = true, true;
    if (value == "false") return out = false, true;
    return false;
}

// Takes 0 to 16, and leaves `out` alone otherwise: "08" gives 8, while "17", "-1" and "100" are
// refused.
bool parseScale(const std::string& value, int& out) {
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // With one or two digits and nothing else left, atoi can neither overflow nor fail.
    const int n = std::atoi(value.c_str());
    if (n > largestScale) return false;
    out = n;
    return true;
}

// The key of a key = value line; empty for a blank line or a comment.
std::string keyOf(const std::string& line) {
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') return {};
    // Without an equals sign find gives npos, and the whole trimmed text is the key.
    return trimmed(text.substr(0, text.find('=')));
}

// False when the line is no key = value at all. A key or a value that this
// version does not take leaves the settings as they were and says why in
// `unused`: a newer version may know it.
bool parseLine(const std::string& line, Settings& settings, std::string& unused, std::string& error) {
    // The first equals sign splits the line; any later one belongs to the value. A line such as "=
    // true" has an empty key and is refused like one with no sign.
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
    if (key.empty()) {
        error = "not key = value";
        return false;
    }
    const std::string value = trimmed(line.substr(equals + 1));
    if (key == "fullscreen" || key == "mute") {
        if (!parseSwitch(value, key == "mute" ? settings.mute : settings.fullScreen))
            unused = key + " is true or false, not \"" + value + "\"; not used";
    } else if (key == "scale") {
        // The two forms exclude each other: "whole" sets scale to 0, and a number such as 3 clears
        // wholeScale.
        settings.wholeScale = value == "whole";
        if (settings.wholeScale)
            settings.scale = 0;
        else if (!parseScale(value, settings.scale))
            unused = "scale is a whole number 0.." + std::to_string(largestScale) + " or whole, not \"" +
                     value + "\"; not used";
    } else if (key == "lang") {
        if (value == "et" || value == "en")
            settings.language = value;
        else
            unused = "lang is et or en, not \"" + value + "\"; not used";
    } else if (key == "record") {
        if (value == "always" || value == "never")
            settings.recordAlways = value == "always";
        else
            unused = "record is always or never, not \"" + value + "\"; not used";
    } else {
        // Not an error: the caller has already stored the raw line, so formatSettings writes it
        // back.
        unused = "unknown key \"" + key + "\", kept as it is";
    }
    return true;
}

// A link under the file's name is followed only to a settings file: key =
// value lines, one of them a key of the game's, or none at all. What else a
// link leads to is not the game's to read out or to write.
bool holdsSettings(const std::vector<uint8_t>& start) {
    // Checked before parsing, so a long file is turned down without being read as lines.
    if (start.size() > settingsByteLimit) return false;
    Settings read;
    std::vector<std::string> unused;
    std::string error;
    if (!parseSettings(std::string(start.begin(), start.end()), read, unused, error)) return false;
    bool anyKey = false;
    for (const std::string& line : read.lines) {
        const std::string key = keyOf(line);
        if (key == "fullscreen" || key == "scale" || key == "mute" || key == "lang") return true;
        anyKey = anyKey || !key.empty();
    }
    // Reached with no known key found. An empty file or one of comments alone passes; one holding
    // just "colour = red" does not.
    return !anyKey;
}

// The size given here is one past the limit, and a start of that many bytes is what holdsSettings
// refuses.
constexpr FileKind settingsFile{"settings file", holdsSettings, settingsByteLimit + 1, true};

}  // namespace

std::string settingsPath() {
    return defaultSettingsPath();
}

// Works on a fresh Settings and hands it over only at the end, so a bad line leaves `settings` and
// `unused` untouched. Keys the text lacks get the defaults, not the caller's earlier values; of a
// repeated key the last accepted value stands.
bool parseSettings(const std::string& text, Settings& settings, std::vector<std::string>& unused,
                   std::string& error) {
    Settings read;
    std::vector<std::string> notes;
    size_t start = 0;
    // Blank lines and comments are counted as well, so the number in a message matches what an
    // editor shows.
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts; a newline at the very end adds no empty line
        // after it.
        if (end == std::string::npos) end = text.size();
        // Stored untrimmed and before any check, so comments, blanks and unknown keys can be
        // written back as they were.
        read.lines.push_back(text.substr(start, end - start));
        start = end + 1;
        const std::string line = trimmed(read.lines.back());
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        std::string note;
        if (!parseLine(line, read, note, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        if (!note.empty()) notes.push_back("line " + std::to_string(number) + ": " + note);
    }
    settings = read;
    unused = notes;
    return true;
}

std::string formatSettings(const Settings& settings) {
    const std::string fullScreen =
        std::string("fullscreen = ") + (settings.fullScreen ? "true" : "false") + "\n";
    const std::string scale =
        "scale = " + (settings.wholeScale ? std::string("whole") : std::to_string(settings.scale)) + "\n";
    // No lines means no file was read, or an empty one. Only this branch writes mute, lang and
    // record from the fields; below, their own lines carry them.
    if (settings.lines.empty())
        return "# Sirvetu's window, written when Alt+Enter or a resize changes it.\n"
               "# --window, --fullscreen, --scale N, --mute and --lang win over these.\n" +
               fullScreen + scale + "mute = " + (settings.mute ? "true" : "false") + "\n" +
               (settings.language.empty() ? std::string() : "lang = " + settings.language + "\n") +
               (settings.recordAlways ? "record = always\n" : "");
    std::string text;
    bool fullScreenWritten = false, scaleWritten = false;
    for (const std::string& line : settings.lines) {
        const std::string key = keyOf(line);
        // Each repeated line is rewritten with the same value, so whichever one a later read takes
        // last, the result agrees.
        if (key == "fullscreen") {
            text += fullScreen;
            fullScreenWritten = true;
        } else if (key == "scale") {
            text += scale;
            scaleWritten = true;
        } else {
            text += line + "\n";
        }
    }
    if (!fullScreenWritten) text += fullScreen;
    if (!scaleWritten) text += scale;
    return text;
}

bool loadSettings(const std::string& path, Settings& settings) {
    // The path is kept before anything can fail. With a missing file `current` stays false, so the
    // first rememberWindowMode writes one even if the mode equals the defaults.
    file = SettingsFile{path, Settings{}, false, false};
    if (path.empty()) return false;
    FileStatus status;
    const std::optional<std::vector<uint8_t>> bytes = readPlainFile(path, settingsByteLimit, status);
    std::string error;
    if (!bytes) {
        // A missing file is the ordinary first run and passes without a message.
        if (status.fault != FileFault::missing)
            writeErrorLine("sirvetu: settings " + path + ": " + status.reason + "; not used");
        return false;
    }
    // The bytes already read are judged, and nothing is parsed into the settings before this
    // check.
    if (isLink(path) && !holdsSettings(*bytes)) {
        writeErrorLine("sirvetu: settings " + path +
                       ": is a link to a file that is no settings file; not used");
        return false;
    }
    Settings read;
    std::vector<std::string> unused;
    if (!parseSettings(std::string(bytes->begin(), bytes->end()), read, unused, error)) {
        writeErrorLine("sirvetu: settings " + path + ": " + error + "; not used");
        return false;
    }
    for (const std::string& note : unused) writeErrorLine("sirvetu: settings " + path + ": " + note);
    // Keeps the file's own values and lines, so later changes by the caller to `settings` do not
    // reach the file.
    file.held = read;
    file.current = true;
    settings = read;
    return true;
}

// Starts from what the file holds and changes only the mode and scale, so a mute or language set
// for one run is not written. Needs loadSettings first: until it has set a path, nothing happens.
void rememberWindowMode(bool fullScreen, int scale) {
    if (file.path.empty()) return;
    Settings next = file.held;
    next.fullScreen = fullScreen;
    // Whole steps stay the player's choice; the window is then the largest.
    next.scale = next.wholeScale ? 0 : std::min(std::max(scale, 0), largestScale);
    // Equal values skip the write only while the disk is known to match. After a failed write the
    // next call tries again, even with the same mode.
    if (file.current && next.fullScreen == file.held.fullScreen && next.scale == file.held.scale) return;
    // Updated before the write, so that a retry starts from the newest mode.
    file.held = next;
    const std::string text = formatSettings(next);
    FileStatus status;
    file.current =
        writePlainFile(file.path, std::vector<uint8_t>(text.begin(), text.end()), status, settingsFile);
    // Told once per loadSettings; a resize can call this many times while the disk stays
    // unwritable.
    if (!file.current && !file.writeFailureTold) {
        writeErrorLine("sirvetu: settings not written to " + file.path + ": " + status.reason);
        file.writeFailureTold = true;
    }
}
