// SPDX-License-Identifier: GPL-3.0-or-later
// A file the player names for the program to write as it runs: the run log,
// a recording, the script made of a replay. Only a regular file, or a new
// one, is opened, and never by a call that can wait: a FIFO nobody reads or
// a device is refused at once. Every write is checked, and an output that
// lost bytes says so once; the program then ends (exit 2).
#pragma once

#include <string>
#include <string_view>

#include "host/file_system.h"

class OutputFile {
public:
    // `what` names it in messages: "the log", "the recording".
    [[nodiscard]] bool open(const std::string& path, const std::string& what, std::string& error);
    bool isOpen() const { return file_.open(); }
    const std::string& path() const { return path_; }
    // Kept until flush(), or until enough has gathered.
    void write(std::string_view text);
    // What was written is in the file.
    void flush();
    // Flushes and closes; false when anything written was lost.
    bool close();
    bool lost() const { return lost_; }

private:
    void lose(const std::string& why);

    HostFile file_;
    std::string path_;
    std::string what_;
    std::string pending_;
    bool lost_ = false;
};

// The first output that lost what was written to it, as one line for the
// error stream ("sirvetu: the log /x: No space left on device"), or empty.
const std::string& lostOutput();
// A new run of the program starts with none lost.
void forgetLostOutput();
