// SPDX-License-Identifier: GPL-3.0-or-later
// Where two names cannot be swapped at once (Windows, the browser's file
// system), no spare is used: a file rewritten often is put in place as any
// other.
#include <cerrno>
#include <string>

#include "host/file_system.h"

bool openSpare(const std::string& /*path*/, const std::string& /*modeOf*/, HostFile& /*spare*/) {
    return false;
}

bool cutTo(HostFile& /*file*/, size_t /*size*/, std::string& why) {
    why = systemWords(ENOSYS);
    return false;
}

bool swapWithSpare(HostFile& spare, const std::string& /*sparePath*/, const std::string& /*target*/,
                   std::string& why) {
    spare.close();
    why = systemWords(ENOSYS);
    return false;
}
