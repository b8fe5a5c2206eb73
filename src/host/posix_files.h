// SPDX-License-Identifier: GPL-3.0-or-later
// What the two file systems of POSIX calls (Linux's and the browser's memory
// one) share beneath the file layer's operations.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/file_system.h"

namespace posix {

inline int fd(const HostFile& file) {
    return static_cast<int>(file.handle());
}

// False, with errno in words.
bool failed(std::string& why);

EntryKind kindOf(mode_t mode);

}  // namespace posix
