/*
 * Keeps the musical position within a bar and posts a beat or bar-head message as beats pass. Each
 * tick turns the elapsed milliseconds into position at the global tempo and adds the correction
 * left by snaps, which never move the position themselves. Time signature, snap unit and restart
 * change the same state, so they take the same lock.
 */
#include "app/tempo/BeatClock.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "Utility/ByteSpinLock.h"
#include "Varix/Interfaces/TMI/UiMessageKind.h"
#include "app/Services.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"

namespace {

constexpr uint32_t kWholeNote = 1920u * 65536u;  // 16.16 ticks at 480 per quarter
// Shortest time between two posts, so a beat crossed again soon after a backward snap is not
// posted twice.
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
// The beat clock's one object: its state and the lock every operation takes. The engine pump
// ticks it and any thread sets, snaps or restarts it, each under the lock; it has static
// storage, constant initialisation and no destruction, since the pump outlives main.
class CBeatClock {
 public:
  constexpr CBeatClock() = default;
  CBeatClock(const CBeatClock&) = delete;
  CBeatClock& operator=(const CBeatClock&) = delete;

  SClock& clock() { return m_tClock; }
  CByteSpinLock& lock() { return m_oLock; }

 private:
  SClock m_tClock;
  CByteSpinLock m_oLock;
};
static_assert(std::is_trivially_destructible<CBeatClock>::value, "the beat clock is never destroyed");

CBeatClock& TheClock() {
  static CBeatClock s_oClock;
  return s_oClock;
}

bool ValidDenominator(int n) { return n == 1 || n == 2 || n == 4 || n == 8 || n == 16; }

// Position units per millisecond at the global tempo.
uint32_t StepPerMs() { return (uint32_t(getTempoSetting()) * 1966080u / 60000u) * 16u; }

void Snap() {
  CByteSpinGuard oLock(TheClock().lock());
  SClock& r = TheClock().clock();
  const uint32_t uUnit = r.snapUnit;
  const uint32_t uRest = r.position % uUnit;
  // Goes to the nearest unit, and back when exactly halfway. With a quarter unit of 31457280, a
  // rest of 20000000 adds 11457280 and a rest of 10000000 takes off 10000000.
  r.correction += uRest > uUnit / 2 ? int64_t(uUnit - uRest) : -int64_t(uRest);
  // Snaps between two ticks never need more than a bar either way.
  const int64_t nBar = r.barLength;
  if (r.correction > nBar) r.correction = nBar;
  if (r.correction < -nBar) r.correction = -nBar;
}

}  // namespace

void beatClockTick(uint32_t nowMs) {
  int nPost = -1;
  {
    CByteSpinGuard oLock(TheClock().lock());
    SClock& r = TheClock().clock();
    // Unsigned subtraction gives the right gap even when the millisecond counter wraps past zero.
    const uint32_t uElapsed = nowMs - r.lastTickMs;
    r.lastTickMs = nowMs;
    r.holdOffMs = uElapsed <= r.holdOffMs ? r.holdOffMs - uElapsed : 0;
    // At 120 BPM StepPerMs gives 62912, so a 10 ms tick adds 629120.
    int64_t nNew = int64_t(r.position) + r.correction + int64_t(uElapsed) * int64_t(StepPerMs());
    r.correction = 0;
    if (nNew < 0) nNew = 0;
    const uint64_t uNew = uint64_t(nNew);
    // Less-than also covers a correction that moved the position back a beat, which posts nothing.
    if (uNew / r.beatLength <= r.position / r.beatLength) {
      r.position = uint32_t(uNew);  // same beat: below the bar length as the old position
      return;
    }
    const bool bBar = uNew >= r.barLength;
    // The hold-off suppresses only the post; the position below still advances.
    if (r.holdOffMs == 0) {
      nPost = bBar ? ui_core::Message_BarHead : ui_core::Message_Beat;
      r.holdOffMs = kHoldOffMs;
    }
    r.position = uint32_t(bBar ? uNew % r.barLength : uNew);
  }
  // Posted after the guard's block has ended, so the spin lock is not held while the message is
  // handed over.
  if (nPost >= 0) app::performanceUiCalls().postMessage(nPost, kSourceBeatClock, 0);
}

void beatClockRestart() {
  CByteSpinGuard oLock(TheClock().lock());
  SClock& r = TheClock().clock();
  // One unit before the bar's end, so the next tick that advances crosses into a bar head and can
  // post it; position 0 would count as already inside the first beat.
  r.position = r.barLength - 1;
  r.correction = 0;
}

void beatClockSetTimeSignature(int numerator, int denominator) {
  if (numerator < 1 || numerator > 16 || !ValidDenominator(denominator)) return;
  CByteSpinGuard oLock(TheClock().lock());
  SClock& r = TheClock().clock();
  r.beatLength = kWholeNote / uint32_t(denominator);
  r.barLength = uint32_t(numerator) * r.beatLength;
  // A shorter bar can leave the position past its end; the remainder brings it back below
  // barLength. For 6/8 the beat is 15728640 and the bar 94371840.
  r.position %= r.barLength;
}

void beatClockSetBeatUnit(int denominator) {
  if (!ValidDenominator(denominator)) return;
  CByteSpinGuard oLock(TheClock().lock());
  TheClock().clock().snapUnit = kWholeNote / uint32_t(denominator);
}

void beatClockSnapToBeat() { Snap(); }

int beatClockSyncToArrangerBeat() {
  Snap();
  return 0;
}

namespace app {

BeatClockState beatClockState() {
  CByteSpinGuard oLock(TheClock().lock());
  const SClock& r = TheClock().clock();
  // The correction fits 32 bits because Snap limits it to one bar, at most 16 whole notes or
  // 2013265920.
  return BeatClockState{r.position,
                        r.beatLength,
                        r.barLength,
                        r.snapUnit,
                        int32_t(r.correction),
                        r.holdOffMs,
                        r.lastTickMs};
}

void resetBeatClock() {
  CByteSpinGuard oLock(TheClock().lock());
  TheClock().clock() = SClock();
}

namespace {
class CBeatClockService final : public BeatClock {
 public:
  // The leading :: is needed: without it the method would call itself.
  void beatClockTick(uint32_t ms) override { ::beatClockTick(ms); }
};
}  // namespace

BeatClock& beatClockService() {
  static CBeatClockService s_oService;
  return s_oService;
}

}  // namespace app
