// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/output_file.h"

namespace {

// A few lines' worth; the log and the recording flush at each event anyway.
constexpr size_t pendingLimit = 65536;

// Shared by every OutputFile, so the message outlives the file that lost its bytes.
std::string firstLost;

}  // namespace

bool OutputFile::open(const std::string& path, const std::string& what, std::string& error) {
    // Must come before the new names are stored: closing flushes the previous file, and a loss
    // there is reported with the old path_ and what_.
    close();
    path_ = path;
    what_ = what;
    lost_ = false;
    EntryKind kind = EntryKind::regular;
    std::string why;
    if (openForWriting(path, file_, kind, why)) return true;
    error = "cannot write " + what + " " + path + ": " + (kind == EntryKind::regular ? why : kindWords(kind));
    return false;
}

void OutputFile::write(std::string_view text) {
    if (!file_.open()) return;
    pending_.append(text);
    if (pending_.size() >= pendingLimit) flush();
}

void OutputFile::flush() {
    if (!file_.open() || pending_.empty()) return;
    std::string why;
    if (!writeAll(file_, reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size(), why)) lose(why);
    // Cleared after a failed write too, so the same bytes are not tried again.
    pending_.clear();
}

bool OutputFile::close() {
    // A loss closes the file early, so an already closed file still has to answer from lost_.
    if (!file_.open()) return !lost_;
    flush();
    if (!file_.close()) lose(lastSystemError());
    pending_.clear();
    return !lost_;
}

void OutputFile::lose(const std::string& why) {
    // Tested before lost_ is set: one file reports once, and a later file never replaces the first
    // message.
    if (!lost_ && firstLost.empty())
        firstLost = "sirvetu: " + what_ + " " + path_ + " was not written whole: " + why;
    lost_ = true;
    // Nothing more goes after a gap.
    file_.close();
}

const std::string& lostOutput() {
    return firstLost;
}

void forgetLostOutput() {
    firstLost.clear();
}
