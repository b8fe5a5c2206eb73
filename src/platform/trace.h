// What the player saw and heard, for tests: every text drawn and every tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextEvent {
    int x, y;
    int colour;
    int size;
    int horiz;
    std::string text;
};

struct ToneEvent {
    unsigned hertz;
    unsigned milliseconds;  // virtual or host time between sound and noSound
};

const std::vector<TextEvent>& textLog();
const std::vector<ToneEvent>& toneLog();
void clearTrace();
