/*
 * Writes single lines to the standard streams, flushing stdout so each shows at once.
 */
#include "platform/console.h"

#include <cstdio>

void writeTextLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void writeErrorLine(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}
