/*
 * Checks the power-off sequence, the idle timer that starts it, and the battery averaging and
 * alert levels behind it. PowerRecorder replaces the power service's peers with functions that log
 * each call or answer from its fields, so nothing is really unmounted or switched off. Tests set
 * the fields, drive the service with readings and ticks, then compare the log with Sequence. Time
 * is counted in ticks, twenty to the idle second, so long timeouts run without waiting. The last
 * two tests call the service from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BoardRoot.h"
#include "app/ServiceTables.h"
#include "services/Power.h"

namespace power = api::power;

namespace {
using Lines = std::vector<std::string>;

// Records what the sequence and the ticks call; the settings bytes, the boot mode, the audio
// thread and the playback state are fields.
class PowerRecorder {
 public:
  // s_po is set first because the installed functions reach the recorder through it. They capture
  // nothing, so only one recorder can be in use at a time. The other peers are kept as they were;
  // only the power entries are replaced.
  PowerRecorder() {
    s_po = this;
    power::resetPowerState();
    services::ServicePeers tPeers = services::servicePeers();
    services::PowerPeers& t = tPeers.power;
    t.showPowerOff = [] {
      s_po->add("show");
      // Held until the other trigger has returned, when a test asks for it.
      for (int i = 0; i < 5000 && s_po->m_pnReturned && s_po->m_pnReturned->load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    t.saveSettings = [] { s_po->add("save"); };
    // Any index other than the auto power-off one is answered with the battery type.
    t.settingByte = [](int n) { return n == power::kAutoPowerOffSettingIndex ? s_po->m_nAutoIndex : s_po->m_nBatteryType; };
    t.isSpecialBootMode = [] { return s_po->m_bSpecial; };
    t.stopAudioThread = [] { s_po->add("stop audio"); };
    // Counts its own calls: with the default of 2, the first two polls say no and the third says
    // yes.
    t.isAudioThreadStopped = [] { return ++s_po->m_nPolls > s_po->m_nAudioStopsAfter; };
    t.deleteActivePlayer = [] { s_po->add("delete player"); };
    t.runShellCommand = [](const char* psz) {
      s_po->add(std::string("sh ") + psz);
      return 1;
    };
    t.sleepMs = [](int n) {
      // No real sleep happens. The 1 ms waits are left out of the log because their number depends
      // on the audio polling, while the sequence's 2000 ms pause has to show up.
      if (n != 1) s_po->add("sleep " + std::to_string(n));
    };
    t.sendPowerOffCommands = [] { s_po->add("commands"); };
    t.isPlaybackActive = [] { return s_po->m_bPlayback; };
    t.keyScannerSend = [](const uint8_t* pby, int n) {
      std::string s = "key scanner";
      for (int i = 0; i < n; ++i) s += " " + std::to_string(pby[i]);
      s_po->add(s);
    };
    services::installServicePeers(tPeers);
  }
  // The program's peers go back before s_po is cleared; in the other order, a call in between
  // would go through a null pointer.
  ~PowerRecorder() {
    services::installServicePeers(app::programServicePeers());
    power::resetPowerState();
    s_po = nullptr;
  }
  // Empties the log as it returns it, so the next take() covers only later calls. count() leaves
  // the log alone.
  Lines take() {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    Lines v;
    v.swap(m_vCalls);
    return v;
  }
  int count(const std::string& s) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    int n = 0;
    for (const std::string& r : m_vCalls) n += r == s;
    return n;
  }

  int m_nAutoIndex = 0;
  int m_nBatteryType = 0;
  bool m_bSpecial = false;
  bool m_bPlayback = false;
  int m_nAudioStopsAfter = 2;  // polls
  std::atomic<int> m_nPolls{0};
  std::atomic<int>* m_pnReturned = nullptr;

 private:
  // Locked because the sequence can be started from different threads while the test reads the
  // log.
  void add(const std::string& s) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_vCalls.push_back(s);
  }
  static inline PowerRecorder* s_po = nullptr;
  std::mutex m_oMutex;
  Lines m_vCalls;
};

// The expected log of one full run. Saving is the only optional step; the umount path goes through
// boardPath so that it follows the board root in use.
Lines Sequence(bool bSaved) {
  Lines v = {"show"};
  if (bSaved) v.push_back("save");
  const std::string sUmount = "sh umount '" + app::boardPath("/home/root/usb") + "'";
  for (const char* psz : {"stop audio", "delete player", "sh sync", "sh sync"}) v.push_back(psz);
  v.push_back(sUmount);
  for (const char* psz : {"sleep 2000", "sh sync", "commands"}) v.push_back(psz);
  return v;
}

// Four readings of n after init: the average is n.
void Average(int n) {
  power::batteryLevelBuffer::init();
  // The ring holds four readings, so four equal ones push out every starting value.
  for (int i = 0; i < 4; ++i) power::setBatteryLevel(n);
}

void Ticks(int n) {
  for (int i = 0; i < n; ++i) power::autoPowerOffTick();
}
}  // namespace

// Settings are saved with the adapter in at any charge, or on battery at or above the alert level:
// 4064 for type 0 and 4944 for type 1. A special boot mode rules saving out even with the adapter.
TEST(PowerTest, SequenceRunsEveryStepInOrderAndSavesOnlyWhenAllowed) {
  struct SCase {
    const char* m_pszName;
    bool m_bDcJack;
    int m_nAverage;
    int m_nBatteryType;
    bool m_bSpecial;
    bool m_bSaved;
  };
  const SCase kaCases[] = {
      {"adapter in, battery nearly empty", true, 1000, 0, false, true},
      {"Alkaline at the alert level", false, 4064, 0, false, true},
      {"Alkaline just below it", false, 4063, 0, false, false},
      {"Ni-MH at its alert level", false, 4944, 1, false, true},
      {"Ni-MH just below it", false, 4943, 1, false, false},
      {"adapter in, special boot mode", true, 10000, 0, true, false},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    PowerRecorder oRecorder;
    oRecorder.m_nBatteryType = rk.m_nBatteryType;
    Average(rk.m_nAverage);
    power::setDcJack(rk.m_bDcJack);
    oRecorder.m_bSpecial = rk.m_bSpecial;
    power::powerOff();
    EXPECT_EQ(Sequence(rk.m_bSaved), oRecorder.take());
    // Each row builds a new recorder, which resets the power state, so the run count starts from
    // zero.
    EXPECT_EQ(1, power::powerOffRuns());
  }
}

TEST(PowerTest, AudioStopPollGivesUpAfterFiveHundredMillisecondsWithADiagnostic) {
  PowerRecorder oRecorder;
  // Far more polls than the service makes, so only its own limit can end the wait.
  oRecorder.m_nAudioStopsAfter = 1 << 30;  // never
  testing::internal::CaptureStdout();
  power::powerOff();
  const std::string sOut = testing::internal::GetCapturedStdout();
  // No battery reading was fed, so the average is still its starting 10000 and saving is expected.
  EXPECT_EQ(Sequence(true), oRecorder.take());  // the rest of the sequence still runs
  EXPECT_LE(oRecorder.m_nPolls.load(), 502);
  EXPECT_GE(oRecorder.m_nPolls.load(), 500);
  EXPECT_NE(std::string::npos, sOut.find("[Power] the audio thread did not stop within 500 ms")) << sOut;
}

TEST(PowerTest, AutoPowerOffCountsIdleSecondsAndPowersOffOnceAtTheTimeout) {
  PowerRecorder oRecorder;
  oRecorder.m_nAutoIndex = 1;  // 300 s
  power::setDcJack(true);
  power::setAutoPowerOffTime();
  EXPECT_EQ(300, power::autoPowerOffTimeout());
  testing::internal::CaptureStdout();
  // 300 s at 20 ticks each is 6000 ticks; this stops at 5999, and the single tick after it must
  // trigger.
  Ticks(300 * 20 - 1);
  EXPECT_EQ(0, power::powerOffRuns());
  Ticks(1);
  EXPECT_EQ(1, power::powerOffRuns());
  // The power is about to go: the ticks do not start it again every second.
  Ticks(20 * 20);
  EXPECT_EQ(1, power::powerOffRuns());
  // The power button (or the script) repeats the whole sequence.
  oRecorder.take();
  power::powerOff();
  EXPECT_EQ(2, power::powerOffRuns());
  EXPECT_EQ(Sequence(true), oRecorder.take());
  const std::string sOut = testing::internal::GetCapturedStdout();
  // One line for two runs: the message belongs to the timer, and calling powerOff directly does
  // not print it.
  EXPECT_EQ(sOut, "AUTO POWER OFF!!!\n");
}

TEST(PowerTest, AutoPowerOffInputPlaybackAndStoppedCounting) {
  struct SCase {
    const char* m_pszName;
    int m_nIndex;
    // A plain function pointer, so the scenarios cannot capture anything and are handed the
    // recorder instead.
    void (*m_pfnScenario)(PowerRecorder&);
    int m_nRuns;
  };
  const SCase kaCases[] = {
      {"a key press starts the count again", 1,
       [](PowerRecorder&) {
         Ticks(299 * 20);
         power::resetAutoPowerOffCounter();
         // 299 s before and 299 s after the reset add up to well over 300, so this passes only if
         // the count really went back to zero.
         Ticks(299 * 20);
       },
       0},
      {"while a song plays the counter stays at 0", 1,
       [](PowerRecorder& ro) {
         ro.m_bPlayback = true;
         Ticks(400 * 20);
         EXPECT_EQ(0, power::autoPowerOffSeconds());
       },
       0},
      {"stopped counting: the power-off follows one second after it starts again", 1,
       [](PowerRecorder&) {
         power::stopAutoPowerOffCount();
         // Idle time still adds up while stopped; only the power-off is held back. After 400 s the
         // 300 s limit is already passed, so the first full second after the restart, 20 ticks,
         // triggers it.
         Ticks(400 * 20);
         EXPECT_EQ(0, power::powerOffRuns());
         power::startAutoPowerOffCount();
         Ticks(19);
         EXPECT_EQ(0, power::powerOffRuns());
         Ticks(1);
       },
       1},
      {"index 0 is off", 0, [](PowerRecorder&) { Ticks(8000 * 20); }, 0},
      {"index 9 acts as 5 (120 minutes)", 9,
       [](PowerRecorder&) {
         EXPECT_EQ(7200, power::autoPowerOffTimeout());
         Ticks(7200 * 20 - 1);
         EXPECT_EQ(0, power::powerOffRuns());
         Ticks(1);
       },
       1},
      {"index 255 acts as 5", 255, [](PowerRecorder&) { EXPECT_EQ(7200, power::autoPowerOffTimeout()); }, 0},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    PowerRecorder oRecorder;
    oRecorder.m_nAutoIndex = rk.m_nIndex;
    // The setting has to be in place before this call, which works out the timeout from it.
    power::setAutoPowerOffTime();
    testing::internal::CaptureStdout();
    rk.m_pfnScenario(oRecorder);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rk.m_nRuns, power::powerOffRuns());
  }
}

// After init the ring holds four values of 10000, so one reading of 8000 gives (30000 + 8000) / 4
// = 9500. From the fifth reading on, the oldest fed reading drops out: three of 8000 and one of
// 1000 give 6250. For type 0, Low starts between 9000 and 8500; for type 1, between 8250 and 7375.
TEST(PowerTest, BatteryAverageAndIndicationSteps) {
  struct SStep {
    int m_nReading;  // -1: DC jack connected, -2: DC jack removed
    int m_nAverage;
    int m_nIndication;
  };
  struct SCase {
    const char* m_pszName;
    int m_nBatteryType;
    std::vector<SStep> m_vSteps;
  };
  using L = power::BatteryIndicationLevel;
  const SCase kaCases[] = {
      {"three readings of 8000: 8500 and Low; below 4064 EmptyAlert",
       0,
       {{8000, 9500, L::BatteryIndicationLevelHigh},
        {8000, 9000, L::BatteryIndicationLevelHigh},
        {8000, 8500, L::BatteryIndicationLevelLow},
        {1000, 6250, L::BatteryIndicationLevelLow},
        {1000, 4500, L::BatteryIndicationLevelLow},
        {1000, 2750, L::BatteryIndicationLevelEmptyAlert},
        {1000, 1000, L::BatteryIndicationLevelEmptyAlert}}},
      {"one step per update: from High straight to a low average only reaches Low",
       0,
       {{0, 7500, L::BatteryIndicationLevelLow}, {0, 5000, L::BatteryIndicationLevelLow},
        {0, 2500, L::BatteryIndicationLevelEmptyAlert}}},
      {"on battery it never rises",
       0,
       {{0, 7500, L::BatteryIndicationLevelLow}, {10000, 7500, L::BatteryIndicationLevelLow},
        {10000, 7500, L::BatteryIndicationLevelLow}, {10000, 7500, L::BatteryIndicationLevelLow},
        {10000, 10000, L::BatteryIndicationLevelLow}}},
      {"the DC jack sets High at the next update",
       0,
       {{0, 7500, L::BatteryIndicationLevelLow}, {-1, 7500, L::BatteryIndicationLevelLow},
        {0, 5000, L::BatteryIndicationLevelHigh}}},
      {"Ni-MH thresholds", 1,
       {{6500, 9125, L::BatteryIndicationLevelHigh}, {6500, 8250, L::BatteryIndicationLevelHigh},
        {6500, 7375, L::BatteryIndicationLevelLow}, {3000, 5625, L::BatteryIndicationLevelLow},
        {3000, 4750, L::BatteryIndicationLevelEmptyAlert}}},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    PowerRecorder oRecorder;
    oRecorder.m_nBatteryType = rk.m_nBatteryType;
    power::batteryLevelBuffer::init();
    for (const SStep& rkStep : rk.m_vSteps) {
      if (rkStep.m_nReading == -1)
        power::setDcJack(true);
      else
        power::setBatteryLevel(rkStep.m_nReading);
      EXPECT_EQ(rkStep.m_nAverage, power::batteryAverage()) << rkStep.m_nReading;
      EXPECT_EQ(rkStep.m_nIndication, power::getBatteryIndicationLevel()) << rkStep.m_nReading;
    }
  }
}

// Both limits are strict: 4064 is no alert for type 0, and 1240 is not empty while 1239 is. An
// average of 4900 is an alert for type 1 only. With the DC jack in, even 1000 raises neither.
TEST(PowerTest, AlertAndEmptyQueriesFollowTheBatteryType) {
  struct SCase {
    int m_nAverage, m_nType;
    bool m_bDcJack, m_bAlert, m_bEmpty;
  };
  const SCase kaCases[] = {{4000, 0, false, true, false}, {4064, 0, false, false, false}, {4900, 1, false, true, false},
                           {4900, 0, false, false, false}, {1239, 0, false, true, true},   {1240, 1, false, true, false},
                           {1000, 0, true, false, false}};
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(std::to_string(rk.m_nAverage) + " type " + std::to_string(rk.m_nType));
    PowerRecorder oRecorder;
    oRecorder.m_nBatteryType = rk.m_nType;
    Average(rk.m_nAverage);
    power::setDcJack(rk.m_bDcJack);
    EXPECT_EQ(rk.m_bAlert, power::isBatteryEmptyAlert());
    EXPECT_EQ(rk.m_bEmpty, power::isBatteryEmpty());
  }
}

TEST(PowerTest, ReadingsBeforeTheRingIsReadyAreIgnoredOutsideTheSpecialModes) {
  PowerRecorder oRecorder;
  power::setBatteryLevel(5000);
  EXPECT_EQ(10000, power::getBatteryLevel());  // not even the last reading
  EXPECT_EQ(10000, power::batteryAverage());
  oRecorder.m_bSpecial = true;
  power::setBatteryLevel(5000);
  EXPECT_EQ(5000, power::getBatteryLevel());
  // The accepted 5000 takes the place of the single 10000, leaving three zeros: 5000 / 4 = 1250.
  EXPECT_EQ(5000 / 4, power::batteryAverage());  // the ring is 10000, 0, 0, 0 at start
}

TEST(PowerTest, BatteryTickSamplesEveryHundredCallsAndAnEmptyBatteryPowersOffOnceWithoutSaving) {
  PowerRecorder oRecorder;
  power::batteryLevelBuffer::init();
  power::setBatteryLevel(6000);  // average 9000; the tick counter restarts
  // One call short of a sample, so the average must not move yet.
  for (int i = 0; i < 99; ++i) power::batteryTick();
  EXPECT_EQ(9000, power::batteryAverage());
  power::batteryTick();  // the last reading fed once more
  // The 6000 is now in the ring twice: (6000 + 6000 + 10000 + 10000) / 4 = 8000.
  EXPECT_EQ(8000, power::batteryAverage());

  for (int i = 0; i < 4; ++i) power::setBatteryLevel(1000);
  oRecorder.take();
  testing::internal::CaptureStdout();
  // Enough calls for four samples, each finding the battery empty at 1000, yet only one sequence
  // may run. That average is also below the alert level, so the save step is missing.
  for (int i = 0; i < 400; ++i) power::batteryTick();
  const std::string sOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Sequence(false), oRecorder.take());
  EXPECT_EQ(1, power::powerOffRuns());
  EXPECT_EQ("Power Off -- BATTERY EMPTY\n", sOut);
}

TEST(PowerTest, RequestsGoToTheKeyScanner) {
  PowerRecorder oRecorder;
  power::requestDcJackData();
  power::requestBatteryData();
  // The request bytes are logged in decimal: 209 0 is D1 00 and 208 1 is D0 01.
  EXPECT_EQ((Lines{"key scanner 209 0", "key scanner 208 1"}), oRecorder.take());
}

// Two threads trigger at once (the power button on the key-scanner thread, the tick on the UI
// thread): one sequence runs, held until the other trigger has returned at once.
TEST(PowerTest, TwoThreadsTriggeringAtOnceRunOneSequence) {
  for (int nRound = 0; nRound < 10; ++nRound) {
    PowerRecorder oRecorder;
    std::atomic<int> nReturned{0};
    // The hold makes the two triggers overlap. Without it, the first sequence could finish before
    // the button thread called powerOff, which would then rightly run a second one.
    oRecorder.m_pnReturned = &nReturned;
    oRecorder.m_nAutoIndex = 1;
    power::setAutoPowerOffTime();
    // Leaves the timer one tick short, so the single tick on the other thread is the one that
    // triggers.
    Ticks(300 * 20 - 1);
    std::atomic<int> nReady{0};
    testing::internal::CaptureStdout();
    auto Start = [&] {
      nReady.fetch_add(1);
      // Each thread spins here until both have arrived, which brings the two triggers as close
      // together as possible. Either may win, so the checks below do not depend on which.
      while (nReady.load() < 2) {
      }
    };
    std::thread oButton([&] {
      Start();
      power::powerOff();
      nReturned.fetch_add(1);
    });
    std::thread oTick([&] {
      Start();
      power::autoPowerOffTick();
      nReturned.fetch_add(1);
    });
    oButton.join();
    oTick.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, oRecorder.count("show"));
    EXPECT_EQ(1, oRecorder.count("commands"));
    EXPECT_EQ(1, power::powerOffRuns());
  }
}

// The key-scanner thread feeds readings while the tick samples and another thread reads: every
// average is one of the ring's whole states.
TEST(PowerTest, RingFedFromTwoThreadsKeepsAWholeAverage) {
  PowerRecorder oRecorder;
  power::batteryLevelBuffer::init();
  std::atomic<bool> bStop{false};
  std::thread oScanner([&] {
    // The same value throughout limits the ring to five states, from no 8000 in it to four.
    for (int i = 0; i < 20000; ++i) power::setBatteryLevel(8000);
  });
  std::thread oTick([&] {
    for (int i = 0; i < 20000; ++i) power::batteryTick();
  });
  std::thread oReader([&] {
    while (!bStop.load()) {
      const int n = power::batteryAverage();
      // An average read halfway through an update could fall outside these five values.
      EXPECT_TRUE(n == 10000 || n == 9500 || n == 9000 || n == 8500 || n == 8000) << n;
      (void)power::getBatteryIndicationLevel();
    }
  });
  oScanner.join();
  oTick.join();
  // Set only after both feeding threads are done, so the reader runs alongside all of their
  // updates; it must come before the reader's join, as nothing else ends that loop.
  bStop = true;
  oReader.join();
  EXPECT_EQ(8000, power::batteryAverage());
  // 8000 is low enough for Low but well above the alert level of 4064, so the indication must stop
  // there.
  EXPECT_EQ(power::BatteryIndicationLevelLow, power::getBatteryIndicationLevel());
}
