// Drawing into the 320x200 screen: outlines, boxes, a saved 10x10 block,
// 8x8 text, and the two one-line bars at the top and bottom.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/colors.h"

// The framebuffer every drawing operation writes into; bound at start-up.
extern uint8_t* Screen;
// The 8x8 font all text is drawn in; bound at start-up.
extern const uint8_t* RomFont;

constexpr int kSavedBlockSize = 10;

struct SavedBlock {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t pixels[kSavedBlockSize * kSavedBlockSize] = {};
};

// None of these clip: every caller keeps its pixels inside the screen.
void DrawFrame(int x, int y, int w, int h, uint8_t colour);
void FillBox(int x, int y, int w, int h, uint8_t colour);
void SaveBlock(int x, int y, SavedBlock& block);
void RestoreBlock(const SavedBlock& block);
// Lit glyph pixels only: text has no background of its own.
void DrawText(int x, int y, std::string_view text, uint8_t colour);

constexpr int kStatusMaxChars = 40;
constexpr int kTextMaxChars = 255;

// Rows 0..7: the message centred, at most 40 characters.
void ShowStatus(std::string_view text);
// Rows 192..199: "File: " and the name.
void ShowFileName(std::string_view name);
