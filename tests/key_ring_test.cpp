// The PCs' key ring: a press goes in whole or not at all, the bytes come out
// oldest first, one at a time, also where the ring wraps past its end.
#include "pc/key_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pops every byte the ring holds.
std::vector<int> Drain(KeyRing& ring) {
  std::vector<int> out;
  while (!KeyRingEmpty(ring)) out.push_back(PopKeyByte(ring));
  return out;
}

// Fills the ring with this many one-byte presses, 1, 2, 3, ... (mod 256).
void Fill(KeyRing& ring, int count) {
  for (int i = 0; i < count; ++i) {
    const auto byte = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(PushKeyBytes(ring, &byte, 1)) << "byte " << i;
  }
}

TEST(KeyRing, GivesTheBytesOfEachPressInTheOrderTheyCame) {
  KeyRing ring;
  EXPECT_TRUE(KeyRingEmpty(ring));
  const uint8_t a[] = {'a'};
  const uint8_t up[] = {0, 72};
  const uint8_t shiftTab[] = {0, 15};
  EXPECT_TRUE(PushKeyBytes(ring, a, 1));
  EXPECT_TRUE(PushKeyBytes(ring, up, 2));
  EXPECT_FALSE(KeyRingEmpty(ring));
  EXPECT_EQ(PopKeyByte(ring), 'a');
  EXPECT_TRUE(PushKeyBytes(ring, shiftTab, 2));
  EXPECT_EQ(Drain(ring), (std::vector<int>{0, 72, 0, 15}));
}

struct FitCase {
  const char* name;
  int queued;      // bytes already in the ring
  int pressBytes;  // the press pushed then
  bool fits;
};

const FitCase kFitCases[] = {
    {"an empty ring takes a press", 0, 2, true},
    {"a press fills the last two places", 254, 2, true},
    {"one byte fills the last place", 255, 1, true},
    {"two bytes do not go into one place", 255, 2, false},
    {"a full ring takes nothing", 256, 1, false},
    {"a press as long as the ring fits an empty one", 0, 256, true},
    {"a press longer than the ring never fits", 0, 257, false},
};

// A press that does not fit leaves no byte of itself behind: what comes out
// is what was there before, and a press after it still goes in.
TEST(KeyRing, TakesAPressWholeOrDropsItWhole) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(c.name);
    KeyRing ring;
    Fill(ring, c.queued);
    std::vector<uint8_t> press(c.pressBytes, 0xEE);
    EXPECT_EQ(PushKeyBytes(ring, press.data(), c.pressBytes), c.fits);

    std::vector<int> expected;
    for (int i = 0; i < c.queued; ++i) expected.push_back((i + 1) % 256);
    if (c.fits) expected.insert(expected.end(), c.pressBytes, 0xEE);
    EXPECT_EQ(Drain(ring), expected);

    const uint8_t after[] = {0, 59};
    EXPECT_TRUE(PushKeyBytes(ring, after, 2));
    EXPECT_EQ(Drain(ring), (std::vector<int>{0, 59}));
  }
}

// With the oldest byte at place 254, a press of two bytes fills places 254
// and 255 and the next one starts again at place 0; the full ring then
// still drops a press whole.
TEST(KeyRing, WrapsPastItsEnd) {
  KeyRing ring;
  Fill(ring, 254);
  Drain(ring);
  const uint8_t f1[] = {0, 59};
  const uint8_t up[] = {0, 72};
  const uint8_t x[] = {'x'};
  EXPECT_TRUE(PushKeyBytes(ring, f1, 2));
  EXPECT_TRUE(PushKeyBytes(ring, up, 2));
  EXPECT_TRUE(PushKeyBytes(ring, x, 1));
  EXPECT_EQ(PopKeyByte(ring), 0);
  EXPECT_EQ(PopKeyByte(ring), 59);
  EXPECT_EQ(Drain(ring), (std::vector<int>{0, 72, 'x'}));

  Fill(ring, 255);
  EXPECT_FALSE(PushKeyBytes(ring, up, 2));
  EXPECT_TRUE(PushKeyBytes(ring, x, 1));
  const std::vector<int> out = Drain(ring);
  ASSERT_EQ(out.size(), 256u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[254], 255);
  EXPECT_EQ(out[255], 'x');
}

TEST(KeyRing, ClearedForgetsEveryByte) {
  KeyRing ring;
  Fill(ring, 10);
  ClearKeyRing(ring);
  EXPECT_TRUE(KeyRingEmpty(ring));
  const uint8_t esc[] = {27};
  EXPECT_TRUE(PushKeyBytes(ring, esc, 1));
  EXPECT_EQ(Drain(ring), (std::vector<int>{27}));
}

}  // namespace
