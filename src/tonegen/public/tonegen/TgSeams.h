// What the tone generator calls outside its own state: the effects processor (whose
// modulation follows the tone generator's channels, and which takes the effect settings a
// program carries) and the voices (note handling, pedals, the per-key release, the voice
// ending and the per-sample rendering). Both run on the thread that executes the input ring,
// the audio thread.
#pragma once

#include <cstdint>

#include "audio/fx/FxConvParam.h"
#include "audio/fx/FxEffectGroup.h"

namespace tonegen {

class ITgEffects {
 public:
  virtual ~ITgEffects() = default;
  virtual void noteOn(int channel, int note, int velocity) = 0;
  virtual void noteOff(int channel, int note, int velocity) = 0;
  virtual void controlChange(int channel, int controller, int value) = 0;
  virtual void channelPressure(int channel, int value) = 0;
  virtual void pitchBend(int channel, int value14) = 0;
  virtual void allSoundOff(int channel) = 0;
  virtual void resetAllControllers(int channel) = 0;
  // Stages the packed setting as the slot's current setting and decodes it into the slot's
  // program: 0, or non-zero when the effect has no conversion (it then uses its defaults).
  virtual int loadVariation(int slot, const audio::SPackedFxSetting& packed) = 0;
  virtual void setEffectType(int slot, int effectNumber, int useDefaults) = 0;
  virtual void setChainLevel(int pair, int level) = 0;
  // The effects a program carries, for slots 2 and 3 and pair 1's chain level: by default
  // loaded and set at once, in that order.
  virtual void takeProgramEffects(const audio::SProgramEffects& effects) {
    for (int k = 0; k < 2; ++k) {
      const int useDefaults = loadVariation(2 + k, effects.slots[k]);
      setEffectType(2 + k, effects.slots[k].effectNumber, useDefaults);
    }
    setChainLevel(1, effects.chainLevel & 0x7F);
  }
};

class ITgVoices {
 public:
  virtual ~ITgVoices() = default;
  // All voices free, the held-key and voice-node lists empty.
  virtual void reset() = 0;
  virtual void noteOn(int channel, int key, int velocity) = 0;
  virtual void noteOff(int channel, int key) = 0;
  virtual void damper(int channel, int value) = 0;
  virtual void sostenuto(int channel, int value) = 0;
  // The note-off handling of every key 0-127 of the channel, in ascending order.
  virtual void releaseKeys(int channel) = 0;
  // Every voice of the channel, releasing or held, fades out and is freed.
  virtual void endVoices(int channel) = 0;
  // Writes samples [first, first + count) of the six buses.
  virtual void render(float* const* buses, int first, int count) = 0;
  // Voices sounding now; any thread.
  virtual int activeVoices() const { return 0; }
  // The sounding notes of the channel keep its volume, expression, pan and sends as private
  // copies; its held keys leave the note priorities.
  virtual void copyPartCCsToKeyVoices(int /*channel*/) {}
  // Starts the key on the channel at once and answers the first started voice's increment and
  // amplitude target, then frees every voice; false (nothing touched) when none started.
  virtual bool probeKey(int /*channel*/, int /*part*/, int /*key*/, int32_t* /*increment*/, int32_t* /*level*/) {
    return false;
  }
};

}  // namespace tonegen
