// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's choice: the page is its only machine.
#include <emscripten.h>

#include "backends/backends.h"

// The page's script shows it, where it has said how.
// clang-format off
EM_JS(void, sirvetu_web_error, (const char* text), {
    const s = Module.sirvetu;
    if (s && s.showError) s.showError(UTF8ToString(text));
});
// clang-format on

std::unique_ptr<Backend> makeBackend(const BackendOptions& options, const BackendServices& services,
                                     std::string& error, int& exitCode) {
    if (options.headless) {
        error = "the browser build has no headless backend";
        exitCode = 2;
        return nullptr;
    }
    return makeWebBackend(options, services, error, exitCode);
}

void showErrorBox(const std::string& /*title*/, const std::string& text) {
    sirvetu_web_error(text.c_str());
}
