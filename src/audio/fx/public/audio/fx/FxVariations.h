#pragma once
// Effect variations: named, ready-made settings of one effect slot (an effect number and 16
// packed bytes), read from the effect variation file when the processor is built, chosen
// per slot, with a saved default per slot to return to. Also the slots' staging settings,
// which the variation code and the synth API fill before they load them.
//
// The list is read-only once loaded. The selections and the slots' records are changed on one
// thread at a time: while the engine pump runs, the application hands their changes to it.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/fx/FxConvParam.h"

namespace audio {

class CFx;

constexpr uint8_t kFxVariationUseDefaults = 0x80;
constexpr int kFxVariationNameBytes = 18;

struct SEffectVariation {
  char name[kFxVariationNameBytes + 1];  // the stored 18 bytes, always terminated
  uint8_t effectNumber;
  uint8_t flags;
  SPackedFxSetting packed;
};

class CFxVariations {
 public:
  static constexpr const char* kErrorName = "!!ERROR!!";
  static constexpr const char* kDefaultName = " Default ";

  explicit CFxVariations(CFx& fx);

  void pushDefaultEffectVariation();
  // Appends the whole records the file holds; reports what it could not take.
  void loadEffectVariationFile(const std::string& path);

  uint16_t getEffectVariationCount() const { return m_count; }
  const char* getEffectVariationName(int slot, int index);
  const char* selectEffectVariation(int slot, int index);
  int32_t getSelectedEffectVariation(int slot) const;
  void saveEffectSlotDefault(int slot);
  void clearSelectedEffectVariation(int slot);

  SEffectSlotSetting& staging(int slot) { return m_staging[slot & 3]; }
  const SEffectSlotSetting& savedDefault(int slot) const { return m_saved[slot & 3]; }
  const SEffectVariation& entry(int index) const { return m_entries[std::size_t(index)]; }
  std::size_t entryCount() const { return m_entries.size(); }

 private:
  CFx& m_fx;
  std::vector<SEffectVariation> m_entries;
  uint16_t m_count = 0;
  std::atomic<int32_t> m_selected[4];
  SEffectSlotSetting m_saved[4] = {};
  SEffectSlotSetting m_staging[4] = {};
};

}  // namespace audio
