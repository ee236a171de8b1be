/*
 * Turns raw pedal readings into MIDI controllers or the quarter-tone switch, and measures the
 * pedal's travel. DataInput clamps a reading and passes it under the lock to ProcessReading, which
 * by mode either maps it through the calibrated travel or collects it as a calibration extreme. An
 * output goes out when it differs from m_nLastOutput; setting that to -1 makes the next reading
 * send again. Calibration runs EnterCalibration, NextCalibration after the low stage and again
 * after the high one, which publishes the travel, restores the saved mode and writes the JSON file
 * that Initialize loads.
 */
#include "services/PedalObject.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Utility/ByteSpinLock.h"
#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"
#include "app/hub/MidiApi.h"
#include "app/synth/Scales.h"
#include "services/ServicePeers.h"
#include "services/UiCalls.h"
#include "ui/core/LcdModel.h"

namespace {
// The calibration file under the board root; small, so a longer file is not one of ours.
constexpr size_t kCalibrationFileCap = 4096;
bool BoardFileExists(const char* pszFile) { return fileExists(app::boardPath(pszFile)); }
bool ReadBoardFile(const char* pszFile, std::string& rsText) {
  return readFileToString(app::boardPath(pszFile), rsText, kCalibrationFileCap) == ReadFile_Ok;
}
bool WriteBoardFile(const char* pszFile, const std::string& rksText) { return writeStringToFile(app::boardPath(pszFile), rksText); }

using namespace api::pedal;

// Indexed by the mapped value 0..255.
struct DamperCurve {
  uint8_t values[256];
  constexpr DamperCurve() : values() {
    // Three zones: below 42 gives 0, 42..104 climbs from 30 to 125, and anything above gives 127.
    // For v = 73 the integer sum is 30 + 31 * 154 / 100 = 77.
    for (int v = 0; v < 256; ++v) values[v] = v < 42 ? 0 : v <= 104 ? uint8_t(30 + (v - 42) * 154 / 100) : 127;
  }
};
constexpr DamperCurve kDamper;

// Indexed by mapped value × 192 / 255.
constexpr uint8_t kaExpression[193] = {
    0,   0,   0,   1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   9,   10,  10,
    11,  11,  12,  12,  13,  13,  14,  14,  15,  15,  16,  16,  17,  17,  18,  18,  19,  19,  20,  20,  21,  21,  22,
    22,  23,  23,  24,  24,  25,  25,  26,  26,  27,  27,  28,  28,  29,  29,  30,  31,  31,  32,  32,  33,  33,  34,
    34,  35,  35,  36,  36,  37,  38,  38,  39,  39,  40,  40,  41,  41,  42,  43,  43,  44,  44,  45,  45,  46,  47,
    47,  48,  48,  49,  49,  50,  51,  51,  52,  52,  53,  54,  54,  55,  55,  56,  57,  57,  58,  59,  59,  60,  60,
    61,  62,  62,  63,  64,  64,  65,  65,  66,  67,  67,  68,  69,  69,  70,  71,  71,  72,  73,  73,  74,  75,  76,
    76,  77,  78,  78,  79,  80,  81,  81,  82,  83,  84,  84,  85,  86,  87,  87,  88,  89,  90,  91,  91,  92,  93,
    94,  95,  96,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 113, 114, 115, 116,
    118, 119, 121, 123, 127, 127, 127, 127, 127};
// The index v * 192 / 255 reaches 192 at v = 255, so a table one entry shorter would be read past
// its end.
static_assert(sizeof kaExpression == 193, "193 expression steps");

// Narrowing each half to 16 bits stops the sign bits of a -1 from spilling into the other half. A
// travel of 20..200 packs to 0x00C80014.
uint32_t PackRange(int nMin, int nMax) { return uint32_t(uint16_t(int16_t(nMin))) | uint32_t(uint16_t(int16_t(nMax))) << 16; }
void UnpackRange(uint32_t u, int& rnMin, int& rnMax) {
  // Going back through int16_t restores the sign, so the start word 0xFFFFFFFF reads as -1 and -1,
  // which IsUsableRange refuses.
  rnMin = int16_t(uint16_t(u & 0xFFFF));
  rnMax = int16_t(uint16_t(u >> 16));
}
// The strict nMax > nMin keeps MapReading's divisor at 1 or more.
bool IsUsableRange(int nMin, int nMax) { return nMin >= 0 && nMax <= 255 && nMax > nMin; }

void SendController(uint8_t byController, int nValue) {
  // 0xB0 is a MIDI control change on the first channel. A data byte has seven bits, so nValue must
  // stay within 0..127, as the outputs of ProcessReading do.
  const uint8_t kaby[3] = {0xB0, byController, uint8_t(nValue)};
  services::servicePeers().links.routeKeyboardMidiInput(0, kaby, 3);
}

void ShowMeasured(int nValue) {
  char sz[12];
  std::snprintf(sz, sizeof sz, "%d", nValue);
  api::lcd::soundNumberString(sz, 0);
}

std::string CalibrationText(int nMin, int nMax) {
  nlohmann::json o;
  o["pedal"]["min"] = nMin;
  o["pedal"]["max"] = nMax;
  return o.dump();
}

// The travel of the file's text; false (with the reason) when it cannot be used.
bool ParseCalibration(const std::string& rks, int& rnMin, int& rnMax, std::string& rsWhy) {
  // With exceptions turned off, malformed text comes back as a discarded value and is reported
  // like any other unusable file.
  const nlohmann::json o = nlohmann::json::parse(rks, nullptr, false);
  if (o.is_discarded() || !o.is_object()) return rsWhy = "not a JSON object", false;
  const auto it = o.find("pedal");
  if (it == o.end() || !it->is_object()) return rsWhy = "no object \"pedal\"", false;
  int anValues[2];
  const char* const kapszNames[2] = {"min", "max"};
  for (int i = 0; i < 2; ++i) {
    const auto itValue = it->find(kapszNames[i]);
    if (itValue == it->end() || !itValue->is_number()) return rsWhy = std::string("no number \"") + kapszNames[i] + "\"", false;
    const double d = itValue->get<double>();
    // Tested before the cast, since converting an out-of-range double to int is undefined.
    // Fractions are accepted and cut off: 255.9 becomes 255, while -0.5 is refused.
    if (!std::isfinite(d) || d < 0 || d >= 256) return rsWhy = std::string("\"") + kapszNames[i] + "\" outside 0..255", false;
    anValues[i] = int(d);
  }
  // Compared after truncation, so 10.2 and 10.9 both become 10 and are refused. The caller's range
  // is written only once both values have passed.
  if (anValues[1] <= anValues[0]) return rsWhy = "\"max\" not above \"min\"", false;
  rnMin = anValues[0];
  rnMax = anValues[1];
  return true;
}

// A plain range test on the enumerators: a new mode can be set only if its value lies between
// these two.
bool IsSettableMode(int nMode) { return nMode >= OperationMode_AssOff && nMode <= OperationMode_FootSwitch; }
}  // namespace

