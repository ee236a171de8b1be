/*
 * Holds the instrument's settings as a block of bytes, moves them to and from a JSON file, and
 * pushes each one to the part of the program that uses it. One table ties a JSON name to a byte,
 * its sign and its range, and loading, saving and defaulting go through it. A load checks each
 * member on its own, stores it in the shared live values and applies it before the next, so the
 * table's order is also the order of side effects. A single change needs the byte stored first and
 * applied after; the pedal function is the exception, because its change rule needs the old value.
 */
#include "services/SettingsStore.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"
#include "app/Services.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/midi/MidiClockDetector.h"
#include "app/state/AppState.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/ServicePeers.h"
#include "services/UiCalls.h"

namespace {

// A path on the board: both load and save pass it through app::boardPath before they touch the
// file.
constexpr const char* kSettingFile = "/home/root/tmp/settingData2.json";
// The one root member that is read. A save builds a fresh root, so other members of an existing
// file are gone afterwards.
constexpr const char* kSettingObject = "Setting Data";
// The file holds 28 small numbers (under 1 KiB); anything far larger is not a settings file.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// One row per JSON member: its key, the index of its byte in SettingData and the inclusive range
// accepted from the file. isSigned decides how the byte is read back: 0xFF is -1 in a signed row
// and 255 in an unsigned one.
struct SMember {
  const char* name;
  int byte;
  bool isSigned;
  int min;
  int max;
};

// In the order the loader stores and applies them.
const SMember kaMembers[] = {
    {"01_Keyboard Touch Response", 4, false, 0, 129},
    {"02_PitchBend Range", 5, true, -1, 12},
    {"03_Pedal Function", 6, false, 0, 3},
    {"04_Pedal Polarity", 7, false, 0, 1},
    {"05_Master Tune", 8, true, -50, 50},
    {"06_Chord Detection", 10, false, 0, 4},
    {"08_Upper Scale Type", 11, true, -1, 10},
    {"09_Style Scale Type", 12, true, 0, 10},
    {"22_Tap AutoStart", 14, false, 0, 1},
    {"24_Local Control", 15, false, 0, 1},
    {"23_MIDI Clock", 16, false, 0, 1},
    {"26_USB LoopBack", 17, false, 0, 255},
    {"27_AutoPowerOff", 18, false, 0, 5},
    {"28_BatteryType", 19, false, 0, 1},
    {"07_Scale Note", 44, true, 0, 11},
    {"25_AudioIn Level", 21, false, 0, 127},
    {"10_C Detune", 32, true, -99, 99},
    {"11_C# Detune", 33, true, -99, 99},
    {"12_D Detune", 34, true, -99, 99},
    {"13_D# Detune", 35, true, -99, 99},
    {"14_E Detune", 36, true, -99, 99},
    {"15_F Detune", 37, true, -99, 99},
    {"16_F# Detune", 38, true, -99, 99},
    {"17_G Detune", 39, true, -99, 99},
    {"18_G# Detune", 40, true, -99, 99},
    {"19_A Detune", 41, true, -99, 99},
    {"20_A# Detune", 42, true, -99, 99},
    {"21_B Detune", 43, true, -99, 99},
};
// Also the result of loadSettingData when nothing could be taken from the file.
constexpr int kMemberCount = int(sizeof kaMembers / sizeof kaMembers[0]);
static_assert(kMemberCount == 28, "the file holds 28 members");

// Negative defaults are stored as their two's complement byte, which ByteValue turns back for a
// signed row. The letters at 0..3 and 60..63 and byte 13 have no row in the table, so they do not
// appear in the JSON file.
constexpr SettingData MakeDefaults() {
  SettingData t{};
  t.bytes[0] = 'G', t.bytes[1] = 'L', t.bytes[2] = 'O', t.bytes[3] = 'B';
  t.bytes[4] = 1;     // medium touch
  t.bytes[5] = 0xFF;  // -1: the style's bend range
  t.bytes[6] = 1;     // damper
  t.bytes[11] = 0xFF; // -1: the keyboard set's scale
  t.bytes[13] = 2;
  t.bytes[14] = 1;
  t.bytes[15] = 1;
  t.bytes[17] = 1;
  t.bytes[18] = 3;    // 30 minutes
  t.bytes[21] = 100;
  t.bytes[60] = 'G', t.bytes[61] = 'L', t.bytes[62] = 'E', t.bytes[63] = 'D';
  return t;
}

// Widens the byte by the row's sign rule: 0xCE is -50 for the master tune, where an unsigned read
// would give 206.
int ByteValue(const SettingData& rk, const SMember& rkM) {
  return rkM.isSigned ? int(int8_t(rk.bytes[rkM.byte])) : int(rk.bytes[rkM.byte]);
}

const services::SettingApplyPeers& ApplyPeers() { return services::servicePeers().settings; }

// Stores the member's value and applies it (the pedal function through its change rule).
void StoreAndApply(const SMember& rkM, int nValue) {
  // changePedalFunction stores the byte itself. Setting it here first would lose the old value,
  // and the function being left would not be reset.
  if (rkM.byte == SettingByte_PedalFunction) {
    changePedalFunction(settingDataValues.get(SettingByte_PedalFunction), nValue);
    return;
  }
  // Stored first, because applySettingValue gets only the index and reads the value back from
  // settingDataValues.
  settingDataValues.set(rkM.byte, nValue);
  applySettingValue(rkM.byte);
}

// The member's value from the file, or the default with a diagnostic.
int MemberValue(const nlohmann::json& rkSettings, const SMember& rkM, int& rnDefaulted) {
  // An unusable value is replaced by the default, not clamped: 200 for the touch response (0..129)
  // gives 1, not 129.
  const int nDefault = ByteValue(defaultSettingData, rkM);
  const auto it = rkSettings.find(rkM.name);
  const char* pszWhy = nullptr;
  double d = 0;
  if (it == rkSettings.end()) {
    pszWhy = "is missing";
  } else if (!it->is_number()) {
    pszWhy = "is not a number";
  } else {
    d = it->get<double>();
    // Cut toward zero, then test the range on the double: a huge value never meets a narrowing.
    if (!std::isfinite(d)) pszWhy = "is not a finite number";
    else if (std::trunc(d) < rkM.min || std::trunc(d) > rkM.max) pszWhy = "is out of range";
  }
  // Only a value in range gets here, so the conversion cannot overflow. For the bend range
  // (-1..12), 12.9 gives 12 and -1.5 gives -1, while 13 has been refused above.
  if (!pszWhy) return int(std::trunc(d));
  ++rnDefaulted;
  // Only a member that holds a number has a value in d worth printing.
  if (it != rkSettings.end() && it->is_number())
    std::printf("[Setting] \"%s\" %s (%g, not %d..%d); the default %d is used\n", rkM.name, pszWhy, d, rkM.min,
                rkM.max, nDefault);
  else
    std::printf("[Setting] \"%s\" %s; the default %d is used\n", rkM.name, pszWhy, nDefault);
  return nDefault;
}

// The "Setting Data" object of the file's text, or null with a diagnostic.
nlohmann::json ParseSettings(const std::string& sPath) {
  std::string sText;
  switch (readFileToString(sPath, sText, kMaxFileBytes)) {
    case ReadFile_Ok:
      break;
    case ReadFile_CannotOpen:
      std::printf("[Setting] %s cannot be read; the defaults are used\n", sPath.c_str());
      // Becomes a JSON null, which loadSettingData tells from real settings with is_object().
      return nullptr;
    case ReadFile_TooLarge:
      std::printf("[Setting] %s is larger than %u bytes; the defaults are used\n", sPath.c_str(),
                  unsigned(kMaxFileBytes));
      return nullptr;
  }
  // With exceptions switched off, bad text yields a discarded value instead of a throw.
  nlohmann::json oRoot = nlohmann::json::parse(sText, nullptr, false);
  if (oRoot.is_discarded()) {
    std::printf("[Setting] %s is not valid JSON; the defaults are used\n", sPath.c_str());
    return nullptr;
  }
  if (!oRoot.is_object()) {
    std::printf("[Setting] %s does not hold an object; the defaults are used\n", sPath.c_str());
    return nullptr;
  }
  const auto it = oRoot.find(kSettingObject);
  if (it == oRoot.end() || !it->is_object()) {
    std::printf("[Setting] %s has no \"%s\" object; the defaults are used\n", sPath.c_str(), kSettingObject);
    return nullptr;
  }
  return std::move(*it);
}

// Relaxed ordering is enough for these two: each value stands alone and announces no other data.
std::atomic<int> g_nUsbAudioInLevel{127};
std::atomic<uint8_t> g_byUsbAudioInLoopBack{1};

}  // namespace

