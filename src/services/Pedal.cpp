#include "services/Pedal.h"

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
static_assert(sizeof kaExpression == 193, "193 expression steps");

std::atomic<int> g_nMode{OperationMode_Unknown};
std::atomic<int> g_nSavedMode{OperationMode_Unknown};
std::atomic<int> g_nPolarity{Polarity_Minus};
std::atomic<int> g_nCalibrationState{CalibrationState_Unknown};
std::atomic<int> g_nLastRaw{-1};
// The calibrated travel as one word: min in the low half, max in the high half (signed).
std::atomic<uint32_t> g_uRange{0xFFFFFFFFu};

// Under g_byLock: the last output and the working travel of a calibration.
CByteSpinLock g_byLock;
int g_nLastOutput = -1;
int g_nWorkingMin = -1;
int g_nWorkingMax = -1;

uint32_t PackRange(int nMin, int nMax) { return uint32_t(uint16_t(int16_t(nMin))) | uint32_t(uint16_t(int16_t(nMax))) << 16; }
void UnpackRange(uint32_t u, int& rnMin, int& rnMax) {
  rnMin = int16_t(uint16_t(u & 0xFFFF));
  rnMax = int16_t(uint16_t(u >> 16));
}
bool IsUsableRange(int nMin, int nMax) { return nMin >= 0 && nMax <= 255 && nMax > nMin; }

void SendController(uint8_t byController, int nValue) {
  const uint8_t kaby[3] = {0xB0, byController, uint8_t(nValue)};
  services::servicePeers().links.routeKeyboardMidiInput(0, kaby, 3);
}

// The mapped value 0..255, released to fully pressed. A travel that cannot divide (never
// loaded, or a stored range without width) maps over the default travel.
int MapReading(int nRaw) {
  int nMin, nMax;
  UnpackRange(g_uRange.load(std::memory_order_acquire), nMin, nMax);
  if (!IsUsableRange(nMin, nMax)) {
    nMin = pedal::kDefaultMin;
    nMax = pedal::kDefaultMax;
  }
  const int nClamped = nRaw < nMin ? nMin : nRaw > nMax ? nMax : nRaw;
  const int v = (nClamped - nMin) * 255 / (nMax - nMin);
  return g_nPolarity.load(std::memory_order_relaxed) == Polarity_Minus ? 255 - v : v;
}

void ShowMeasured(int nValue) {
  char sz[12];
  std::snprintf(sz, sizeof sz, "%d", nValue);
  api::lcd::soundNumberString(sz, 0);
}

// One reading, under the lock.
void ProcessReading(int nRaw) {
  g_nLastRaw.store(nRaw, std::memory_order_relaxed);
  const int nMode = g_nMode.load(std::memory_order_acquire);
  switch (nMode) {
    case OperationMode_Damper:
    case OperationMode_Expression:
    case OperationMode_FootSwitch: {
      const int v = MapReading(nRaw);
      const int c = nMode == OperationMode_Damper ? kDamper.values[v]
                    : nMode == OperationMode_Expression ? kaExpression[v * 192 / 255]
                                                         : (v >= 127 ? 127 : 0);
      if (c == g_nLastOutput) return;
      g_nLastOutput = c;
      SendController(nMode == OperationMode_Expression ? 0x0B : 0x40, c);
      return;
    }
    case OperationMode_QuarterTone: {
      const int v = MapReading(nRaw);
      if (v >= 127 && g_nLastOutput != 127) {
        g_nLastOutput = 127;
        api::midi::setQuarterTonePedalState(1);
        api::quarterTone::setResetFlag(1);
      } else if (v < 127 && g_nLastOutput != 0) {
        g_nLastOutput = 0;
        api::midi::setQuarterTonePedalState(0);
        if (api::quarterTone::getResetFlag()) {
          api::quarterTone::resetScale();
          services::uiCalls().showScaleKeys();
        }
        api::quarterTone::setResetFlag(0);
      }
      return;
    }
    case OperationMode_Calibration: {
      const int nState = g_nCalibrationState.load(std::memory_order_relaxed);
      if (nState == CalibrationState_CalibratingMin && (g_nWorkingMin == -1 || nRaw < g_nWorkingMin)) {
        g_nWorkingMin = nRaw;
        ShowMeasured(nRaw);
      } else if (nState == CalibrationState_CalibratingMax && (g_nWorkingMax == -1 || nRaw > g_nWorkingMax)) {
        g_nWorkingMax = nRaw;
        ShowMeasured(nRaw);
      }
      return;
    }
    default: return;  // no function, or not initialised yet
  }
}

std::string CalibrationText(int nMin, int nMax) {
  nlohmann::json o;
  o["pedal"]["min"] = nMin;
  o["pedal"]["max"] = nMax;
  return o.dump();
}

// The travel of the file's text; false (with the reason) when it cannot be used.
bool ParseCalibration(const std::string& rks, int& rnMin, int& rnMax, std::string& rsWhy) {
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
    if (!std::isfinite(d) || d < 0 || d >= 256) return rsWhy = std::string("\"") + kapszNames[i] + "\" outside 0..255", false;
    anValues[i] = int(d);
  }
  if (anValues[1] <= anValues[0]) return rsWhy = "\"max\" not above \"min\"", false;
  rnMin = anValues[0];
  rnMax = anValues[1];
  return true;
}

