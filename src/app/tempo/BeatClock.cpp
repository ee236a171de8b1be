#include "app/tempo/BeatClock.h"

#include <atomic>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "Varix/Interfaces/TMI/UiMessageKind.h"
#include "app/Services.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"

namespace {

constexpr uint32_t kWholeNote = 1920u * 65536u;  // 16.16 ticks at 480 per quarter
constexpr uint32_t kHoldOffMs = 40;
constexpr int kSourceBeatClock = 2;

struct SClock {
  uint32_t position = 0;
  uint32_t beatLength = kWholeNote / 4;
  uint32_t barLength = kWholeNote;
  uint32_t snapUnit = kWholeNote / 4;
  int64_t correction = 0;
  uint32_t holdOffMs = 0;
  uint32_t lastTickMs = 0;
};
SClock g_tClock;
CByteSpinLock g_byLock;

bool ValidDenominator(int n) { return n == 1 || n == 2 || n == 4 || n == 8 || n == 16; }

// Position units per millisecond at the global tempo.
uint32_t StepPerMs() { return (uint32_t(getTempoSetting()) * 1966080u / 60000u) * 16u; }

void Snap() {
  CByteSpinGuard oLock(g_byLock);
  const uint32_t uUnit = g_tClock.snapUnit;
  const uint32_t uRest = g_tClock.position % uUnit;
  g_tClock.correction += uRest > uUnit / 2 ? int64_t(uUnit - uRest) : -int64_t(uRest);
  // Snaps between two ticks never need more than a bar either way.
  const int64_t nBar = g_tClock.barLength;
  if (g_tClock.correction > nBar) g_tClock.correction = nBar;
  if (g_tClock.correction < -nBar) g_tClock.correction = -nBar;
}

}  // namespace

void beatClockTick(uint32_t nowMs) {
  int nPost = -1;
  {
    CByteSpinGuard oLock(g_byLock);
    SClock& r = g_tClock;
    const uint32_t uElapsed = nowMs - r.lastTickMs;
    r.lastTickMs = nowMs;
    r.holdOffMs = uElapsed <= r.holdOffMs ? r.holdOffMs - uElapsed : 0;
    int64_t nNew = int64_t(r.position) + r.correction + int64_t(uElapsed) * int64_t(StepPerMs());
    r.correction = 0;
    if (nNew < 0) nNew = 0;
    const uint64_t uNew = uint64_t(nNew);
    if (uNew / r.beatLength <= r.position / r.beatLength) {
      r.position = uint32_t(uNew);  // same beat: below the bar length as the old position
      return;
    }
    const bool bBar = uNew >= r.barLength;
    if (r.holdOffMs == 0) {
      nPost = bBar ? ui_core::Message_BarHead : ui_core::Message_Beat;
      r.holdOffMs = kHoldOffMs;
    }
    r.position = uint32_t(bBar ? uNew % r.barLength : uNew);
  }
  if (nPost >= 0) app::performanceUiCalls().postMessage(nPost, kSourceBeatClock, 0);
}

void beatClockRestart() {
  CByteSpinGuard oLock(g_byLock);
  g_tClock.position = g_tClock.barLength - 1;
  g_tClock.correction = 0;
}

void beatClockSetTimeSignature(int numerator, int denominator) {
  if (numerator < 1 || numerator > 16 || !ValidDenominator(denominator)) return;
  CByteSpinGuard oLock(g_byLock);
  g_tClock.beatLength = kWholeNote / uint32_t(denominator);
  g_tClock.barLength = uint32_t(numerator) * g_tClock.beatLength;
  g_tClock.position %= g_tClock.barLength;
}

void beatClockSetBeatUnit(int denominator) {
  if (!ValidDenominator(denominator)) return;
  CByteSpinGuard oLock(g_byLock);
  g_tClock.snapUnit = kWholeNote / uint32_t(denominator);
}

void beatClockSnapToBeat() { Snap(); }

int beatClockSyncToArrangerBeat() {
  Snap();
  return 0;
}

namespace app {

BeatClockState beatClockState() {
  CByteSpinGuard oLock(g_byLock);
  const SClock& r = g_tClock;
  return BeatClockState{r.position,
                        r.beatLength,
                        r.barLength,
                        r.snapUnit,
                        int32_t(r.correction),
                        r.holdOffMs,
                        r.lastTickMs};
}

void resetBeatClock() {
  CByteSpinGuard oLock(g_byLock);
  g_tClock = SClock();
}

namespace {
class CBeatClockService final : public BeatClock {
 public:
  void beatClockTick(uint32_t ms) override { ::beatClockTick(ms); }
};
}  // namespace

BeatClock& beatClockService() {
  static CBeatClockService s_oService;
  return s_oService;
}

}  // namespace app
