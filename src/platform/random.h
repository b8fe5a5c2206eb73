// The game's one random generator. Seeded once, so a seed replays a game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

void seedRandom(uint32_t seed);
// Uniform over 0..n-1; 0 when n is 0.
uint32_t randomBelow(uint32_t n);

// For tests that need one particular outcome: the next calls of randomBelow
// with n > 0 return these values (each taken modulo n) before the generator
// goes on. Seeding drops any that are left.
void forceRandomDraws(std::initializer_list<uint32_t> values);
size_t forcedDrawsLeft();
