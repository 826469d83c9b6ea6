// A set of random bytes from a seed, the same for a seed on every run.
#pragma once

#include <cstdint>
#include <random>

#include "charset/charset.h"

inline CharSet RandomSet(uint32_t seed) {
  std::mt19937 random(seed);
  CharSet set;
  for (uint8_t& b : set.bytes) {
    b = static_cast<uint8_t>(random());
  }
  return set;
}
