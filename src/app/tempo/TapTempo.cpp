// Tap tempo: the intervals between taps, averaged over a series, become the global tempo; a
// bar of taps plus one can start the style.
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdint>

#include "app/CorePeers.h"
#include "app/tempo/GlobalTempo.h"
#include "app/tempo/TempoState.h"

namespace {

constexpr float kRestartAfterMs = 2500.0f;
constexpr int kMaxTapCount = 16;
constexpr int kMaxIntervalCount = 15;
constexpr int kSettingTapAutoStart = 14;
enum { Mode_Style = 0, Mode_Song = 1, Mode_MusicStyle = 2 };
enum { Page_Style = 0, Page_Song = 1, Page_MusicStyle = 2 };

// Relaxed atomics: taps come from one thread at a time, and other threads only reset them.
std::atomic<int32_t>& TapCount() { return app::tempoState().tapCount(); }
std::atomic<int32_t>& Intervals() { return app::tempoState().intervals(); }
std::atomic<float>& AverageMs() { return app::tempoState().averageMs(); }
std::atomic<double>& LastTapMs() { return app::tempoState().lastTapMs(); }

// The new average from interval d; false when the tap gives no tempo yet.
bool Average(float fIntervalMs, float* pfAverage) {
  int n = Intervals().load(std::memory_order_relaxed);
  if (n <= 0) {
    Intervals().store(n + 1, std::memory_order_relaxed);
    return false;
  }
  const float fAverage = AverageMs().load(std::memory_order_relaxed);
  if (n == 1) {
    *pfAverage = fIntervalMs;
    return true;
  }
  const float fDiff = fIntervalMs - fAverage;
  const float fSign = fDiff > 0.0f ? 1.0f : -1.0f;
  if (fAverage * fAverage / (4000.0f - fSign * fAverage) < std::fabs(fDiff)) {
    // Too far from the series: a new one starts with this interval.
    Intervals().store(fDiff > 0.0f ? 0 : 1, std::memory_order_relaxed);
    *pfAverage = fIntervalMs;
    return true;
  }
  *pfAverage = fAverage + fDiff / float(n);
  return true;
}

// Stores the limited average and answers its tempo.
int TempoOf(float fAverage) {
  int nTempo;
  if (fAverage < 250.0f) {
    fAverage = 250.0f;
    nTempo = 240;
  } else if (fAverage > 2000.0f) {
    fAverage = 2000.0f;
    nTempo = 30;
  } else {
    nTempo = int(std::lround(60000.0f / fAverage));
  }
  AverageMs().store(fAverage, std::memory_order_relaxed);
  const int n = Intervals().load(std::memory_order_relaxed);
  if (n <= kMaxIntervalCount) Intervals().store(n + 1, std::memory_order_relaxed);
  return nTempo;
}

void CountTap() {
  const app::PerformanceUiCalls& rk = app::performanceUiCalls();
  const int nMode = rk.currentMode();
  const bool bRunning = nMode == Mode_Song ? (rk.isAudioFileBusy() || rk.isSongRunning())
                                           : (nMode == Mode_Style || nMode == Mode_MusicStyle) && rk.isStyleRunning();
  const int nCount = TapCount().load(std::memory_order_relaxed);
  TapCount().store(bRunning ? 0 : nCount < kMaxTapCount ? nCount + 1 : kMaxTapCount, std::memory_order_relaxed);
}

}  // namespace

namespace api {
namespace tapTempo {

void pressed() {
  double dNow = 0.0;
  if (!app::corePeers().tapClock(&dNow)) return;
  const float fInterval = float(dNow - LastTapMs().exchange(dNow, std::memory_order_relaxed));
  int nTempo = -1;
  if (fInterval < 0.0f || fInterval > kRestartAfterMs) {
    TapCount().store(0, std::memory_order_relaxed);
    Intervals().store(1, std::memory_order_relaxed);
  } else {
    float fAverage = 0.0f;
    if (Average(fInterval, &fAverage)) nTempo = TempoOf(fAverage);
  }
  CountTap();
  const app::PerformanceUiCalls& rkUi = app::performanceUiCalls();
  if (nTempo > 0) {
    globalTempo::set(nTempo);
    if (rkUi.currentPage() == Page_Song && app::sequencerTempoCalls().isPlayingOrRecording())
      app::sequencerTempoCalls().useManualTempo(1);
  }
  const int nPage = rkUi.currentPage();
  if (TapCount().load(std::memory_order_relaxed) == getBeatsPerMeasure() + 1 &&
      rkUi.userSetting(kSettingTapAutoStart) != 0 && (nPage == Page_Style || nPage == Page_MusicStyle))
    rkUi.requestSongTransport(1);
}

void reset() {
  TapCount().store(0, std::memory_order_relaxed);
  Intervals().store(0, std::memory_order_relaxed);
  AverageMs().store(0.0f, std::memory_order_relaxed);
}

}  // namespace tapTempo
}  // namespace api

namespace app {
bool bootTimeMs(double* pdNowMs) {
  timespec t;
  if (clock_gettime(CLOCK_BOOTTIME, &t) != 0) return false;
  *pdNowMs = double(t.tv_sec) * 1000.0 + double(t.tv_nsec) * 0.000001;
  return true;
}
void resetTapTempoState() {
  api::tapTempo::reset();
  LastTapMs().store(0.0, std::memory_order_relaxed);
}
}  // namespace app
