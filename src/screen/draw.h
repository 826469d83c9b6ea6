// Drawing into the 320x200 screen: outlines, boxes, a saved 10x10 block,
// 8x8 text, and the two one-line bars at the top and bottom.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/colors.h"

// What every drawing operation draws with. Changed only by BindDrawing,
// which start-up calls once, and so do the tests and tools that paint into a
// buffer of their own; read by all drawing.
struct DrawState {
  // The 320x200 framebuffer every drawing operation writes into.
  uint8_t* screen = nullptr;
  // The 8x8 font all text is drawn in: 256 glyphs of 8 bytes.
  const uint8_t* font = nullptr;
};
extern DrawState gDraw;

// Binds the drawing to `screen` and `font`, and returns what was bound before,
// so that a painter into a buffer of its own can put it back.
DrawState BindDrawing(uint8_t* screen, const uint8_t* font);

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