// The fallback for a member the file cannot supply, and the content written when there is no file
// yet.
const SettingData defaultSettingData = MakeDefaults();
SettingValues settingDataValues;

// The cast keeps the low eight bits, so a bend range of -1 is 0xFF in the copy and ByteValue reads
// -1 from it again.
SettingData SettingValues::snapshot() const {
  SettingData t;
  for (int i = 0; i < kSettingDataSize; ++i) t.bytes[i] = uint8_t(get(i));
  return t;
}

// Applies nothing itself. The old pedal function is overwritten too, so changePedalFunction needs
// that value read beforehand.
void SettingValues::assign(const SettingData& rk) {
  for (int i = 0; i < kSettingDataSize; ++i) set(i, rk.bytes[i]);
}

// Ranges are checked only when the JSON is read, so a byte that came in another way is capped
// here: 9 gives 5.
int autoPowerOffIndex() {
  const int n = settingDataValues.get(SettingByte_AutoPowerOff);
  return n > 5 ? 5 : n;
}

// The JSON library sorts object keys, so the number at the front of each name, not the table's
// order, decides the order in the file.
std::string settingDataJson(const SettingData& rkData) {
  nlohmann::json oSettings = nlohmann::json::object();
  for (const SMember& rkM : kaMembers) oSettings[rkM.name] = ByteValue(rkData, rkM);
  nlohmann::json oRoot = nlohmann::json::object();
  oRoot[kSettingObject] = std::move(oSettings);
  return oRoot.dump(4) + "\n";
}

