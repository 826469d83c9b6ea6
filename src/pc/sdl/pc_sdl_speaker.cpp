// The SDL layer's speaker: the PC speaker's tone as a square wave on SDL's
// sound device, open only while a tone may sound.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <algorithm>

#include "pc/pc.h"

namespace sdl_pc {

namespace {

constexpr int kAudioRateHz = 44100;
constexpr Uint16 kAudioBufferSamples = 512;   // ~12 ms: short enough for beeps
constexpr Sint16 kToneAmplitude = 32767 / 8;  // the speaker is loud enough at 1/8

// Runs on SDL's audio thread, with the device lock held.
void FillTone(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<Sint16*>(stream);
  const int count = len / static_cast<int>(sizeof(Sint16));
  // The phase runs over two sample rates per period; comparing it with one
  // gives the two halves of the square wave without drift.
  const int step = 2 * gSdl.tone.toneHz;
  for (int i = 0; i < count; ++i) {
    out[i] =
        gSdl.tone.tonePhase < kAudioRateHz ? kToneAmplitude : static_cast<Sint16>(-kToneAmplitude);
    gSdl.tone.tonePhase += step;
    if (gSdl.tone.tonePhase >= 2 * kAudioRateHz) gSdl.tone.tonePhase -= 2 * kAudioRateHz;
  }
}

// The device is opened for a tone and closed again once the editor waits for
// a key: an open device keeps SDL's audio thread waking many times a second,
// which an idle editor should not cost. No sound device is no reason to
// refuse the editor: the tone is then silent, and the open is not tried again
// (it would only repeat the sound system's complaints).
bool OpenSpeaker() {
  if (gSdl.tone.audio != 0) return true;
  if (gSdl.tone.noSpeaker || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    gSdl.tone.noSpeaker = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kAudioBufferSamples;
  want.callback = FillTone;
  // No changes allowed: SDL converts to what the device takes, and the wave
  // is computed for exactly this rate and format.
  gSdl.tone.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (gSdl.tone.audio == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gSdl.tone.noSpeaker = true;
    return false;
  }
  return true;
}

}  // namespace

void CloseSpeaker() {
  if (gSdl.tone.audio == 0) return;
  SDL_CloseAudioDevice(gSdl.tone.audio);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gSdl.tone.audio = 0;
  gSdl.tone.toneHz = 0;
  gSdl.tone.tonePhase = 0;
}

}  // namespace sdl_pc

using sdl_pc::gSdl;
using sdl_pc::kAudioRateHz;
using sdl_pc::OpenSpeaker;

// --- Speaker -------------------------------------------------------------

void SpeakerOn(int frequencyHz) {
  if (frequencyHz <= 0) {
    SpeakerOff();
    return;
  }
  if (!OpenSpeaker()) return;
  SDL_LockAudioDevice(gSdl.tone.audio);
  // Above half the sample rate a square wave is only noise.
  gSdl.tone.toneHz = std::min(frequencyHz, kAudioRateHz / 2);
  SDL_UnlockAudioDevice(gSdl.tone.audio);
  SDL_PauseAudioDevice(gSdl.tone.audio, 0);
}

void SpeakerOff() {
  if (gSdl.tone.audio == 0) return;
  SDL_PauseAudioDevice(gSdl.tone.audio, 1);
  SDL_LockAudioDevice(gSdl.tone.audio);
  gSdl.tone.toneHz = 0;
  gSdl.tone.tonePhase = 0;
  SDL_UnlockAudioDevice(gSdl.tone.audio);
}