// The mapped value 0..255, released to fully pressed. A travel that cannot divide (never
// loaded, or a stored range without width) maps over the default travel.
int CPedal::MapReading(int nRaw) const {
  int nMin, nMax;
  // Both ends come from one load, so LoadCalibration, which stores the range without the lock,
  // cannot leave a mix of old and new ends here.
  UnpackRange(m_uRange.load(std::memory_order_acquire), nMin, nMax);
  if (!IsUsableRange(nMin, nMax)) {
    nMin = pedal::kDefaultMin;
    nMax = pedal::kDefaultMax;
  }
  const int nClamped = nRaw < nMin ? nMin : nRaw > nMax ? nMax : nRaw;
  // Multiplying first keeps the precision of the integer division. With a travel of 20..200, a
  // reading of 110 gives 90 * 255 / 180 = 127; under Polarity_Minus the result is 128.
  const int v = (nClamped - nMin) * 255 / (nMax - nMin);
  return m_nPolarity.load(std::memory_order_relaxed) == Polarity_Minus ? 255 - v : v;
}

// One reading, under the lock.
void CPedal::ProcessReading(int nRaw) {
  m_nLastRaw.store(nRaw, std::memory_order_relaxed);
  const int nMode = m_nMode.load(std::memory_order_acquire);
  switch (nMode) {
    case OperationMode_Damper:
    case OperationMode_Expression:
    case OperationMode_FootSwitch: {
      const int v = MapReading(nRaw);
      // All three functions share the mapped value and differ in its last step. For v = 128,
      // Expression looks up index 128 * 192 / 255 = 96, and FootSwitch gives 127 because v has
      // reached 127.
      const int c = nMode == OperationMode_Damper ? kDamper.values[v]
                    : nMode == OperationMode_Expression ? kaExpression[v * 192 / 255]
                                                         : (v >= 127 ? 127 : 0);
      // Neighbouring readings often map to the same controller value; they are dropped here so
      // that the MIDI route sees changes only.
      if (c == m_nLastOutput) return;
      m_nLastOutput = c;
      SendController(nMode == OperationMode_Expression ? 0x0B : 0x40, c);
      return;
    }
    case OperationMode_QuarterTone: {
      const int v = MapReading(nRaw);
      // m_nLastOutput serves as the switch position here: 127 pressed, 0 released. After a -1,
      // either branch can run, so the first reading always sets the pedal state.
      if (v >= 127 && m_nLastOutput != 127) {
        m_nLastOutput = 127;
        api::midi::setQuarterTonePedalState(1);
        api::quarterTone::setResetFlag(1);
      } else if (v < 127 && m_nLastOutput != 0) {
        m_nLastOutput = 0;
        api::midi::setQuarterTonePedalState(0);
        // The press raised this flag; if it is still up at the release, the scale is reset and the
        // keys are redrawn. It is lowered afterwards in either case.
        if (api::quarterTone::getResetFlag()) {
          api::quarterTone::resetScale();
          services::uiCalls().showScaleKeys();
        }
        api::quarterTone::setResetFlag(0);
      }
      return;
    }
    case OperationMode_Calibration: {
      const int nState = m_nCalibrationState.load(std::memory_order_relaxed);
      // Extremes are collected from raw readings, before travel or polarity apply. -1 means
      // nothing measured yet and cannot be a reading, as those are 0..255. Readings 40, 35, 38
      // leave a minimum of 35, shown twice.
      if (nState == CalibrationState_CalibratingMin && (m_nWorkingMin == -1 || nRaw < m_nWorkingMin)) {
        m_nWorkingMin = nRaw;
        ShowMeasured(nRaw);
      } else if (nState == CalibrationState_CalibratingMax && (m_nWorkingMax == -1 || nRaw > m_nWorkingMax)) {
        m_nWorkingMax = nRaw;
        ShowMeasured(nRaw);
      }
      return;
    }
    default: return;  // no function, or not initialised yet
  }
}