bool saveSettingData(const SettingData& rkData) {
  const bool bWritten = writeStringToFile(app::boardPath(kSettingFile), settingDataJson(rkData));
  if (!bWritten) std::printf("[Setting] the settings were not saved\n");
  // sync() reports nothing, so the result is that of the write alone.
  sync();
  return bWritten;
}

bool saveSettingData() { return saveSettingData(settingDataValues.snapshot()); }

// Returns how many members fell back to their defaults: 0 for a complete file in range, 28 when
// the file or its object is unusable. Each member is stored and applied in both cases.
int loadSettingData() {
  const std::string sPath = app::boardPath(kSettingFile);
  // A missing file is created from the defaults and then parsed like any other.
  if (!fileExists(sPath)) saveSettingData(defaultSettingData);
  const nlohmann::json oSettings = ParseSettings(sPath);
  int nDefaulted = 0;
  for (const SMember& rkM : kaMembers) {
    const int nValue = oSettings.is_object() ? MemberValue(oSettings, rkM, nDefaulted) : ByteValue(defaultSettingData, rkM);
    StoreAndApply(rkM, nValue);
  }
  // Defaults taken for bad members live in memory only; the file keeps its text until the next
  // save.
  return oSettings.is_object() ? nDefaulted : kMemberCount;
}

