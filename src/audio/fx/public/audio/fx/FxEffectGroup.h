#pragma once
// The settings of an effect-slot pair as keyboard sets, music styles and single-touch
// settings store them, and their application to a pair of the effects processor (the body
// of the synth API's effect-group calls); and the effect settings a sound program carries.
#include <cstdint>

#include "audio/fx/FxConvParam.h"

namespace audio {

class CFx;

struct SEffectGroup {
  uint8_t bytes[38];
};
static_assert(sizeof(SEffectGroup) == 38, "effect group is 38 bytes");

// Pair 0 (slots 0-1) or 1 (slots 2-3); other pairs are ignored. Both slots' settings become
// their saved defaults; the chain level follows byte 37; the group's MIDI channel becomes
// none for pair 0 and channel 0 for pair 1.
void applyEffectGroup(CFx& fx, int pair, const SEffectGroup& group);

// A program's effects for pair 1: the packed settings of slots 2 and 3 and the chain level
// byte (bits 0-6 the level).
struct SProgramEffects {
  SPackedFxSetting slots[2];
  uint8_t chainLevel;
};

// Each slot's setting becomes its staging record and is loaded; then the pair's chain level.
// On the thread that owns the slots' records (the engine pump's while it runs).
void applyProgramEffects(CFx& fx, const SProgramEffects& effects);

}  // namespace audio