// Ends with a published range on each path. A missing file is created with the default travel; one
// that cannot be read or parsed is left on disk untouched and the defaults are used.
void CPedal::LoadCalibration() {
  const char* pszFile = pedal::kCalibrationFile;
  if (!BoardFileExists(pszFile)) {
    if (!WriteBoardFile(pszFile, CalibrationText(pedal::kDefaultMin, pedal::kDefaultMax)))
      std::printf("[Pedal] cannot write %s\n", pszFile);
    m_uRange.store(PackRange(pedal::kDefaultMin, pedal::kDefaultMax), std::memory_order_release);
    return;
  }
  std::string sText, sWhy;
  int nMin = pedal::kDefaultMin, nMax = pedal::kDefaultMax;
  if (!ReadBoardFile(pszFile, sText)) {
    std::printf("[Pedal] cannot read %s: default range used\n", pszFile);
  } else if (!ParseCalibration(sText, nMin, nMax, sWhy)) {
    std::printf("[Pedal] %s: %s, default range used\n", pszFile, sWhy.c_str());
    nMin = pedal::kDefaultMin;
    nMax = pedal::kDefaultMax;
  }
  m_uRange.store(PackRange(nMin, nMax), std::memory_order_release);
}

void CPedal::Initialize(OperationMode eMode) {
  // An unsettable mode leaves the current one in force, but the calibration is loaded all the
  // same.
  if (IsSettableMode(eMode)) {
    CByteSpinGuard oLock(m_oLock);
    m_nSavedMode.store(eMode, std::memory_order_relaxed);
    m_nMode.store(eMode, std::memory_order_release);
    m_nLastOutput = -1;
  }
  LoadCalibration();
}

// During a calibration the new mode is only saved, and takes effect when NextCalibration finishes
// or CancelCalibration runs. Otherwise it applies from the next reading.
void CPedal::SetMode(int nMode) {
  if (!IsSettableMode(nMode)) return;
  CByteSpinGuard oLock(m_oLock);
  m_nSavedMode.store(nMode, std::memory_order_relaxed);
  m_nLastOutput = -1;
  if (m_nMode.load(std::memory_order_relaxed) != OperationMode_Calibration) m_nMode.store(nMode, std::memory_order_release);
}

void CPedal::SetPolarity(int nPolarity) {
  if (nPolarity != Polarity_Minus && nPolarity != Polarity_Plus) return;
  CByteSpinGuard oLock(m_oLock);
  m_nPolarity.store(nPolarity, std::memory_order_relaxed);
  // Feeds the reading that means released under the new polarity: 0 for Plus, or 255 for Minus,
  // which maps to 255 and is inverted to 0. A controller held by the old polarity is thus let go
  // at once. RawData reports this value until the next input.
  ProcessReading(nPolarity == Polarity_Plus ? 0 : 255);
}

