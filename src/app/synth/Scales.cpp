/*
 * Writes scale types, keys and offsets into the tone generator's tables, and switches the upper
 * parts to the quarter-tone scale and back. A scale comes from the user settings or the active
 * setting, and ApplyScale puts it on a run of panel parts. Quarter tone changes only the type, so
 * the key stays in place for setOff, which brings back the type setOn saved. Without a tone
 * generator the table writes are skipped, while the quarter-tone status is still kept.
 */
#include "app/synth/Scales.h"

#include <atomic>
#include <cstring>

#include "app/hub/MidiApi.h"
#include "app/presets/PresetRecords.h"
#include "app/style/StyleSelection.h"
#include "app/synth/ScaleState.h"
#include "app/synth/UserSettings.h"
#include "tonegen/ToneGenerator.h"

namespace {

using namespace app::synth;
using tonegen::CToneGenerator;

constexpr int kQuarterToneType = 11;
constexpr int kUserScaleType = 10;
// Compared with an unsigned byte; read as signed, the setting would be -1 and never match.
constexpr int kTakeSettingScale = 255;
constexpr int kQuarterTonePedal = 3;

// The program's one scale state.
ScaleState& State() {
  static ScaleState s_oState;
  return s_oState;
}

int Clamp(int n, int nLow, int nHigh) { return n < nLow ? nLow : n > nHigh ? nHigh : n; }
CToneGenerator* Tg() { return tonegen::g_pToneGenerator.load(std::memory_order_acquire); }
// The clamp keeps the array index valid whatever track number comes back.
int TgPart(int nPart) { return Clamp(api::midi::getTrackNumber(nPart), 0, tonegen::kTgParts - 1); }

void SetType(CToneGenerator& roTg, int nFirst, int nLast, int nType) {
  for (int nPart = nFirst; nPart <= nLast; ++nPart) roTg.partScale[TgPart(nPart)].type = nType;
}

// Type and key of parts first..last, and the user scale for type 10; nothing when the
// reference part already plays this type and key.
void ApplyScale(int nFirst, int nLast, int nType, int nKey, const int8_t* pkOffsets) {
  CToneGenerator* poTg = Tg();
  if (!poTg) return;
  // Clamped before the comparison because the clamped key is what gets stored: key 14 is kept as
  // 11 and matches on the next call.
  nKey = Clamp(nKey, 0, 11);
  const tonegen::STgScale& rkReference = poTg->partScale[TgPart(nFirst)];
  // The first part stands for the whole run. This return also skips userScale; upDateTGuserScale
  // writes offsets without this test.
  if (rkReference.type == nType && rkReference.key == nKey) return;
  for (int nPart = nFirst; nPart <= nLast; ++nPart) {
    tonegen::STgScale& ro = poTg->partScale[TgPart(nPart)];
    ro.type = nType;
    ro.key = nKey;
  }
  if (nType == kUserScaleType)
    for (int d = 0; d < 12; ++d) poTg->userScale[d] = pkOffsets[d];
}

void UserDetunes(int8_t (&raOffsets)[12]) {
  for (int d = 0; d < 12; ++d) raOffsets[d] = int8_t(settingSigned(Setting_UserDetune + d));
}

}  // namespace

namespace api {
namespace synth {

// With the pedal set to quarter tone, the upper parts' scale is left alone. Otherwise 255 takes
// type, key and offsets from s; another value is itself the type, with key and detunes from the
// user settings.
void setScaleInfo(const SScale& s) {
  if (settingByte(Setting_PedalFunction) == kQuarterTonePedal) return;
  const int nSetting = settingByte(Setting_UpperScaleType);
  if (nSetting == kTakeSettingScale) {
    ApplyScale(api::midi::Upper1, api::midi::Upper3, s.type, s.key, s.offsets);
    return;
  }
  int8_t aOffsets[12];
  UserDetunes(aOffsets);
  ApplyScale(api::midi::Upper1, api::midi::Upper3, nSetting, settingByte(Setting_ScaleKey), aOffsets);
}

void setScaleInfoBySettingParameterChange() {
  const SPXS* pkPxs = api::style::activePxs();
  if (!pkPxs) return;
  SScale t;
  std::memcpy(&t, pkPxs->scale, sizeof t);
  setScaleInfo(t);
}

void setScaleInfoToStyleLower() {
  int8_t aOffsets[12];
  UserDetunes(aOffsets);
  ApplyScale(api::midi::Lower, api::midi::Acc5, settingByte(Setting_StyleScaleType), settingByte(Setting_ScaleKey),
             aOffsets);
}

void upDateTGuserScale(const int8_t* offsets) {
  CToneGenerator* poTg = Tg();
  if (!poTg || !offsets) return;
  for (int d = 0; d < 12; ++d) poTg->userScale[d] = offsets[d];
}

// Counts tone-generator parts directly, not panel parts, and hands value back unchanged.
int resetScaleInfoToSmfTrack(int value) {
  if (CToneGenerator* poTg = Tg())
    for (int nPart = 0; nPart < 16; ++nPart) {
      poTg->partScale[nPart].type = 0;
      poTg->partScale[nPart].key = 0;
    }
  return value;
}

}  // namespace synth

namespace quarterTone {

void setOn() {
  if (CToneGenerator* poTg = Tg()) {
    // Must be read before SetType overwrites it. Upper1's type stands for all three upper parts,
    // and setOff gives it to each of them.
    State().savedType().store(uint8_t(int(poTg->partScale[TgPart(api::midi::Upper1)].type)), std::memory_order_relaxed);
    SetType(*poTg, api::midi::Upper1, api::midi::Upper3, kQuarterToneType);
  }
  State().status().store(1, std::memory_order_relaxed);
}

void setOff() {
  if (CToneGenerator* poTg = Tg())
    SetType(*poTg, api::midi::Upper1, api::midi::Upper3, State().savedType().load(std::memory_order_relaxed));
  State().status().store(0, std::memory_order_relaxed);
  api::midi::setQuarterTonePedalState(0);
}

int getStatus() { return State().status().load(std::memory_order_relaxed); }

void setScale(int degree, int cents) {
  // Both arguments are clamped: cents of 200 are stored as 127, the int8_t limit.
  if (CToneGenerator* poTg = Tg()) poTg->quarterToneScale[Clamp(degree, 0, 11)] = int8_t(Clamp(cents, -128, 127));
}

void resetScale() {
  if (CToneGenerator* poTg = Tg())
    for (auto& r : poTg->quarterToneScale) r = 0;
}

void setTGTrackScaleTypeBufferToQuarterTone() {
  if (CToneGenerator* poTg = Tg()) SetType(*poTg, api::midi::Upper1, api::midi::Upper3, kQuarterToneType);
}

void setResetFlag(int value) { State().resetFlag().store(uint8_t(value), std::memory_order_relaxed); }
int getResetFlag() { return State().resetFlag().load(std::memory_order_relaxed); }

}  // namespace quarterTone
}  // namespace api

int getQuarterToneScaleValue(int degree) {
  const CToneGenerator* pkoTg = Tg();
  return pkoTg ? int(pkoTg->quarterToneScale[Clamp(degree, 0, 11)]) : 0;
}

namespace app {
namespace synth {
// Clears only the kept state; the types in the tone generator stay as they are.
void resetQuarterTone() {
  State().status().store(0, std::memory_order_relaxed);
  State().savedType().store(0, std::memory_order_relaxed);
  State().resetFlag().store(0, std::memory_order_relaxed);
}
}  // namespace synth
}  // namespace app
