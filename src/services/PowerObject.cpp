/*
 * Averages battery readings, derives the charge indication from them and shuts the device down on
 * request, on an empty battery or after idle time. SetBatteryLevel and BatteryTick feed a
 * four-entry ring whose average drives the indication, the empty checks and the decision to save
 * settings. AutoPowerOffTick counts seconds without playback. All triggers meet in PowerOff, which
 * lets one sequence run at a time and calls the outside world through the power peers.
 */
#include "services/PowerObject.h"

#include <cstdio>
#include <string>

#include "app/BoardRoot.h"
#include "services/ServicePeers.h"
#include "services/ShellCommand.h"

using namespace api::power;

namespace {

constexpr int kTimeouts[6] = {0, 300, 600, 1800, 3600, 7200};  // seconds by index
constexpr int kTicksPerSecond = 20;                            // the UI tick is 50 ms
constexpr int kBatteryTicksPerSample = 100;                    // 5 s
constexpr int kAudioStopPolls = 500;                           // 1 ms each

const services::PowerPeers& Peers() { return services::servicePeers().power; }

// Read from the settings at each call, so a changed battery type moves the thresholds at the next
// comparison.
bool IsNiMh() { return Peers().settingByte(kBatteryTypeSettingIndex) == 1; }
int AlertLevel() { return IsNiMh() ? BatteryLevelNiMhEmptyAlert : BatteryLevelEmptyAlert; }
int LowLevel() { return IsNiMh() ? BatteryLevelNiMhLow : BatteryLevelLow; }

void StopAudio() {
  Peers().stopAudioThread();
  int nPolls = 0;
  while (!Peers().isAudioThreadStopped()) {
    // Allows 500 sleeps of 1 ms and gives up at the 501st failed poll, so a hung audio thread
    // cannot block the power-off.
    if (++nPolls > kAudioStopPolls) {
      std::printf("[Power] the audio thread did not stop within 500 ms; powering off without it\n");
      std::fflush(stdout);
      break;
    }
    Peers().sleepMs(1);
  }
  Peers().deleteActivePlayer();
}

}  // namespace

// One step at most per update; on battery the indication never rises nor becomes None.
void CPower::UpdateIndication() {
  if (IsDcJackConnected()) {
    m_nIndication.store(BatteryIndicationLevelHigh, std::memory_order_relaxed);
    return;
  }
  const int nAverage = m_nAverage.load(std::memory_order_relaxed);
  const int nNow = m_nIndication.load(std::memory_order_relaxed);
  // The else keeps it to one step: from High, an average already under both limits gives Low now
  // and EmptyAlert at the next update.
  if (nNow == BatteryIndicationLevelLow && nAverage < AlertLevel())
    m_nIndication.store(BatteryIndicationLevelEmptyAlert, std::memory_order_relaxed);
  else if (nNow == BatteryIndicationLevelHigh && nAverage < LowLevel())
    m_nIndication.store(BatteryIndicationLevelLow, std::memory_order_relaxed);
}

// Under the ring lock, so that two feeders do not lose a reading or leave a stale average and
// the indication steps from the average it was computed with.
void CPower::FeedAndUpdate(int nReading) {
  CByteSpinGuard oGuard(m_oRingLock);
  m_anRing[m_nRingIndex] = nReading;
  // The mask wraps 3 back to 0 and relies on the ring having four entries.
  m_nRingIndex = (m_nRingIndex + 1) & 3;
  int64_t nSum = 0;
  for (int n : m_anRing) nSum += n;
  // The 64-bit sum cannot overflow with four ints. After InitBatteryLevelBuffer, a reading of 6000
  // gives (6000 + 3 * 10000) / 4 = 9000, so one low sample moves the average by a quarter of its
  // distance.
  m_nAverage.store(int(nSum >> 2), std::memory_order_relaxed);
  UpdateIndication();
}

bool CPower::ReadingsTaken() const {
  return m_byRingInitialised.load(std::memory_order_relaxed) != 0 || Peers().isSpecialBootMode();
}

// Settings are written only with the jack connected or the average at or above the alert level,
// and not at all in special boot mode.
bool CPower::SaveAllowed() const {
  if (Peers().isSpecialBootMode()) return false;
  return IsDcJackConnected() || m_nAverage.load(std::memory_order_relaxed) >= AlertLevel();
}

// The order matters: settings are saved before the syncs that flush them to disk, the USB mount is
// released after those, and the power-off commands go last.
void CPower::RunSequence() {
  Peers().showPowerOff();
  if (SaveAllowed()) Peers().saveSettings();
  StopAudio();
  const std::string sUmount = "umount " + shellQuote(app::boardPath("/home/root/usb"));
  Peers().runShellCommand("sync");
  Peers().runShellCommand("sync");
  Peers().runShellCommand(sUmount.c_str());
  Peers().sleepMs(2000);
  Peers().runShellCommand("sync");
  Peers().sendPowerOffCommands();
}

// One sequence at a time; a trigger while one runs returns at once.
void CPower::PowerOff(bool bFromTick) {
  if (bFromTick && m_bySequenceRun.load(std::memory_order_acquire) != 0) return;
  // The exchange tests and claims the flag in one step, so of two threads arriving together just
  // one goes on.
  if (m_bySequenceRunning.exchange(1, std::memory_order_acq_rel) != 0) return;
  RunSequence();
  // Raised before the running flag drops, so there is no gap after a sequence in which both are
  // clear.
  m_bySequenceRun.store(1, std::memory_order_release);
  m_nRuns.fetch_add(1, std::memory_order_relaxed);
  m_bySequenceRunning.store(0, std::memory_order_release);
}