void CPedal::DataInput(int nRaw) {
  nRaw = nRaw < 0 ? 0 : nRaw > 255 ? 255 : nRaw;
  CByteSpinGuard oLock(m_oLock);
  ProcessReading(nRaw);
}

void CPedal::EnterCalibration() {
  CByteSpinGuard oLock(m_oLock);
  // Forget any earlier measurement, otherwise its extremes would limit the new one. m_nSavedMode
  // stays as it is, being the mode to return to.
  m_nWorkingMin = m_nWorkingMax = -1;
  m_nCalibrationState.store(CalibrationState_CalibratingMin, std::memory_order_relaxed);
  m_nMode.store(OperationMode_Calibration, std::memory_order_release);
}

// Moves from the low stage to the high one, then finishes. Without a usable travel it starts again
// at the low stage, still in calibration mode, and the stored range is unchanged.
void CPedal::NextCalibration() {
  int nMin, nMax;
  {
    CByteSpinGuard oLock(m_oLock);
    // The stage alone is not enough to tell, because CancelCalibration leaves it where it was.
    if (m_nMode.load(std::memory_order_relaxed) != OperationMode_Calibration) return;
    const int nState = m_nCalibrationState.load(std::memory_order_relaxed);
    if (nState == CalibrationState_CalibratingMin) {
      m_nCalibrationState.store(CalibrationState_CalibratingMax, std::memory_order_relaxed);
      return;
    }
    if (nState != CalibrationState_CalibratingMax) return;
    nMin = m_nWorkingMin;
    nMax = m_nWorkingMax;
    if (nMin == -1 || nMax == -1 || nMax <= nMin) {
      std::printf("[Pedal] calibration without a usable travel (min %d, max %d): stored range kept\n", nMin, nMax);
      m_nWorkingMin = m_nWorkingMax = -1;
      m_nCalibrationState.store(CalibrationState_CalibratingMin, std::memory_order_relaxed);
      return;
    }
    m_nCalibrationState.store(CalibrationState_CalibrationFinished, std::memory_order_relaxed);
    // Published together with the mode change under one lock, so the first reading in the restored
    // mode is already mapped over the new travel. nMin and nMax are local copies and stay valid
    // for the file write after the lock is released.
    m_uRange.store(PackRange(nMin, nMax), std::memory_order_release);
    m_nLastOutput = -1;
    m_nMode.store(m_nSavedMode.load(std::memory_order_relaxed), std::memory_order_release);
  }
  // The file is written outside the lock: the key-scanner thread never waits for the disk.
  if (!WriteBoardFile(::pedal::kCalibrationFile, CalibrationText(nMin, nMax)))
    std::printf("[Pedal] cannot write %s\n", ::pedal::kCalibrationFile);
}

// Leaves the stage, the working travel and the stored range alone; the next EnterCalibration
// clears the first two.
void CPedal::CancelCalibration() {
  CByteSpinGuard oLock(m_oLock);
  m_nLastOutput = -1;
  m_nMode.store(m_nSavedMode.load(std::memory_order_relaxed), std::memory_order_release);
}

// Gives -1 and -1 until a range has been loaded or calibrated; the defaults MapReading falls back
// to do not show here.
void CPedal::CalibratedRange(int& rnMin, int& rnMax) const { UnpackRange(m_uRange.load(std::memory_order_acquire), rnMin, rnMax); }

// Locked so that both ends belong to the same moment; an end not yet measured is -1.
void CPedal::WorkingRange(int& rnMin, int& rnMax) {
  CByteSpinGuard oLock(m_oLock);
  rnMin = m_nWorkingMin;
  rnMax = m_nWorkingMax;
}

void CPedal::Reset() {
  CByteSpinGuard oLock(m_oLock);
  m_nMode.store(OperationMode_Unknown);
  m_nSavedMode.store(OperationMode_Unknown);
  m_nPolarity.store(Polarity_Minus);
  m_nCalibrationState.store(CalibrationState_Unknown);
  m_nLastRaw.store(-1);
  // Unpacks to -1 and -1, so readings map over the default travel until a range is loaded again.
  m_uRange.store(0xFFFFFFFFu);
  m_nLastOutput = m_nWorkingMin = m_nWorkingMax = -1;
}
