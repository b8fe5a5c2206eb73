// SPDX-License-Identifier: GPL-3.0-or-later
// xoshiro128**: small, fast, and the same everywhere for a given seed.
#include "pc/random.h"

#include <deque>

#include "pc/testing.h"

namespace {

struct RandomState {
    // Any start that is not all zero works here, so draws made before the first seedRandom still
    // vary.
    uint32_t words[4] = {1, 2, 3, 4};
    std::deque<uint32_t> forcedDraws;
};

RandomState state;

uint32_t rotl(uint32_t x, int k) {
    // k must stay within 1..31: at 0 the right shift would be by all 32 bits, which is undefined.
    return (x << k) | (x >> (32 - k));
}

uint32_t nextRandom() {
    uint32_t* s = state.words;
    uint32_t result = rotl(s[1] * 5, 7) * 9;
    uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}

}  // namespace

void seedRandom(uint32_t seed) {
    // splitmix32 spreads one word over the four of state
    uint32_t z = seed;
    for (uint32_t& s : state.words) {
        z += 0x9E3779B9u;
        uint32_t v = z;
        v = (v ^ (v >> 16)) * 0x85EBCA6Bu;
        v = (v ^ (v >> 13)) * 0xC2B2AE35u;
        s = v ^ (v >> 16);
    }
    // The generator only shifts, rotates, multiplies and xors its state, so from four zero words
    // it would return 0 for ever.
    if ((state.words[0] | state.words[1] | state.words[2] | state.words[3]) == 0) state.words[0] = 1;
    state.forcedDraws.clear();
}

void forceRandomDraws(std::initializer_list<uint32_t> values) {
    state.forcedDraws.insert(state.forcedDraws.end(), values.begin(), values.end());
}

size_t forcedDrawsLeft() {
    return state.forcedDraws.size();
}

uint32_t randomBelow(uint32_t n) {
    // Returns before the queue is looked at, so this call uses up no forced draw.
    if (n == 0) return 0;
    if (!state.forcedDraws.empty()) {
        const uint32_t v = state.forcedDraws.front();
        state.forcedDraws.pop_front();
        return v % n;
    }
    // Rejection keeps every value equally likely.
    uint32_t limit = static_cast<uint32_t>(-n) % n;
    for (;;) {
        uint32_t r = nextRandom();
        // With n = 10 the limit is 2^32 % 10 = 6: draws 0..5 are thrown away, and the 4294967290
        // left divide evenly by ten.
        if (r >= limit) return r % n;
    }
}