void LoadCalibration() {
  const char* pszFile = pedal::kCalibrationFile;
  if (!BoardFileExists(pszFile)) {
    if (!WriteBoardFile(pszFile, CalibrationText(pedal::kDefaultMin, pedal::kDefaultMax)))
      std::printf("[Pedal] cannot write %s\n", pszFile);
    g_uRange.store(PackRange(pedal::kDefaultMin, pedal::kDefaultMax), std::memory_order_release);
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
  g_uRange.store(PackRange(nMin, nMax), std::memory_order_release);
}

bool IsSettableMode(int nMode) { return nMode >= OperationMode_AssOff && nMode <= OperationMode_FootSwitch; }
}  // namespace

namespace api {
namespace pedal {

void initialize(OperationMode mode) {
  if (IsSettableMode(mode)) {
    CByteSpinGuard oLock(g_byLock);
    g_nSavedMode.store(mode, std::memory_order_relaxed);
    g_nMode.store(mode, std::memory_order_release);
    g_nLastOutput = -1;
  }
  LoadCalibration();
}

void setMode(int mode) {
  if (!IsSettableMode(mode)) return;
  CByteSpinGuard oLock(g_byLock);
  g_nSavedMode.store(mode, std::memory_order_relaxed);
  g_nLastOutput = -1;
  if (g_nMode.load(std::memory_order_relaxed) != OperationMode_Calibration) g_nMode.store(mode, std::memory_order_release);
}

int getMode() { return g_nMode.load(std::memory_order_acquire); }

void setPolarity(int polarity) {
  if (polarity != Polarity_Minus && polarity != Polarity_Plus) return;
  CByteSpinGuard oLock(g_byLock);
  g_nPolarity.store(polarity, std::memory_order_relaxed);
  ProcessReading(polarity == Polarity_Plus ? 0 : 255);
}

int getPolarity() { return g_nPolarity.load(std::memory_order_relaxed); }

void dataInput(int raw) {
  raw = raw < 0 ? 0 : raw > 255 ? 255 : raw;
  CByteSpinGuard oLock(g_byLock);
  ProcessReading(raw);
}

int getRawData() { return g_nLastRaw.load(std::memory_order_relaxed); }

void enterCalibration() {
  CByteSpinGuard oLock(g_byLock);
  g_nWorkingMin = g_nWorkingMax = -1;
  g_nCalibrationState.store(CalibrationState_CalibratingMin, std::memory_order_relaxed);
  g_nMode.store(OperationMode_Calibration, std::memory_order_release);
}

void nextCalibration() {
  int nMin, nMax;
  {
    CByteSpinGuard oLock(g_byLock);
    if (g_nMode.load(std::memory_order_relaxed) != OperationMode_Calibration) return;
    const int nState = g_nCalibrationState.load(std::memory_order_relaxed);
    if (nState == CalibrationState_CalibratingMin) {
      g_nCalibrationState.store(CalibrationState_CalibratingMax, std::memory_order_relaxed);
      return;
    }
    if (nState != CalibrationState_CalibratingMax) return;
    nMin = g_nWorkingMin;
    nMax = g_nWorkingMax;
    if (nMin == -1 || nMax == -1 || nMax <= nMin) {
      std::printf("[Pedal] calibration without a usable travel (min %d, max %d): stored range kept\n", nMin, nMax);
      g_nWorkingMin = g_nWorkingMax = -1;
      g_nCalibrationState.store(CalibrationState_CalibratingMin, std::memory_order_relaxed);
      return;
    }
    g_nCalibrationState.store(CalibrationState_CalibrationFinished, std::memory_order_relaxed);
    g_uRange.store(PackRange(nMin, nMax), std::memory_order_release);
    g_nLastOutput = -1;
    g_nMode.store(g_nSavedMode.load(std::memory_order_relaxed), std::memory_order_release);
  }
  // The file is written outside the lock: the key-scanner thread never waits for the disk.
  if (!WriteBoardFile(::pedal::kCalibrationFile, CalibrationText(nMin, nMax)))
    std::printf("[Pedal] cannot write %s\n", ::pedal::kCalibrationFile);
}

void cancelCalibration() {
  CByteSpinGuard oLock(g_byLock);
  g_nLastOutput = -1;
  g_nMode.store(g_nSavedMode.load(std::memory_order_relaxed), std::memory_order_release);
}

int getCalibrationState() { return g_nCalibrationState.load(std::memory_order_relaxed); }

}  // namespace pedal
}  // namespace api

namespace pedal {

void calibratedRange(int& rnMin, int& rnMax) { UnpackRange(g_uRange.load(std::memory_order_acquire), rnMin, rnMax); }

void workingRange(int& rnMin, int& rnMax) {
  CByteSpinGuard oLock(g_byLock);
  rnMin = g_nWorkingMin;
  rnMax = g_nWorkingMax;
}

void resetPedal() {
  CByteSpinGuard oLock(g_byLock);
  g_nMode.store(OperationMode_Unknown);
  g_nSavedMode.store(OperationMode_Unknown);
  g_nPolarity.store(Polarity_Minus);
  g_nCalibrationState.store(CalibrationState_Unknown);
  g_nLastRaw.store(-1);
  g_uRange.store(0xFFFFFFFFu);
  g_nLastOutput = g_nWorkingMin = g_nWorkingMax = -1;
}

}  // namespace pedal
