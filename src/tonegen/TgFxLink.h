// The effects processor behind the tone generator's effects seam.
#pragma once

#include "audio/fx/CFx.h"
#include "tonegen/TgSeams.h"

namespace tonegen {

// Channel messages go through unchanged and in call order, with no queue or state of its own; only
// loadVariation does more than forward.
class CTgFxLink final : public ITgEffects {
 public:
  explicit CTgFxLink(audio::CFx& fx) : m_fx(fx) {}

  void noteOn(int channel, int note, int velocity) override { m_fx.noteOn(channel, note, velocity); }
  void noteOff(int channel, int note, int velocity) override { m_fx.noteOff(channel, note, velocity); }
  void controlChange(int channel, int controller, int value) override {
    m_fx.controlChange(channel, controller, value);
  }
  void channelPressure(int channel, int value) override { m_fx.channelPressure(channel, value); }
  void pitchBend(int channel, int value14) override { m_fx.pitchBend(channel, value14); }
  void allSoundOff(int channel) override { m_fx.allSoundOff(channel); }
  void resetAllControllers(int channel) override { m_fx.resetAllControllers(channel); }
  // Into the slot's staging record, which the processor then decodes.
  int loadVariation(int slot, const audio::SPackedFxSetting& packed) override {
    // Bound by reference, so the assignment below changes the processor's own record for this slot
    // and not a copy. The packed setting has to be in place before loadVariation is called with
    // that record.
    audio::SEffectSlotSetting& staging = m_fx.variations().staging(slot);
    staging.packed = packed;
    return m_fx.loadVariation(slot, staging);
  }
  void setEffectType(int slot, int effectNumber, int useDefaults) override {
    m_fx.setEffectType(slot, effectNumber, useDefaults);
  }
  void setChainLevel(int pair, int level) override { m_fx.setChainLevel(pair, level); }

 private:
  // Borrowed, not owned: the processor must outlive this link.
  audio::CFx& m_fx;
};

}  // namespace tonegen
