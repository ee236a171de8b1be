/*
 * Decides which tempo the arranger, the sequencer and the synth follow. With the MIDI clock
 * setting at 1 and demo mode off, requests are not stored and the receivers stay on the external
 * tempo; otherwise a request is limited to 30..240, stored and sent on. Requests from code, text
 * and the sequencer meet in SetGlobalTempo, while setExternalTempo brings in the measured clock.
 * External tempo, bar length and lock are separate relaxed atomics in the shared TempoState.
 */
#include "app/tempo/GlobalTempo.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "app/AppReady.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"
#include "app/tempo/TempoState.h"

namespace {

constexpr int kSettingMidiClock = 16;
constexpr int kLostClockTempo = 120;

std::atomic<int32_t>& ExternalTempo() { return app::tempoState().externalTempo(); }
std::atomic<int32_t>& BeatsPerMeasure() { return app::tempoState().beatsPerMeasure(); }
std::atomic<uint8_t>& TempoLock() { return app::tempoState().tempoLock(); }

int Limit(int n) { return n < 30 ? 30 : n > 240 ? 240 : n; }

bool ExternalClock() { return app::performanceUiCalls().userSetting(kSettingMidiClock) == 1; }
bool DemoMode() { return app::performanceUiCalls().isDemoMode(); }

// The arranger, the song sequencer and the synth, in this order.
void SendToReceivers(int nBpm) {
  api::chordVariation::tempoChange(nBpm);
  app::sequencerTempoCalls().setSeqtempo(nBpm);
  app::synthCalls().setTempo(nBpm);
}

// An external tempo of -1 marks a lost clock; 120 takes its place so that the receivers are not
// sent -1.
int ExternalOrDefault() {
  const int n = ExternalTempo().load(std::memory_order_relaxed);
  return n == -1 ? kLostClockTempo : n;
}

void SetGlobalTempo(int nBpm, int nSource) {
  const int nTempo = Limit(nBpm);
  const bool bDemo = DemoMode();
  if (ExternalClock() && !bDemo) {
    const int nExternal = ExternalOrDefault();
    // A request of 100 while the external tempo is 120 sends 120 again; a request that equals it
    // sends nothing.
    if (nExternal != nTempo) SendToReceivers(nExternal);
    return;
  }
  if (nTempo == getTempoSetting()) return;
  storeTempoSetting(nTempo);
  SendToReceivers(nTempo);
  // A tempo that came from the sequencer (source 1) is not requested of its recording again.
  if (nSource != 1) app::sequencerTempoCalls().requestRecTempo(nTempo);
  if (!bDemo) app::tempoDisplayCalls().tempo(nTempo);
}

}  // namespace

namespace api {
namespace globalTempo {

void set(int bpm) { SetGlobalTempo(bpm, 0); }
void setFromSequencer(int bpm) { SetGlobalTempo(bpm, 1); }
int get() { return getTempoSetting(); }

// The clamp to 0..1000 only makes the sum fit an int; set() then applies the real limits, so 235
// plus 10 stores 240.
void advance(int delta) {
  if (ExternalClock()) return;
  // Any step beyond the range lands on its end; the sum is taken wide so it cannot overflow.
  const long long nTempo = (long long)getTempoSetting() + delta;
  set(int(nTempo < 0 ? 0 : nTempo > 1000 ? 1000 : nTempo));
}

void setFromText(const char* text) {
  if (!text) return;
  const char* psz = text;
  while (*psz == ' ' || *psz == '\t') ++psz;
  // One sign may precede the digits, but a digit must follow it, so "abc" or "-" changes nothing.
  // Text after the number is ignored.
  const char* pszDigits = psz + (*psz == '+' || *psz == '-');
  if (*pszDigits < '0' || *pszDigits > '9') return;
  // strtoll reports overflow through errno and leaves it alone on success, so an old ERANGE has to
  // be cleared first.
  errno = 0;
  const long long nValue = std::strtoll(psz, nullptr, 10);
  if (errno == ERANGE || nValue < INT32_MIN || nValue > INT32_MAX) return;
  set(int(nValue));
}

// Sends the stored tempo even though it has not changed, which set() would skip.
void resend() {
  if (ExternalClock()) return;
  const int nTempo = getTempoSetting();
  SendToReceivers(nTempo);
  app::sequencerTempoCalls().requestRecTempo(nTempo);
  showGlobalTempo();
}

void changeSource() {
  if (ExternalClock())
    SendToReceivers(ExternalOrDefault());
  else
    resend();
  showGlobalTempo();
}

}  // namespace globalTempo
}  // namespace api

void setExternalTempo(int bpm) {
  if (!isApplicationReady() || DemoMode()) return;
  if (bpm == -1) {
    if (ExternalTempo().exchange(-1, std::memory_order_relaxed) != -1) SendToReceivers(kLostClockTempo);
    return;
  }
  const int nTempo = Limit(bpm);
  // The exchange stores and compares in one step, so a clock that keeps reporting the same tempo
  // sends it once.
  if (ExternalTempo().exchange(nTempo, std::memory_order_relaxed) != nTempo) SendToReceivers(nTempo);
}

int getExternalTempo() { return ExternalTempo().load(std::memory_order_relaxed); }

void showGlobalTempo() {
  if (ExternalClock())
    app::tempoDisplayCalls().tempoDataString("EXt", 1);  // the dot of the third character
  else
    app::tempoDisplayCalls().tempo(getTempoSetting());
}

void setBeatsPerMeasure(int n) {
  if (n >= 1 && n <= 9) BeatsPerMeasure().store(n, std::memory_order_relaxed);
}
int getBeatsPerMeasure() { return BeatsPerMeasure().load(std::memory_order_relaxed); }

bool isTempoLocked() { return TempoLock().load(std::memory_order_relaxed) != 0; }
void toggleTempoLock() {
  // fetch_xor returns the old value; flipping it again gives the state just stored, without a
  // second load that another thread could have changed.
  const bool bOn = (TempoLock().fetch_xor(1, std::memory_order_relaxed) ^ 1) != 0;
  app::tempoDisplayCalls().tempoLock(bOn);
}
void showTempoLock() { app::tempoDisplayCalls().tempoLock(isTempoLocked()); }
void hideTempoLock() { app::tempoDisplayCalls().tempoLock(false); }

namespace app {
void resetTapTempoState();
void resetGlobalTempo() {
  ExternalTempo().store(app::TempoState::kStartExternalTempo, std::memory_order_relaxed);
  BeatsPerMeasure().store(app::TempoState::kStartBeatsPerMeasure, std::memory_order_relaxed);
  TempoLock().store(0, std::memory_order_relaxed);
  resetTapTempoState();
}
}  // namespace app
