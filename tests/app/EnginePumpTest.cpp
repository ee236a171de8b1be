/*
 * Runs the engine pump against recording fakes and checks what a cycle does with its input. Bytes
 * queued as kernel or sequencer output are framed into messages and routed, style requests are
 * looked up, and bytes from the MIDI input callback go on to the kernel. Further tests cover the
 * millisecond count, a special boot mode and work handed over by other threads. The kernel port
 * and the startup flags are shared by the whole process, so tests that run the pump reset the
 * flags first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDITXDriver.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "app/AppReady.h"
#include "app/EnginePump.h"
#include "app/PumpHandOff.h"
#include "app/kit/RecordingServices.h"
#include "tests/app/midi/PumpKit.h"

namespace {

// The pump's working directory holds a configuration with device 0, so its ports open.
// The kernel's own output ring, as its MIDI out module fills it.
void PutKernelOutput(const std::vector<int>& rkvBytes) {
  IMIDITXDriver* poOut = dynamic_cast<IMIDITXDriver*>(CSysApiInstance::Instance().FindDriver("MIDIBufferTXDriver"));
  ASSERT_NE(nullptr, poOut);
  for (int n : rkvBytes) poOut->PutByte(BYTE(n));
}

// nLength counts the F0 and F7 at the ends, so it must be at least 2: SysEx(300) holds 298 data
// bytes of 11.
std::vector<int> SysEx(int nLength) {
  std::vector<int> v(size_t(nLength), 0x11);
  v.front() = 0xF0;
  v.back() = 0xF7;
  return v;
}
std::vector<int> Join(std::vector<int> v, const std::vector<int>& rkvMore) {
  v.insert(v.end(), rkvMore.begin(), rkvMore.end());
  return v;
}
// Each byte becomes a space and two digits, which with the ending zero fill sz exactly. The
// leading space makes "3:" + Hex(...) match the routed form, as in "3: F0 11".
std::string Hex(const std::vector<int>& rkv) {
  std::string s;
  char sz[4];
  for (int n : rkv) {
    std::snprintf(sz, sizeof sz, " %02X", n);
    s += sz;
  }
  return s;
}

test::RecordingServices* g_poFakes = nullptr;
// Installed as the hook that runs during a style lookup, so request 7 arrives in the middle of
// applying request 4.
void StoreRequestDuringApply() { requestStylePerformance(7); }

// One pump cycle: what the two outputs hold before it, the style request made, and the messages
// expected from it, written as a port number and the bytes. The rows run in order on one pump, so
// some depend on the row before.
struct SCycle {
  const char* m_pszWhat;
  std::vector<int> m_vKernelOut;
  std::vector<int> m_vSequencerOut;
  int m_nStyleRequest;  // -2: none
  std::vector<std::string> m_vRouted;
};

TEST(EnginePumpTest, CyclesFrameKernelAndSequencerOutputAndApplyStyleRequests) {
  pumpkit::EnterFolderWithOpenPorts("m52600-pump");
  test::RecordingServices oFakes;
  g_poFakes = &oFakes;
  app::resetStartupFlags();
  app::EnginePump oPump;
  ASSERT_TRUE(oPump.enter());
  ASSERT_TRUE(CKernelHostPort::Instance().IsStarted());
  EXPECT_TRUE(oPump.fromVarix()->IsOpen());
  const std::vector<std::string> vEntry = {"openMidiOutput(0)",      "openMidiOutput(0)",    "initSongSequencer",
                                           "resetMidiClockDetector", "recallCurrentSetList", "loadSettingData",
                                           "keyScannerSendStart"};
  EXPECT_EQ(vEntry, oFakes.Log());
  oFakes.ClearLog();
  oFakes.AdvanceMs(2);
  oPump.cycle();  // the kernel's first tick
  oFakes.TakeRouted();

  const std::vector<int> vLongSysEx = SysEx(300);
  const std::vector<int> vHugeSysEx = SysEx(2100);
  // The two streams differ across cycles. Kernel output ending in a lone 90 loses it, so 3C 64 in
  // the next cycle routes nothing, while a sequencer SysEx begun as F0 43 10 is held until 4C F7
  // completes it. In both, a status byte where data is due drops the unfinished message and starts
  // a new one: 90 3C B0 07 64 gives B0 07 64.
  const SCycle kaCycles[] = {
      {"two messages", {0x90, 0x3C, 0x64, 0xC0, 0x05}, {}, -2, {"2: 90 3C 64", "2: C0 05"}},
      {"real-time byte on the open port", {0xF8, 0xFA}, {}, -2, {"2: F8", "2: FA"}},
      {"lone status at the end", {0x80, 0x3C, 0x40, 0x90}, {}, -2, {"2: 80 3C 40"}},
      {"its data in the next cycle", {0x3C, 0x64}, {}, -2, {}},
      {"status in a data place", {0x90, 0x3C, 0xB0, 0x07, 0x64, 0xD0}, {}, -2, {"2: B0 07 64"}},
      {"stray bytes", {0x40, 0xF0, 0xF7, 0xF9, 0xFE, 0xE0, 0x00, 0x40}, {}, -2, {"2: E0 00 40"}},
      {"sequencer SysEx begins", {}, {0xF0, 0x43, 0x10}, -2, {}},
      {"and ends a cycle later", {}, {0x4C, 0xF7, 0x91, 0x40, 0x50}, -2, {"3: F0 43 10 4C F7", "3: 91 40 50"}},
      {"tempo meta", {}, {0xFF, 0x51, 0x8C, 0xFF, 0x2F, 0x00, 0xC1, 0x02}, -2, {"3: FF 51 8C", "3: C1 02"}},
      {"sequencer status in a data place", {}, {0x92, 0x40, 0xA2, 0x40, 0x10}, -2, {"3: A2 40 10"}},
      {"SysEx over 255 bytes", {}, vLongSysEx, -2, {"3:" + Hex(vLongSysEx)}},
      {"SysEx over 2048 bytes dropped whole", {}, Join(vHugeSysEx, {0x93, 0x30, 0x40}), -2, {"3: 93 30 40"}},
      {"style performance", {}, {}, 3, {}},
      {"music style", {}, {}, 1003, {}},
      {"request stored during the apply", {}, {}, 4, {}},
      {"kept for the next cycle", {}, {}, -2, {}},
  };
  for (const SCycle& rkCycle : kaCycles) {
    SCOPED_TRACE(rkCycle.m_pszWhat);
    PutKernelOutput(rkCycle.m_vKernelOut);
    oFakes.QueueSequencerBytes(rkCycle.m_vSequencerOut);
    if (rkCycle.m_nStyleRequest == 4) oFakes.m_pfnDuringStyleLookup = &StoreRequestDuringApply;
    // Values from 1000 up mean music styles, so 1003 asks for music style 3; 0 to 999 ask for a
    // style performance, and -2 asks for nothing.
    if (rkCycle.m_nStyleRequest >= 1000)
      requestMusicStyle(rkCycle.m_nStyleRequest - 1000);
    else if (rkCycle.m_nStyleRequest >= 0)
      requestStylePerformance(rkCycle.m_nStyleRequest);
    oFakes.AdvanceMs(2);
    oPump.cycle();
    EXPECT_EQ(rkCycle.m_vRouted, oFakes.TakeRouted());
    // Bytes that made no whole message must be taken out too, so both outputs are empty after the
    // cycle.
    EXPECT_EQ(0, CKernelHostPort::Instance().GetMidiOutCount());
    EXPECT_EQ(0, oFakes.getSequencerMidiOutCount());
  }
  // Request 7, stored while 4 was being applied, must not be lost when that apply ends: it is
  // looked up in the next cycle, which makes no request of its own.
  const std::vector<std::string> vStyles = {"stylePerformanceAt(3)", "getMusicStylePerformance(3)",
                                            "stylePerformanceAt(4)", "stylePerformanceAt(7)"};
  EXPECT_EQ(vStyles, oFakes.Log());
  EXPECT_EQ(-1, getPendingStyleRequest());
  EXPECT_EQ(7, getCurrentStyleRequest());

  // Bytes the hub writes for the engine reach the kernel in the next cycle.
  const BYTE abyNote[3] = {0x90, 0x3C, 0x64};
  midiInDataCallback(MIM_DATA, abyNote);
  EXPECT_EQ(3, oPump.toVarix()->GetCount());
  oFakes.AdvanceMs(2);
  oPump.cycle();
  EXPECT_EQ(0, oPump.toVarix()->GetCount());

  oFakes.ClearLog();
  oPump.exit();
  EXPECT_FALSE(CKernelHostPort::Instance().IsStarted());
  EXPECT_EQ(std::vector<std::string>{"closeSongSequencer"}, oFakes.Log());
  // The input port is gone: what the hub writes now is dropped, not written into freed memory.
  midiInDataCallback(MIM_DATA, abyNote);
  g_poFakes = nullptr;
}

TEST(EnginePumpTest, MillisecondsAreMonotonicTimeInSixtyFourBitsHandedOnModuloTwoToThe32) {
  struct SCase {
    int64_t m_nStartNs, m_nNowNs;
    uint32_t m_dwMs;
  };
  const int64_t kDay = 86400000LL * 1000000;
  // 25 days are 2160000000 ms, above 2^31 (2147483648); 50 days are 4320000000 ms, which leaves
  // 25032704 after taking off 2^32.
  const SCase kaCases[] = {
      {0, 1999999, 1},                                            // truncated
      {5000000000LL, 5002000000LL, 2},                            // from the start, not from zero
      {-3000000, 1000000, 4},                                     // a start before the clock's zero
      {0, 25 * kDay, uint32_t(25LL * 86400000)},                  // past 2^31 ms: no signed overflow
      {0, 50 * kDay, uint32_t((50LL * 86400000) % (1LL << 32))},  // past 2^32 ms: wraps
  };
  for (const SCase& rk : kaCases) EXPECT_EQ(rk.m_dwMs, app::pumpMilliseconds(rk.m_nStartNs, rk.m_nNowNs));
}

TEST(EnginePumpTest, SpecialBootModeMakesNoPortNoKernelAndReturnsOnTheStop) {
  test::RecordingServices oFakes;
  oFakes.m_nBootMode = 12;
  app::resetStartupFlags();
  // Requested before the run, which takes place on this same thread, so nothing here could ask for
  // the stop later.
  requestEnginePumpStop();
  runEnginePump();
  EXPECT_FALSE(CKernelHostPort::Instance().IsStarted());
  EXPECT_EQ(std::vector<std::string>{"resetMidiClockDetector"}, oFakes.Log());
  app::resetStartupFlags();
}

// Two threads hand changes of one plain counter to the running pump: each runs on the pump's
// thread, one at a time, and is done when its call returns; once the pump has stopped they
// run on the caller's thread.
TEST(EnginePumpTest, WorkHandedOverRunsOnThePumpsThreadBetweenCyclesAndOnTheCallerOnceItStops) {
  pumpkit::EnterFolderWithOpenPorts("m52600-handoff");
  test::RecordingServices oFakes;
  app::resetStartupFlags();
  app::EnginePump oPump;
  ASSERT_TRUE(oPump.enter());
  auto poPumpThread = std::make_unique<pumpkit::PumpThread>(oPump);
  const std::thread::id tPump = poPumpThread->id();
  // Not atomic, so a dependable total of 100, from two threads making 50 changes each, rests on
  // the work running one piece at a time.
  int nCounter = 0;
  std::atomic<int> nOffPump{0};
  auto fnHandOver = [&] {
    for (int i = 0; i < 50; ++i) {
      int nSeen = -1;
      // Capturing locals by reference works because the call returns only after the work has run;
      // nSeen would still be -1 if it came back early.
      app::runBetweenPumpCycles([&] {
        if (std::this_thread::get_id() != tPump) nOffPump.fetch_add(1);
        nSeen = ++nCounter;
      });
      EXPECT_GT(nSeen, 0);  // written on the pump's thread, read here after the return
    }
  };
  std::thread oFirst(fnHandOver), oSecond(fnHandOver);
  oFirst.join();
  oSecond.join();
  EXPECT_EQ(100, nCounter);
  EXPECT_EQ(0, nOffPump.load());

  poPumpThread.reset();
  oPump.exit();
  std::thread::id tRanOn;
  app::runBetweenPumpCycles([&] { tRanOn = std::this_thread::get_id(); });
  EXPECT_EQ(std::this_thread::get_id(), tRanOn);
  app::resetStartupFlags();
}

// What the audio thread posts is copied, run in order at the pump's next hand-over, and
// refused (counted) once the queue is full, never waited for.
TEST(EnginePumpTest, ChangesPostedFromTheAudioThreadRunInOrderAtTheNextHandOver) {
  // Runs whatever is still queued, so that all kPostedQueue places are free for the posts below.
  app::runHandedOverWork();
  static std::vector<int> s_vRan;
  s_vRan.clear();
  const auto fnRun = [](const void* pv) { s_vRan.push_back(*static_cast<const int*>(pv)); };
  const uint32_t uDropped = app::droppedPostCount();
  std::thread([&] {
    // The same i is posted by address and then incremented, so reading back 0, 1, 2 and so on
    // shows that each post copied its bytes. The three posts past kPostedQueue are refused and
    // raise the dropped count by 3.
    for (int i = 0; i < int(app::kPostedQueue) + 3; ++i)
      EXPECT_EQ(i < int(app::kPostedQueue), app::postBetweenPumpCycles(fnRun, &i, sizeof i)) << i;
  }).join();
  EXPECT_EQ(uDropped + 3, app::droppedPostCount());
  EXPECT_TRUE(s_vRan.empty());
  app::runHandedOverWork();
  ASSERT_EQ(size_t(app::kPostedQueue), s_vRan.size());
  for (int i = 0; i < int(app::kPostedQueue); ++i) EXPECT_EQ(i, s_vRan[size_t(i)]);
  const char kaby[app::kPostedBytes + 1] = {};
  // The queue has just been emptied, so this refusal comes from the size alone, one byte over
  // kPostedBytes.
  EXPECT_FALSE(app::postBetweenPumpCycles(fnRun, kaby, sizeof kaby));
}

}  // namespace
