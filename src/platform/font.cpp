// Placeholder: the real font reader replaces this file.
#include "platform/font.h"

bool loadFont(const std::vector<uint8_t>&, std::string&) { return true; }
bool fontLoaded() { return true; }
void strokeText(int, int, const std::string&, int, int, int) {}
int strokedTextWidth(const std::string& text, int size) { return static_cast<int>(text.size()) * 8 * size; }
