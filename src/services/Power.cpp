#include "services/Power.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "Utility/ByteSpinLock.h"
#include "app/BoardRoot.h"
#include "services/ServicePeers.h"
#include "services/ShellCommand.h"

namespace api {
namespace power {
namespace {

constexpr int kTimeouts[6] = {0, 300, 600, 1800, 3600, 7200};  // seconds by index
constexpr int kTicksPerSecond = 20;                            // the UI tick is 50 ms
constexpr int kBatteryTicksPerSample = 100;                    // 5 s
constexpr int kAudioStopPolls = 500;                           // 1 ms each
constexpr int kInitialReading = 10000;

// The battery ring and its average: written by the key-scanner thread and the tick (and the
// script), read everywhere; one small lock keeps each update whole.
CByteSpinLock g_byRingLock;
int g_anRing[4] = {kInitialReading, 0, 0, 0};
int g_nRingIndex = 0;
std::atomic<int> g_nAverage{kInitialReading};
std::atomic<uint8_t> g_byRingInitialised{0};
std::atomic<int> g_nLastReading{kInitialReading};
std::atomic<int> g_nIndication{BatteryIndicationLevelHigh};
std::atomic<int> g_nBatteryTicks{0};

std::atomic<uint8_t> g_byDcJack{0};

std::atomic<int> g_nAutoIndex{0};
std::atomic<int> g_nTimeout{7200};
std::atomic<int> g_nSeconds{0};
std::atomic<int> g_nSubTicks{0};
std::atomic<uint8_t> g_byCounting{1};

std::atomic<uint8_t> g_bySequenceRunning{0};
std::atomic<uint8_t> g_bySequenceRun{0};
std::atomic<int> g_nRuns{0};

const services::PowerPeers& Peers() { return services::servicePeers().power; }

bool IsNiMh() { return Peers().settingByte(kBatteryTypeSettingIndex) == 1; }
int AlertLevel() { return IsNiMh() ? BatteryLevelNiMhEmptyAlert : BatteryLevelEmptyAlert; }
int LowLevel() { return IsNiMh() ? BatteryLevelNiMhLow : BatteryLevelLow; }
bool DcJack() { return g_byDcJack.load(std::memory_order_relaxed) != 0; }

// One step at most per update; on battery the indication never rises nor becomes None.
void UpdateIndication() {
  if (DcJack()) {
    g_nIndication.store(BatteryIndicationLevelHigh, std::memory_order_relaxed);
    return;
  }
  const int nAverage = g_nAverage.load(std::memory_order_relaxed);
  const int nNow = g_nIndication.load(std::memory_order_relaxed);
  if (nNow == BatteryIndicationLevelLow && nAverage < AlertLevel())
    g_nIndication.store(BatteryIndicationLevelEmptyAlert, std::memory_order_relaxed);
  else if (nNow == BatteryIndicationLevelHigh && nAverage < LowLevel())
    g_nIndication.store(BatteryIndicationLevelLow, std::memory_order_relaxed);
}

// Under the ring lock, so that two feeders do not lose a reading or leave a stale average and
// the indication steps from the average it was computed with.
void FeedAndUpdate(int nReading) {
  CByteSpinGuard oGuard(g_byRingLock);
  g_anRing[g_nRingIndex] = nReading;
  g_nRingIndex = (g_nRingIndex + 1) & 3;
  int64_t nSum = 0;
  for (int n : g_anRing) nSum += n;
  g_nAverage.store(int(nSum >> 2), std::memory_order_relaxed);
  UpdateIndication();
}

bool ReadingsTaken() {
  return g_byRingInitialised.load(std::memory_order_relaxed) != 0 || Peers().isSpecialBootMode();
}

bool SaveAllowed() {
  if (Peers().isSpecialBootMode()) return false;
  return DcJack() || g_nAverage.load(std::memory_order_relaxed) >= AlertLevel();
}

void StopAudio() {
  Peers().stopAudioThread();
  int nPolls = 0;
  while (!Peers().isAudioThreadStopped()) {
    if (++nPolls > kAudioStopPolls) {
      std::printf("[Power] the audio thread did not stop within 500 ms; powering off without it\n");
      std::fflush(stdout);
      break;
    }
    Peers().sleepMs(1);
  }
  Peers().deleteActivePlayer();
}

void RunSequence() {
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

// One sequence at a time; a trigger while one runs returns at once. bFromTick: the ticks do
// not start it again once one has run.
void PowerOff(bool bFromTick) {
  if (bFromTick && g_bySequenceRun.load(std::memory_order_acquire) != 0) return;
  if (g_bySequenceRunning.exchange(1, std::memory_order_acq_rel) != 0) return;
  RunSequence();
  g_bySequenceRun.store(1, std::memory_order_release);
  g_nRuns.fetch_add(1, std::memory_order_relaxed);
  g_bySequenceRunning.store(0, std::memory_order_release);
}

}  // namespace

void resetPowerState() {
  {
    CByteSpinGuard oGuard(g_byRingLock);
    g_anRing[0] = kInitialReading;
    g_anRing[1] = g_anRing[2] = g_anRing[3] = 0;
    g_nRingIndex = 0;
    g_nAverage.store(kInitialReading, std::memory_order_relaxed);
  }
  g_byRingInitialised.store(0, std::memory_order_relaxed);
  g_nLastReading.store(kInitialReading, std::memory_order_relaxed);
  g_nIndication.store(BatteryIndicationLevelHigh, std::memory_order_relaxed);
  g_nBatteryTicks.store(0, std::memory_order_relaxed);
  g_byDcJack.store(0, std::memory_order_relaxed);
  g_nAutoIndex.store(0, std::memory_order_relaxed);
  g_nTimeout.store(7200, std::memory_order_relaxed);
  g_nSeconds.store(0, std::memory_order_relaxed);
  g_nSubTicks.store(0, std::memory_order_relaxed);
  g_byCounting.store(1, std::memory_order_relaxed);
  g_bySequenceRun.store(0, std::memory_order_relaxed);
  g_nRuns.store(0, std::memory_order_relaxed);
}

void powerOff() { PowerOff(false); }

void setAutoPowerOffTime() {
  int nIndex = Peers().settingByte(kAutoPowerOffSettingIndex);
  if (nIndex < 0) nIndex = 0;
  if (nIndex > 5) nIndex = 5;  // the table has six entries
  g_nAutoIndex.store(nIndex, std::memory_order_relaxed);
  g_nTimeout.store(kTimeouts[nIndex], std::memory_order_relaxed);
  g_nSeconds.store(0, std::memory_order_relaxed);
}

void autoPowerOffTick() {
  if (g_nAutoIndex.load(std::memory_order_relaxed) == 0) return;
  if (Peers().isPlaybackActive()) {
    g_nSeconds.store(0, std::memory_order_relaxed);
    return;
  }
  if (g_nSubTicks.fetch_add(1, std::memory_order_relaxed) + 1 < kTicksPerSecond) return;
  g_nSubTicks.store(0, std::memory_order_relaxed);
  const int nSeconds = g_nSeconds.fetch_add(1, std::memory_order_relaxed) + 1;
  if (nSeconds < g_nTimeout.load(std::memory_order_relaxed)) return;
  // Counting stopped: the counter keeps growing; the power-off follows at the first second
  // after counting starts again, unless the counter is reset first.
  if (g_byCounting.load(std::memory_order_relaxed) == 0) return;
  if (g_bySequenceRun.load(std::memory_order_acquire) != 0) return;
  std::printf("AUTO POWER OFF!!!\n");
  std::fflush(stdout);
  PowerOff(true);
}

void resetAutoPowerOffCounter() { g_nSeconds.store(0, std::memory_order_relaxed); }
void stopAutoPowerOffCount() { g_byCounting.store(0, std::memory_order_relaxed); }
void startAutoPowerOffCount() { g_byCounting.store(1, std::memory_order_relaxed); }

namespace batteryLevelBuffer {
void init() {
  {
    CByteSpinGuard oGuard(g_byRingLock);
    for (int& rn : g_anRing) rn = kInitialReading;  // the write index stays where it is
    g_nAverage.store(kInitialReading, std::memory_order_relaxed);
  }
  g_byRingInitialised.store(1, std::memory_order_relaxed);
}
}  // namespace batteryLevelBuffer

void setDcJack(bool connected) { g_byDcJack.store(connected ? 1 : 0, std::memory_order_relaxed); }
bool isDcJackConnected() { return DcJack(); }

void requestDcJackData() {
  const uint8_t aby[2] = {0xD1, 0x00};
  Peers().keyScannerSend(aby, 2);
}

void requestBatteryData() {
  const uint8_t aby[2] = {0xD0, 0x01};
  Peers().keyScannerSend(aby, 2);
}

void batteryTick() {
  if (!DcJack() && g_nAverage.load(std::memory_order_relaxed) < BatteryLevelEmpty &&
      g_bySequenceRun.load(std::memory_order_acquire) == 0) {
    std::printf("Power Off -- BATTERY EMPTY\n");
    std::fflush(stdout);
    PowerOff(true);
  }
  if (g_nBatteryTicks.fetch_add(1, std::memory_order_relaxed) + 1 < kBatteryTicksPerSample) return;
  g_nBatteryTicks.store(0, std::memory_order_relaxed);
  if (!ReadingsTaken()) return;
  FeedAndUpdate(g_nLastReading.load(std::memory_order_relaxed));
}

void setBatteryLevel(int reading) {
  if (!ReadingsTaken()) return;  // not even the last reading changes
  g_nLastReading.store(reading, std::memory_order_relaxed);
  FeedAndUpdate(reading);
  g_nBatteryTicks.store(0, std::memory_order_relaxed);
}

int getBatteryLevel() { return g_nLastReading.load(std::memory_order_relaxed); }

BatteryIndicationLevel getBatteryIndicationLevel() {
  return BatteryIndicationLevel(g_nIndication.load(std::memory_order_relaxed));
}

bool isBatteryEmptyAlert() { return !DcJack() && g_nAverage.load(std::memory_order_relaxed) < AlertLevel(); }
bool isBatteryEmpty() { return !DcJack() && g_nAverage.load(std::memory_order_relaxed) < BatteryLevelEmpty; }

int autoPowerOffTimeout() { return g_nTimeout.load(std::memory_order_relaxed); }
int autoPowerOffSeconds() { return g_nSeconds.load(std::memory_order_relaxed); }
int batteryAverage() { return g_nAverage.load(std::memory_order_relaxed); }
int powerOffRuns() { return g_nRuns.load(std::memory_order_relaxed); }

}  // namespace power
}  // namespace api
