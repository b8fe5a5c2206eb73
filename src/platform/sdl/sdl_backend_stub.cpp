// Stand-in until the SDL backend lands; delete this file with it.
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

Backend* makeSdlBackend(const PlatformOptions&, std::string& error) {
    error = "this build has no window backend; use --headless";
    return nullptr;
}
