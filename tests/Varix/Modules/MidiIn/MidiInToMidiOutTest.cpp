/*
 * Sends raw MIDI bytes through a running kernel, from MIDI in over a router link to MIDI out, and
 * compares the bytes that come out. The first fixture feeds the host port's own receive driver;
 * the second replaces it with a queue that leaves real-time bytes in the data stream, which the
 * start, continue and active sensing tests need. In both, Pump queues the input, advances host
 * time by 2 ms with one tick and drains the output. Parser state lives on between pumps of a test,
 * so a message or a running status may carry over.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Interfaces/TMI/MIDIRXDriver.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Modules/MidiIn/MidiIn.h"
#include "support/HostPortKit.h"

namespace {
const char kMidiInParam[3][32] = {"MIDIBufferRXDriver", "MIDIBufferTXDriver", ""};
const char kMidiOutParam[4][32] = {"MIDIBufferTXDriver", "", "", ""};
const SUserModuleDesc kModules[] = {
    {"MidiInModule", "MidiIn", kMidiInParam}, {"MidiOutModule", "MidiOut", kMidiOutParam}, {nullptr, nullptr, nullptr}};
// Maps each of the 16 tracks to itself, so a message leaves on the channel it came in on. The
// count 16 in kLinks has to agree with this table.
const BYTE kPairs[16][2] = {{0, 0}, {1, 1}, {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                            {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}};
const SRouterTrackLink kLinks[] = {{"MidiIn", "MidiOut", 16, kPairs, 1}, {nullptr, nullptr, 0, nullptr, 0}};

struct MidiInToMidiOut : testing::Test {
  void SetUp() override {
    SKernelConfig oConfig = test::EmptyConfig();
    oConfig.m_apEntries[SKernelConfig::kUserModules] = kModules;
    oConfig.m_apEntries[SKernelConfig::kRouterTrackLinks] = kLinks;
    s_oConfig = oConfig;
    CKernelHostPort::Instance().StartConfigured(SEngineStartParams{nullptr, 0, 0}, s_oConfig, nullptr);
  }
  void TearDown() override { CKernelHostPort::Instance().Stop(); }
  // One call is exactly one tick. Input beyond what a tick takes stays queued, and an empty
  // Pump({}) fetches the rest.
  std::vector<int> Pump(const std::vector<int>& vIn) {
    for (int n : vIn) CKernelHostPort::Instance().PutMidiInByte(BYTE(n));
    CKernelHostPort::Instance().Tick(m_dwNow += 2);
    return test::DrainMidiOut();
  }
  CMidiIn* MidiIn() { return static_cast<CMidiIn*>(CSysApiInstance::Instance().FindModule("MidiIn")); }
  static SKernelConfig s_oConfig;
  DWORD m_dwNow = 0;
};
SKernelConfig MidiInToMidiOut::s_oConfig;

struct SCase {
  const char* m_pszName;
  std::vector<int> m_vIn;
  std::vector<int> m_vOut;
};
}  // namespace

TEST_F(MidiInToMidiOut, BytesComeOutAsWholeMessages) {
  // All rows run through the same kernel, so each starts with the running status the one before
  // left. The stray data row therefore begins with 0xF6: without it 0x40 0x41 would complete a
  // controller message under the 0xB0 of the row above.
  const SCase aCases[] = {
      {"running status and velocity 0", {0x90, 0x3C, 0x64, 0x3E, 0x00}, {0x90, 0x3C, 0x64, 0x80, 0x3E, 0x7F}},
      {"controller on channel 6", {0xB5, 0x52, 0x44}, {0xB5, 0x52, 0x44}},
      {"mode controller", {0xB0, 0x7B, 0x00}, {0xB0, 0x7B, 0x00}},
      {"stray data bytes", {0xF6, 0x40, 0x41, 0xC3, 0x05}, {0xC3, 0x05}},
      {"status in mid-message", {0x92, 0x40, 0xE1, 0x00, 0x40}, {0xE1, 0x00, 0x40}},
      {"system status clears running status", {0x90, 0x40, 0x40, 0xF6, 0x41, 0x40}, {0x90, 0x40, 0x40}},
  };
  for (const SCase& ro : aCases) EXPECT_EQ(ro.m_vOut, Pump(ro.m_vIn)) << ro.m_pszName;
}

TEST_F(MidiInToMidiOut, AMessageSplitAcrossTicksIsCompletedInTheNext) {
  // The two bytes must produce nothing yet; the parser keeps them until the velocity arrives in
  // the next tick.
  EXPECT_TRUE(Pump({0x91, 0x30}).empty());
  EXPECT_EQ((std::vector<int>{0x91, 0x30, 0x50}), Pump({0x50}));
}

TEST_F(MidiInToMidiOut, ATickTakesAtMost512Bytes) {
  std::vector<int> vIn;
  for (int i = 0; i < 300; ++i) vIn.insert(vIn.end(), {0x90, 0x40, 0x40});
  EXPECT_EQ(510u, Pump(vIn).size());  // 170 whole messages, the 171st waits
  // The first tick took 512 of the 900 bytes. The other 388 and the two bytes waiting in the
  // parser make 390, or 130 messages.
  EXPECT_EQ(390u, Pump({}).size());
}

TEST_F(MidiInToMidiOut, InputFiltersAndVelocityClampApply) {
  MidiIn()->ApplyFilter(EVSC_NOTEON, 0, 1);
  // With note-on filtered on channel 0, the note-off is expected to vanish too; only the
  // controller comes out.
  EXPECT_EQ((std::vector<int>{0xB0, 7, 1}), Pump({0x90, 0x40, 0x40, 0x80, 0x40, 0x40, 0xB0, 7, 1}));
  // The filter has to be taken off again, or the velocity check below would see no note.
  MidiIn()->ApplyFilter(EVSC_NOTEON, 0, 0);
  MidiIn()->GetRouter()->SetVelocityIn(100);  // 100 + 39 is clamped to 127
  EXPECT_EQ((std::vector<int>{0x90, 0x40, 0x7F}), Pump({0x90, 0x40, 0x10}));
}

TEST_F(MidiInToMidiOut, TranspositionThroughTheRouterApplies) {
  // Track 0 is raised by five semitones: note 0x40 leaves as 0x45, with velocity unchanged.
  MidiIn()->GetRouter()->SetTrackTranspose(0, 5);
  EXPECT_EQ((std::vector<int>{0x90, 0x45, 0x40}), Pump({0x90, 0x40, 0x40}));
}

// The comparison is exact, so a second copy of the program change, as thru would add, fails it.
TEST_F(MidiInToMidiOut, ThruStartsOff) { EXPECT_EQ((std::vector<int>{0xC0, 1}), Pump({0xC0, 1})); }

// A keyboard's stream carries no active sensing: a held key stays held through seconds
// without data, whatever the watchdog counts meanwhile.
TEST_F(MidiInToMidiOut, HeldNotesStayHeldOnAStreamWithoutActiveSensing) {
  ASSERT_EQ((std::vector<int>{0x90, 0x40, 0x40}), Pump({0x90, 0x40, 0x40}));
  std::vector<int> vOut;
  // About 2000 empty ticks of 2 ms, well past the time after which the watchdog test below expects
  // silence.
  while (m_dwNow < 4000) {
    const std::vector<int> v = Pump({});
    vOut.insert(vOut.end(), v.begin(), v.end());
  }
  EXPECT_TRUE(vOut.empty());
  // The real note-off still passes afterwards, with its own velocity 0x40.
  EXPECT_EQ((std::vector<int>{0x80, 0x40, 0x40}), Pump({0x80, 0x40, 0x40}));
}

namespace {
// A receive driver that, as the application's ports do, keeps start and continue bytes in its
// data stream.
class CQueueRXDriver final : public IMIDIRXDriver {
 public:
  CQueueRXDriver() : IMIDIRXDriver("QueueRXDriver") {}
  BOOL Open(const void*) override { return TRUE; }
  BOOL Close(const void*) override { return TRUE; }
  // Hands over at most nCount bytes and answers how many there were, 0 on an empty queue.
  int Read(BYTE* pbyBuffer, int nCount) override {
    int n = 0;
    while (n < nCount && !m_dqBytes.empty()) pbyBuffer[n++] = Take();
    return n;
  }
  // An empty queue answers -1, which no byte value can equal.
  int GetByte() override { return m_dqBytes.empty() ? -1 : Take(); }
  int GetCount() override { return int(m_dqBytes.size()); }
  // Reports no real-time byte separately; such bytes reach MIDI in only through the data stream,
  // in their place among the others.
  BOOL GetSync(BYTE&, DWORD&) override { return FALSE; }
  void UngetSync() override {}
  void FlushSync() override {}
  // The queue must not be empty; both callers check that first.
  BYTE Take() {
    const BYTE by = m_dqBytes.front();
    m_dqBytes.pop_front();
    return by;
  }
  // Static, so a test can add bytes without holding the driver object that the start callback
  // creates. Bytes left unread would remain for the next test.
  static std::deque<BYTE> m_dqBytes;
};
std::deque<BYTE> CQueueRXDriver::m_dqBytes;

// The name must match the one the driver gives its base class, since that is how MIDI in is told
// which driver to use.
const char kQueueInParam[3][32] = {"QueueRXDriver", "", ""};
const SUserModuleDesc kQueueModules[] = {
    {"MidiInModule", "MidiIn", kQueueInParam}, {"MidiOutModule", "MidiOut", kMidiOutParam}, {nullptr, nullptr, nullptr}};
SKernelConfig s_oQueueConfig;

struct MidiInRunTest : testing::Test {
  void SetUp() override {
    s_oQueueConfig = test::EmptyConfig();
    s_oQueueConfig.m_apEntries[SKernelConfig::kUserModules] = kQueueModules;
    s_oQueueConfig.m_apEntries[SKernelConfig::kRouterTrackLinks] = kLinks;
    CKernelHostPort::Instance().StartConfigured(SEngineStartParams{nullptr, 0, 0}, s_oQueueConfig,
                                                [] { CSysApiInstance::Instance().RegisterDriver(new CQueueRXDriver); });
  }
  void TearDown() override { CKernelHostPort::Instance().Stop(); }
  // Puts the bytes straight into the driver's queue instead of going through the host port.
  std::vector<int> Pump(const std::vector<BYTE>& v) {
    CQueueRXDriver::m_dqBytes.insert(CQueueRXDriver::m_dqBytes.end(), v.begin(), v.end());
    CKernelHostPort::Instance().Tick(m_dwNow += 2);
    return test::DrainMidiOut();
  }
  DWORD m_dwNow = 0;
};
}  // namespace

// A start or continue byte ends the run: the bytes after it, already read from the driver,
// are parsed first in the next run, before what arrives meanwhile.
TEST_F(MidiInRunTest, BytesAfterAStartOrContinueWaitForTheNextRun) {
  // Eight bytes go in, but the run stops at 0xFA after the first note. 0x41 0x50 and what follows
  // are held back.
  EXPECT_EQ((std::vector<int>{0x90, 0x40, 0x40}), Pump({0x90, 0x40, 0x40, 0xFA, 0x41, 0x50, 0xFB, 0x42}));
  // The held bytes come first and still use running status 0x90. 0xFB then ends this run too, so
  // the new 0x60 waits behind the held 0x42.
  EXPECT_EQ((std::vector<int>{0x90, 0x41, 0x50}), Pump({0x60}));
  // Without new input, 0x42 and 0x60 now join into the third note.
  EXPECT_EQ((std::vector<int>{0x90, 0x42, 0x60}), Pump({}));
  EXPECT_TRUE(Pump({}).empty());
}

// Active sensing arms the watchdog (a driver that keeps 0xFE in its data stream, as a cable
// does). It counts level runs of 10 ms while the pump ticks every 2 ms: its 500 ms period is
// 50 ticks here. Once the bytes stop it silences the held notes once, at its first run more
// than 1000 ms of host time after the last data.
TEST_F(MidiInRunTest, WatchdogSilencesHeldNotesOnceWhenActiveSensingStops) {
  ASSERT_EQ((std::vector<int>{0x90, 0x40, 0x40}), Pump({0xFE, 0x90, 0x40, 0x40}));
  DWORD dwLastData = m_dwNow;
  // The sensing bytes fall on the ticks at 304, 606, 908 and 1210 ms. Gaps of about 300 ms stay
  // below the 500 ms period, so the held note must not be touched.
  while (m_dwNow < 1500) {  // active sensing every 300 ms
    const bool bSense = m_dwNow - dwLastData >= 300;
    EXPECT_TRUE(Pump(bSense ? std::vector<BYTE>{0xFE} : std::vector<BYTE>{}).empty());
    if (bSense) dwLastData = m_dwNow;
  }
  std::vector<int> vOut;
  DWORD dwAt = 0;
  // The last data came at 1210 ms, so the note-off is due between 2211 and 2310 ms. Running on to
  // 5000 ms leaves time for an unwanted second one to show.
  while (m_dwNow < 5000) {
    const std::vector<int> v = Pump({});
    // Keeps the time of the first output only; 0 can mean "none yet" because host time is already
    // past 1500 here.
    if (!v.empty() && !dwAt) dwAt = m_dwNow;
    vOut.insert(vOut.end(), v.begin(), v.end());
  }
  ASSERT_GE(vOut.size(), 3u);
  // Only status and note are compared; the velocity of the note-off is left open.
  EXPECT_EQ((std::vector<int>{0x80, 0x40}), std::vector<int>(vOut.begin(), vOut.begin() + 2));
  EXPECT_GT(dwAt - dwLastData, 1000u);
  EXPECT_LE(dwAt - dwLastData, 1100u);
  // Starts behind the first note-off. Data bytes are below 0x80 and cannot match the mask, so only
  // another note-off status fails, while other messages are allowed.
  for (size_t i = 3; i < vOut.size(); ++i) EXPECT_NE(0x80, vOut[i] & 0xF0) << "a second note-off at " << i;
}
