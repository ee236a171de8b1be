/*
 * Loads stored effect settings into the slots of a CFx. Each slot's setting is first copied to its
 * staging area, then loaded and its type set; chain levels follow once both slots are done. A
 * group fills the pair it is given, while program effects go to slots 2 and 3.
 */
#include "audio/fx/FxEffectGroup.h"

#include <cstring>

#include "audio/fx/CFx.h"

namespace audio {
namespace {

constexpr int kSlotBytes = 18;     // flag, effect number, 16 packed bytes
constexpr int kChainLevelByte = 37;

void ApplySlot(CFx& fx, int slot, const uint8_t* b) {
  SEffectSlotSetting& setting = fx.variations().staging(slot);
  setting.useDefaults = (b[0] & 0x80) ? 1 : 0;
  setting.packed.effectNumber = b[1];
  std::memcpy(setting.packed.bytes, b + 2, kFxPackedBytes);
  // With the defaults flag set, the staged bytes are not loaded and the type is set with 1 instead
  // of loadVariation's result.
  if (setting.useDefaults) {
    fx.setEffectType(slot, b[1], 1);
    return;
  }
  const int r = fx.loadVariation(slot, setting);
  fx.setEffectType(slot, b[1], r);
}

}  // namespace

void applyEffectGroup(CFx& fx, int pair, const SEffectGroup& group) {
  if (pair != 0 && pair != 1) return;
  // Pair 1 fills slots 2 and 3, from group bytes 0..17 and 18..35.
  for (int k = 0; k < 2; ++k) ApplySlot(fx, 2 * pair + k, group.bytes + kSlotBytes * k);
  for (int k = 0; k < 2; ++k) fx.variations().saveEffectSlotDefault(2 * pair + k);
  fx.setChainLevel(pair, group.bytes[kChainLevelByte] & 0x7F);
  fx.setGroupChannel(pair, pair == 0 ? -1 : 0);
}

void applyProgramEffects(CFx& fx, const SProgramEffects& effects) {
  for (int k = 0; k < 2; ++k) {
    const int slot = 2 + k;
    SEffectSlotSetting& staging = fx.variations().staging(slot);
    staging.packed = effects.slots[k];
    const int useDefaults = fx.loadVariation(slot, staging);
    fx.setEffectType(slot, effects.slots[k].effectNumber, useDefaults);
  }
  fx.setChainLevel(1, effects.chainLevel & 0x7F);
}

}  // namespace audio
