// The web layer's speaker: the PC speaker's tone as a square wave from Web
// Audio. The audio context is suspended after each tone: a running one keeps
// the browser's audio thread busy (about 3% of a core) while the editor only
// waits for keys.
#include "pc/web/pc_web.h"

#include <emscripten.h>

#include "pc/pc.h"

namespace web_pc {

namespace {

// The speaker is loud enough at 1/8, as on the desktop.
EM_JS(void, StartTone, (int frequencyHz), {
  const AudioContext = window.AudioContext || window.webkitAudioContext;
  if (!AudioContext) return;
  let speaker = Module["quarnelSpeaker"];
  if (!speaker) {
    const context = new AudioContext();
    const gain = context.createGain();
    gain.gain.value = 0.125;
    gain.connect(context.destination);
    speaker = Module["quarnelSpeaker"] = {context : context, gain : gain, oscillator : null};
  }
  if (speaker.oscillator) speaker.oscillator.stop();
  const oscillator = speaker.context.createOscillator();
  oscillator.type = "square";
  oscillator.frequency.value = Math.min(frequencyHz, speaker.context.sampleRate / 2);
  oscillator.connect(speaker.gain);
  oscillator.start();
  speaker.oscillator = oscillator;
  speaker.context.resume();
});

EM_JS(void, StopTone, (), {
  const speaker = Module["quarnelSpeaker"];
  if (!speaker) return;
  if (speaker.oscillator) speaker.oscillator.stop();
  speaker.oscillator = null;
  speaker.context.suspend();
});

}  // namespace

}  // namespace web_pc

using web_pc::gWeb;

// --- Speaker -------------------------------------------------------------

void SpeakerOn(int frequencyHz) {
  if (frequencyHz <= 0) {
    SpeakerOff();
    return;
  }
  web_pc::StartTone(frequencyHz);
  gWeb.toneOn = true;
}

void SpeakerOff() {
  if (!gWeb.toneOn) return;
  web_pc::StopTone();
  gWeb.toneOn = false;
}
