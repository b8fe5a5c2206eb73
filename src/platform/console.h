// The text screen before graphics start, and the error stream after.
#pragma once

#include <string>

void writeTextLine(const std::string& line);   // standard output
void writeErrorLine(const std::string& line);  // standard error
