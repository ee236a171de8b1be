// The effects processor behind the tone generator's effects seam.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/fx/CFx.h"
#include "audio/fx/FxEffectGroup.h"
#include "tonegen/TgSeams.h"

namespace tonegen {

// Posts a change to the thread that owns the effect slots' records (the engine pump's), to be
// run there in order: never waits, false when it was not taken. The bytes are copied.
typedef bool (*TgHandBack)(void (*run)(const void* data), const void* data, size_t bytes);

class CTgFxLink final : public ITgEffects {
 public:
  // handBack: where a program's effects go from the audio thread; none: applied at once on
  // the calling thread (a processor no other thread changes).
  explicit CTgFxLink(audio::CFx& fx, TgHandBack handBack = nullptr) : m_fx(fx), m_handBack(handBack) {}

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
    audio::SEffectSlotSetting& staging = m_fx.variations().staging(slot);
    staging.packed = packed;
    return m_fx.loadVariation(slot, staging);
  }
  void setEffectType(int slot, int effectNumber, int useDefaults) override {
    m_fx.setEffectType(slot, effectNumber, useDefaults);
  }
  void setChainLevel(int pair, int level) override { m_fx.setChainLevel(pair, level); }
  // The staging records belong to the pump's side, which writes them too (effect groups,
  // variations): the program's effects are handed back there.
  void takeProgramEffects(const audio::SProgramEffects& effects) override {
    if (m_handBack == nullptr) return audio::applyProgramEffects(m_fx, effects);
    const SPosted posted{&m_fx, effects};
    if (!m_handBack(&Apply, &posted, sizeof posted)) m_lost.fetch_add(1, std::memory_order_relaxed);
  }
  // Program effects the hand-back did not take (its queue full).
  uint32_t lostProgramEffects() const { return m_lost.load(std::memory_order_relaxed); }

 private:
  struct SPosted {
    audio::CFx* fx;
    audio::SProgramEffects effects;
  };
  static void Apply(const void* data) {
    const SPosted& posted = *static_cast<const SPosted*>(data);
    audio::applyProgramEffects(*posted.fx, posted.effects);
  }

  audio::CFx& m_fx;
  TgHandBack m_handBack;
  std::atomic<uint32_t> m_lost{0};
};

}  // namespace tonegen
