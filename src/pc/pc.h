// The PC's video, keyboard and speaker services.
//
// These are plain functions; the file that implements them is chosen at link
// time: src/pc/pc_sdl_*.cpp for the editor (a real window), and
// tests/support/scripted_pc.cpp for the tests (keys from a script). The font
// and the default palette are the same for both and live in the library.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64,000

// UI colours: entries of the adapter's default palette.
constexpr uint8_t FrameColor = 0;
constexpr uint8_t CursorColor = 4;
constexpr uint8_t TextColor = 7;
constexpr uint8_t BarColor = 7;
constexpr uint8_t BodyColor = 8;

// Pixel colour i (0..3) is drawn as palette index ShadeBase + i.
constexpr uint8_t ShadeBase = 16;

struct ShadeEntry {
  uint8_t red = 0;  // 6-bit DAC values, 0..63
  uint8_t green = 0;
  uint8_t blue = 0;
};

// Lightest first: pixel colour 0 is the lightest shade, 3 the darkest.
constexpr ShadeEntry ShadeTable[4] = {{35, 42, 0}, {25, 35, 6}, {16, 30, 12}, {11, 22, 20}};

// --- Video ---------------------------------------------------------------

// The 64,000-byte framebuffer of palette indices, row-major, pixel (x, y) at
// y * 320 + x. It exists from program start; what is drawn into it becomes
// visible whenever the program waits: in ReadKeyByte once no key is typed
// ahead, and in WaitMs.
uint8_t* PcFramebuffer();

// Opens the display (320x200, 256 colours, default palette). Returns false
// when no display can be had; `reason` then says why (a static text).
bool SetGraphicsMode(const char** reason);

// Palette entries 16..19 receive ShadeTable entries a, b, c, d.
void LoadShades(int a, int b, int c, int d);

// Closes the display; the terminal the editor was started from is left as is.
void SetTextMode();

// The 8x8 font: 256 glyphs of 8 bytes, glyph c at bytes 8c..8c+7, byte r is
// pixel row r, bit 7 the leftmost pixel. Always available, before any mode.
const uint8_t* GetRomFont();

// --- Keyboard ------------------------------------------------------------

// Waits for a key and yields its character code, or 0 and then, on the next
// call, its BIOS scan code.
uint8_t ReadKeyByte();

// True while a byte is waiting, a pending scan code included; never waits.
bool KeyAvailable();

// The live state of either Shift key at the moment of the call.
bool ShiftHeld();

// --- Speaker -------------------------------------------------------------

void SpeakerOn(int frequencyHz);
void WaitMs(int delayMs);
void SpeakerOff();
