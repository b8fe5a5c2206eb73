// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/paths.h"

namespace {

// Holds empty folder names and durable set until setFolders replaces it.
Folders current;

}  // namespace

void setFolders(const Folders& folders) {
    current = folders;
}

const Folders& folders() {
    return current;
}