void applySettingValue(int n) {
  switch (n) {
    case SettingByte_TouchResponse:
      api::midi::setVelocityCurve();
      break;
    case SettingByte_BendRange:
      api::synth::setRTPartPitchBendRange();
      break;
    case SettingByte_PedalFunction:
      // The change rule needs the old value; a plain apply re-runs it for the stored one.
      changePedalFunction(settingDataValues.get(n), settingDataValues.get(n));
      break;
    case SettingByte_PedalPolarity:
      // The sound-off comes before the new polarity reaches the pedal, the order
      // changePedalFunction keeps for a new mode.
      api::midi::sendAllSoundOff();
      ApplyPeers().setPedalPolarity(settingDataValues.get(n));
      break;
    case SettingByte_MasterTune:
      api::synth::setTGMasterTune(0);
      break;
    case SettingByte_ChordDetection: {
      const int nValue = settingDataValues.get(n);
      api::chordVariation::bassInversion(nValue == 3 ? 1 : 0);
      // With a split, values above 2 move down by one: 3 gives 2 and 4 gives 3, so settings 2 and
      // 3 share a mode and differ only in the bass inversion. Without a split the mode is 2
      // whatever the setting. The split is read at the time of the call.
      api::chordVariation::chordRecognition(getSplitSetting() != 0 ? (nValue > 2 ? nValue - 1 : nValue) : 2);
      break;
    }
    case SettingByte_UpperScaleType:
    case SettingByte_ScaleNote:
      api::synth::setScaleInfoBySettingParameterChange();
      break;
    case SettingByte_StyleScaleType:
      api::synth::setScaleInfoToStyleLower();
      break;
    case SettingByte_LocalControl:
      api::midi::setLocalControl();
      break;
    case SettingByte_MidiClock:
      // Reset, new setting, then tempo source: changeSource runs once the detector has been
      // switched over.
      app::services().clockDetector->resetMidiClockDetector();
      app::midi::midiClockDetector().setMidiClockSetting(settingDataValues.get(n));
      api::globalTempo::changeSource();
      break;
    case SettingByte_AutoPowerOff:
      ApplyPeers().setAutoPowerOffTime();
      break;
    default:
      // The call takes all twelve cents at once, so a change to one note sends the whole scale.
      // During a load it is sent for each note in turn, and the last call carries the full set.
      if (n >= SettingByte_UserDetune && n < SettingByte_UserDetune + 12) {
        int8_t achCents[12];
        for (int i = 0; i < 12; ++i) achCents[i] = int8_t(settingDataValues.getSigned(SettingByte_UserDetune + i));
        api::synth::upDateTGuserScale(achCents);
      }
      // 14, 17, 19 and 21: their readers take the byte when they need it.
      break;
  }
}

// Leaves the old function, stores the new value and enters the new function, in that order. The
// tests around 3 look for a real change, so a re-run with 3 and 3 leaves the quarter-tone scale
// and its keys alone, while 1 and 1 still resets the damper.
void changePedalFunction(int oldValue, int newValue) {
  if (oldValue == 1) api::midi::rtPartDamperReset();
  if (oldValue == 2) api::midi::rtPartExpressionReset();
  settingDataValues.set(SettingByte_PedalFunction, newValue);
  if (oldValue == 3 && newValue != 3) {
    api::quarterTone::resetScale();
    api::quarterTone::setOff();
    services::uiCalls().hideScaleKeys();
  }
  if (newValue == 3 && oldValue != 3) {
    api::quarterTone::setOn();
    services::uiCalls().showScaleKeys();
  }
  api::midi::sendAllSoundOff();
  ApplyPeers().setPedalMode(newValue);
}


namespace api {
namespace usbAudio {
// The level is stored as given; no limit is applied here.
void setInLevel(int level) { g_nUsbAudioInLevel.store(level, std::memory_order_relaxed); }
int getInLevel() { return g_nUsbAudioInLevel.load(std::memory_order_relaxed); }
void setInLoopBack(bool on) { g_byUsbAudioInLoopBack.store(on ? 1 : 0, std::memory_order_relaxed); }
bool getInLoopBack() { return g_byUsbAudioInLoopBack.load(std::memory_order_relaxed) != 0; }
}  // namespace usbAudio
}  // namespace api
