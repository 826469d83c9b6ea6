// The PC's video, keyboard and speaker services.
//
// These are plain functions; the file that implements them is chosen at link
// time: the SDL layer (src/pc/sdl/) for the editor's real window, the web PC
// (src/pc/web/) for the page in the browser, on its canvas, the headless one
// (src/pc/headless/) for programs that draw only into memory, and
// tests/support/scripted_pc.cpp for the tests (keys from a script). The font
// and the shade table are the same for all of them, and each that shows a
// picture starts from the adapter's default palette (vga_palette.h).
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64,000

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

// Palette entries 16..19 receive ShadeTable entries a, b, c, d (each 0..3).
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

// Waits until a key byte is waiting or PcClockMs() reaches `deadlineMs`,
// whichever comes first, showing the frame as ReadKeyByte does. True when a
// byte is waiting (ReadKeyByte then returns at once), false when the time ran
// out. A deadline already past only looks.
bool WaitForKeyUntil(int64_t deadlineMs);

// --- Pointer -------------------------------------------------------------

// The mouse (in the page also a touch or a pen), in screen pixels of the
// 320x200 picture, mapped through the same whole-scale placement as the
// picture: a position on the bars around it, or outside the window, is off
// the picture. Pointer events come beside the key bytes, in their own queue,
// never through the keyboard buffer; the two are read in the order they
// happened (TakePointerEvent).
enum class PointerAction : uint8_t { kMove, kPress, kRelease, kWheel };
enum class PointerButton : uint8_t { kNone, kLeft, kMiddle, kRight };
constexpr int16_t kOffPicture = -1;

struct PointerEvent {
  PointerAction action = PointerAction::kMove;
  PointerButton button = PointerButton::kNone;  // a press's or a release's
  int16_t x = kOffPicture;                      // 0..319, or kOffPicture
  int16_t y = kOffPicture;                      // 0..199, or kOffPicture
  // A wheel event's whole notches, positive toward the user (down), at most
  // kMaxWheelNotches either way; the PC adds up smooth deltas and sends a
  // notch once it is whole.
  int16_t notches = 0;
};

// The most notches one wheel event carries, whatever a PC was given.
constexpr int kMaxWheelNotches = 255;

// Takes the oldest waiting pointer event, when it happened before every key
// byte now waiting; false otherwise (the key bytes come first). Never waits.
bool TakePointerEvent(PointerEvent& event);

// Throws away the pointer events that happened before the last key byte
// read: a dialog reads keys only, and what the pointer did meanwhile is not
// kept for later.
void DropPointerEventsBeforeLastKey();

// WaitForKeyUntil for a key byte or a pointer event, whichever comes first;
// the frame is shown as there. True when one is waiting.
bool WaitForInputUntil(int64_t deadlineMs);

// The pointer's image over the picture, from now on: a square of 5x5 screen
// pixels at the picture's scale, a one-pixel frame of palette entry
// `frameIndex` around 3x3 pixels of entry `fillIndex`, its hot spot the
// centre. Over the bars it is the system's arrow. PCs with no pointer, or
// whose pointer shows no image (touch), keep it for nothing.
void SetPointerImage(uint8_t frameIndex, uint8_t fillIndex);

// Whether the program is now reading typed text (the file-name box) rather
// than command keys. A PC whose keyboard may be the system's on-screen one
// (the page on a touch screen) brings it up while this holds; the others do
// nothing.
void SetTextEntry(bool open);

// --- Time ----------------------------------------------------------------

// Milliseconds on a clock that only goes forward, from an arbitrary start;
// the time of day plays no part.
int64_t PcClockMs();

// --- Speaker -------------------------------------------------------------

void SpeakerOn(int frequencyHz);
void WaitMs(int delayMs);
void SpeakerOff();

// --- Speech --------------------------------------------------------------

// One sentence for a screen reader, where the PC has one (the page's polite
// live region, which the picture on the canvas cannot be); the other PCs say
// nothing. The text is copied. The sentences given in answer to one key are
// said together.
void Announce(const char* text);

// --- The program's window and its end ---------------------------------------

// The title of the program's window (the page's, in a browser), from now on:
// also when the window opens later. The text is copied.
void SetWindowTitle(const char* title);

// What the program does when the PC can no longer go on: the connection to
// the display broke, or the terminal hung up. `what` completes the sentence
// "Quarnel ...", e.g. "lost its connection to the display: Broken pipe". The
// handler writes its one line to stderr and returns; the PC then ends the
// process with exit code 1 without showing or closing anything. With no
// handler set the PC writes "Quarnel WHAT" itself.
using PcFaultHandler = void (*)(const char* what);
void SetPcFaultHandler(PcFaultHandler handler);