// m_bySequenceRunning is left alone, so a reset during a sequence does not admit a second one.
void CPower::Reset() {
  {
    CByteSpinGuard oGuard(m_oRingLock);
    m_anRing[0] = kInitialReading;
    m_anRing[1] = m_anRing[2] = m_anRing[3] = 0;
    m_nRingIndex = 0;
    m_nAverage.store(kInitialReading, std::memory_order_relaxed);
  }
  m_byRingInitialised.store(0, std::memory_order_relaxed);
  m_nLastReading.store(kInitialReading, std::memory_order_relaxed);
  m_nIndication.store(BatteryIndicationLevelHigh, std::memory_order_relaxed);
  m_nBatteryTicks.store(0, std::memory_order_relaxed);
  m_byDcJack.store(0, std::memory_order_relaxed);
  m_nAutoIndex.store(0, std::memory_order_relaxed);
  m_nTimeout.store(7200, std::memory_order_relaxed);
  m_nSeconds.store(0, std::memory_order_relaxed);
  m_nSubTicks.store(0, std::memory_order_relaxed);
  m_byCounting.store(1, std::memory_order_relaxed);
  m_bySequenceRun.store(0, std::memory_order_relaxed);
  m_nRuns.store(0, std::memory_order_relaxed);
}

// Index 0 turns the timer off. Choosing a time also restarts the seconds, so idle time already
// counted is not held against the new limit.
void CPower::SetAutoPowerOffTime() {
  int nIndex = Peers().settingByte(kAutoPowerOffSettingIndex);
  if (nIndex < 0) nIndex = 0;
  if (nIndex > 5) nIndex = 5;  // the table has six entries
  m_nAutoIndex.store(nIndex, std::memory_order_relaxed);
  m_nTimeout.store(kTimeouts[nIndex], std::memory_order_relaxed);
  m_nSeconds.store(0, std::memory_order_relaxed);
}

void CPower::AutoPowerOffTick() {
  if (m_nAutoIndex.load(std::memory_order_relaxed) == 0) return;
  if (Peers().isPlaybackActive()) {
    m_nSeconds.store(0, std::memory_order_relaxed);
    return;
  }
  // Twenty ticks make one second, so index 1 with its 300 seconds needs 6000 ticks without
  // playback.
  if (m_nSubTicks.fetch_add(1, std::memory_order_relaxed) + 1 < kTicksPerSecond) return;
  m_nSubTicks.store(0, std::memory_order_relaxed);
  const int nSeconds = m_nSeconds.fetch_add(1, std::memory_order_relaxed) + 1;
  if (nSeconds < m_nTimeout.load(std::memory_order_relaxed)) return;
  // Counting stopped: the counter keeps growing; the power-off follows at the first second
  // after counting starts again, unless the counter is reset first.
  if (m_byCounting.load(std::memory_order_relaxed) == 0) return;
  // PowerOff makes this check too; here it also keeps the message from being printed each second
  // after a run.
  if (m_bySequenceRun.load(std::memory_order_acquire) != 0) return;
  std::printf("AUTO POWER OFF!!!\n");
  std::fflush(stdout);
  PowerOff(true);
}

void CPower::InitBatteryLevelBuffer() {
  {
    CByteSpinGuard oGuard(m_oRingLock);
    for (int& rn : m_anRing) rn = kInitialReading;  // the write index stays where it is
    m_nAverage.store(kInitialReading, std::memory_order_relaxed);
  }
  m_byRingInitialised.store(1, std::memory_order_relaxed);
}

// Tests for an empty battery on each tick, then feeds the last reading again every 100 ticks. The
// average so settles without new data: a single 6000 after initialisation gives 9000, then 8000,
// 7000 and 6000 at 5 s steps.
void CPower::BatteryTick() {
  if (!IsDcJackConnected() && m_nAverage.load(std::memory_order_relaxed) < BatteryLevelEmpty &&
      m_bySequenceRun.load(std::memory_order_acquire) == 0) {
    std::printf("Power Off -- BATTERY EMPTY\n");
    std::fflush(stdout);
    PowerOff(true);
  }
  if (m_nBatteryTicks.fetch_add(1, std::memory_order_relaxed) + 1 < kBatteryTicksPerSample) return;
  m_nBatteryTicks.store(0, std::memory_order_relaxed);
  if (!ReadingsTaken()) return;
  FeedAndUpdate(m_nLastReading.load(std::memory_order_relaxed));
}

void CPower::SetBatteryLevel(int nReading) {
  if (!ReadingsTaken()) return;  // not even the last reading changes
  m_nLastReading.store(nReading, std::memory_order_relaxed);
  FeedAndUpdate(nReading);
  // Restarting the count gives a fresh reading a full interval before it is repeated.
  m_nBatteryTicks.store(0, std::memory_order_relaxed);
}

// Compares the average directly, so it can be true while the stepped indication still shows a
// higher level.
bool CPower::IsBatteryEmptyAlert() const {
  return !IsDcJackConnected() && m_nAverage.load(std::memory_order_relaxed) < AlertLevel();
}

bool CPower::IsBatteryEmpty() const {
  return !IsDcJackConnected() && m_nAverage.load(std::memory_order_relaxed) < BatteryLevelEmpty;
}
