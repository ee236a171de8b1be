/*
 * Feeds raw MIDI messages into the input ports and checks the bytes that come out, and sends bytes
 * through the output ports and checks the messages that reach the routing layer. Input goes in
 * through free callback functions; midiInDataCallback finds its port through a registration that
 * outlives a call, so a test unregisters its local port before it ends. Output and sequencer input
 * are read back as text lines from a RecordingServices object, which hands over its routed lines
 * and starts afresh at each TakeRouted. Each test first enters the scratch folder, because ports
 * and configuration work on files in the current directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "Drivers/MIDIDriver/MidiCallLayer.h"
#include "Drivers/MIDIDriver/SeqMIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDITXDriver.h"
#include "app/kit/RecordingServices.h"

namespace {

// Ports read their configuration from the working directory: a fresh one, without a file.
void EnterFreshFolder() {
  // The folder is made once per process and shared by the tests. The flag is set last, so only a
  // complete set-up counts as done; a failed ASSERT leaves this function, not the calling test.
  static bool s_bDone = false;
  if (s_bDone) return;
  // mkdtemp writes the final name over the six X's in place, so this must be a writable array.
  // Static storage also lets the captureless exit handler use it.
  static char s_szFolder[] = "/tmp/m52600-portsXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(s_szFolder));
  ASSERT_EQ(0, chdir(s_szFolder));
  std::atexit([] { std::filesystem::remove_all(s_szFolder); });  // the folder goes with the process
  s_bDone = true;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadFile(const std::string& rksPath) {
  std::ifstream oIn(rksPath);
  std::stringstream oText;
  oText << oIn.rdbuf();
  return oText.str();
}

// A negative value from GetByte marks the empty ring, so a data byte of 0 is kept and does not end
// the loop.
std::vector<int> Drain(CWin32MIDIRXDriver& roPort) {
  std::vector<int> v;
  for (int n; (n = roPort.GetByte()) >= 0;) v.push_back(n);
  return v;
}

TEST(MidiPortsTest, InputCallbackPutsWholeMessagesIntoTheRegisteredPort) {
  EnterFreshFolder();
  struct SCase {
    std::vector<BYTE> m_vMessage;  // padded to three bytes
    std::vector<int> m_vData;
    bool m_bSync;
  };
  // The callback gets a pointer and no length, so the status byte alone decides how many bytes
  // count: C3 05 7F stores C3 05 and the padding 7F is left out. F5 stores nothing at all.
  const SCase kaCases[] = {
      {{0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x64}, false},
      {{0xC3, 0x05, 0x7F}, {0xC3, 0x05}, false},
      {{0xF0, 0x43, 0x10}, {}, false},  // a lone F0 adds nothing
      {{0xF2, 0x01, 0x02}, {0xF2, 0x01, 0x02}, false},
      {{0xF3, 0x04, 0x00}, {0xF3, 0x04}, false},
      {{0xF5, 0x00, 0x00}, {}, false},
      {{0xF6, 0x00, 0x00}, {0xF6}, false},
      {{0xFE, 0x00, 0x00}, {0xFE}, false},
      {{0xF8, 0x00, 0x00}, {0xF8}, true},
      {{0xFC, 0x00, 0x00}, {0xFC}, true},
  };
  CWin32MIDIRXDriver oPort("MIDIToVarix");
  registerMidiInputPort(&oPort);
  for (const SCase& rk : kaCases) {
    midiInDataCallback(MIM_DATA, rk.m_vMessage.data());
    EXPECT_EQ(rk.m_vData, Drain(oPort));
    BYTE by = 0;
    DWORD dwTime = 1;
    // The sync ring is separate from the byte ring: Drain has already emptied the bytes, yet F8
    // and FC still wait here. FE is a real-time byte too but leaves no sync entry.
    EXPECT_EQ(rk.m_bSync ? TRUE : FALSE, oPort.GetSync(by, dwTime));
    if (rk.m_bSync) {
      EXPECT_EQ(rk.m_vMessage[0], by);
    }
  }
  const BYTE abyNote[3] = {0x90, 0x3C, 0x64};
  midiInDataCallback(MIM_DATA + 1, abyNote);  // not MIM_DATA
  EXPECT_EQ(0, oPort.GetCount());
  // A full ring drops the whole message.
  const BYTE abyProgram[3] = {0xC0, 0x01, 0x00};
  // 8192 messages of two bytes fill the ring of 16384 exactly, so the three-byte note that follows
  // finds no room for even its first byte.
  for (int i = 0; i < 16384 / 2; ++i) midiInDataCallback(MIM_DATA, abyProgram);
  EXPECT_EQ(16384, oPort.GetCount());
  midiInDataCallback(MIM_DATA, abyNote);
  EXPECT_EQ(16384, oPort.GetCount());
  oPort.FlushSync();
  Drain(oPort);
  // Unregistered, the port is left alone.
  unregisterMidiInputPort(&oPort);
  midiInDataCallback(MIM_DATA, abyNote);
  EXPECT_EQ(0, oPort.GetCount());
}

TEST(MidiPortsTest, SyncRingChecksItsRoomAndStepsBack) {
  EnterFreshFolder();
  CWin32MIDIRXDriver oPort("MIDIToVarix");
  registerMidiInputPort(&oPort);
  const BYTE abyClock[3] = {0xF8, 0, 0};
  // A clock goes into both rings. The byte ring has plenty of room, so a count of 64 shows that a
  // full sync ring also keeps the byte out and the two stay in step.
  for (int i = 0; i < 70; ++i) midiInDataCallback(MIM_DATA, abyClock);
  EXPECT_EQ(64, oPort.GetCount());  // the 65th and later find the sync ring full: dropped whole
  BYTE by;
  DWORD dw;
  ASSERT_TRUE(oPort.GetSync(by, dw));
  // One entry was read, leaving 63; stepping back makes it readable again, so the loop below
  // counts 64 and not 63.
  oPort.UngetSync();
  int nEntries = 0;
  while (oPort.GetSync(by, dw)) ++nEntries;
  EXPECT_EQ(64, nEntries);
  unregisterMidiInputPort(&oPort);
}

TEST(MidiPortsTest, OutputSendFramesEachMessageByItsOwnLength) {
  EnterFreshFolder();
  test::RecordingServices oFakes;
  struct SCase {
    const char* m_pszWhat;
    std::vector<BYTE> m_vBytes;
    std::vector<std::string> m_vRouted;
  };
  // A status byte starts a message and fixes its length. Data bytes before the first status are
  // skipped, and an unfinished message is dropped: in 90 3C D1 40 the note lacks its third byte,
  // so only D1 40 goes out.
  const SCase kaCases[] = {
      {"two messages", {0x90, 0x3C, 0x64, 0xC0, 0x05}, {"2: 90 3C 64", "2: C0 05"}},
      {"real-time first", {0xF8, 0x90, 0x3C, 0x64}, {"2: F8", "2: 90 3C 64"}},
      {"stray data skipped", {0x3C, 0x64, 0xB0, 0x07, 0x64}, {"2: B0 07 64"}},
      {"cut at the end", {0x90, 0x3C}, {}},
      {"cut by a status", {0x90, 0x3C, 0xD1, 0x40}, {"2: D1 40"}},
      {"system common",
       {0xF1, 0x20, 0xF2, 0x01, 0x02, 0xF3, 0x05, 0xF6},
       {"2: F1 20", "2: F2 01 02", "2: F3 05", "2: F6"}},
      {"reset", {0xFF}, {"2: FF"}},
  };
  CWin32MIDITXDriver oPort("MIDIFromVarix");
  EXPECT_FALSE(oPort.Open(nullptr));  // device -1: unopened, Send still reaches the hub
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszWhat);
    // Send returns 0 even when it routes nothing, as with the cut note, so the return value does
    // not tell whether a message went out.
    EXPECT_EQ(0, oPort.Send(rk.m_vBytes.data(), int(rk.m_vBytes.size())));
    EXPECT_EQ(rk.m_vRouted, oFakes.TakeRouted());
  }
  // Unlike Send, which routed F8 above with the port unopened, SendSync and SendShort need an open
  // device.
  EXPECT_FALSE(oPort.SendSync(0xF8));  // unopened: dropped
  oPort.SendShort(0xFA);
  EXPECT_TRUE(oFakes.TakeRouted().empty());
  // The arranger's port sends no system-exclusive messages; the layer drops them.
  const BYTE abySysEx[] = {0xF0, 0x7E, 0xF7};
  oPort.Send(abySysEx, 3);
  EXPECT_TRUE(oFakes.TakeRouted().empty());
  // Calling the layer directly shows that the drop for device 0 does not depend on the framing in
  // Send.
  midiOutLongMsg(0, abySysEx, 3);
  EXPECT_TRUE(oFakes.TakeRouted().empty());
}

TEST(MidiPortsTest, SequencerPortPassesSysExInPartsThenFramesShortMessagesAgain) {
  EnterFreshFolder();
  test::RecordingServices oFakes;
  // Built with 1 as its second argument, this port lets system-exclusive data through, and its
  // messages are recorded under 3 instead of 2.
  CWin32MIDITXDriver oPort("MIDIFromSeq", 1);
  const BYTE abyFirst[] = {0xF0, 0x43, 0x10};
  const BYTE abyRest[] = {0x4C, 0x00, 0xF7};
  const BYTE abyNote[] = {0x91, 0x40, 0x50, 0xFF, 0x51, 0x8C};
  // FF takes the next two bytes with it here, although 8C has its top bit set. On the arranger's
  // port above, a lone FF was a complete message.
  oPort.Send(abyFirst, 3);
  EXPECT_TRUE(oPort.IsSysExPending());
  oPort.Send(abyRest, 3);
  EXPECT_FALSE(oPort.IsSysExPending());
  oPort.Send(abyNote, 6);
  const std::vector<std::string> v = {"3: F0 43 10", "3: 4C 00 F7", "3: 91 40 50", "3: FF 51 8C"};
  EXPECT_EQ(v, oFakes.TakeRouted());
  // A status after an unfinished SysEx ends it.
  oPort.Send(abyFirst, 3);
  // Only the first three bytes of the array are sent. The status 91 clears the pending state, and
  // no closing F7 is added to the unfinished part.
  oPort.Send(abyNote, 3);
  EXPECT_FALSE(oPort.IsSysExPending());
  EXPECT_EQ((std::vector<std::string>{"3: F0 43 10", "3: 91 40 50"}), oFakes.TakeRouted());
}

TEST(MidiPortsTest, SequencerInputHasNoRingsAndRecordsThroughItsCallback) {
  EnterFreshFolder();
  test::RecordingServices oFakes;
  CSeqMIDIRXDriver oPort("MIDIToSeq");
  EXPECT_FALSE(oPort.Open(nullptr));
  EXPECT_EQ(-1, oPort.GetByte());
  EXPECT_EQ(0, oPort.GetCount());
  const BYTE abyNote[3] = {0x90, 0x3C, 0x64};
  // The callback takes no port and hands the note straight to the song sequencer. The second call
  // has another message code and is ignored, so the log holds one line.
  seqMidiInDataCallback(MIM_DATA, abyNote);
  seqMidiInDataCallback(0, abyNote);
  EXPECT_EQ(std::vector<std::string>{"songSequencerMidiIn(90 3C 64)"}, oFakes.Log());
}

TEST(MidiPortsTest, ConfigurationIsCreatedWhenMissingAndReadBack) {
  EnterFreshFolder();
  const std::string sPath = "config-" + std::to_string(getpid()) + ".conf";
  CMIDIConfig oMissing;
  oMissing.Load(sPath);
  // Loading a missing file writes one with all four settings at -1.
  EXPECT_EQ("MIDI In Device Name=-1\nMIDI In Device ID=-1\nMIDI Out Device Name=-1\nMIDI Out Device ID=-1\n",
            ReadFile(sPath));
  // The file has no line for the buffer sizes, so the caller's own default comes back.
  EXPECT_EQ(64, oMissing.GetRXBufferCount(64));
  EXPECT_EQ(512, oMissing.GetTXBufferSize(512));

  struct SCase {
    const char* m_pszWhat;
    std::string m_sText;
    int m_nIn, m_nOut;
  };
  // The two lines sit on either side of the length limit: 18 characters of key, one digit and 61
  // spaces make 80, which is skipped; 19 of key, 59 zeros and the 5 make 79, which is read as 5.
  const std::string sLong = std::string("MIDI In Device ID=7") + std::string(61, ' ');      // 80 characters
  const std::string s79 = std::string("MIDI Out Device ID=") + std::string(59, '0') + "5";  // 79 characters
  // A value counts only if all of it is a number that fits: 12x, an empty value and 99999999999
  // leave the default -1, while -2 is stored as given. A carriage return at the end of a line does
  // no harm.
  const SCase kaCases[] = {
      {"both", "MIDI In Device ID=2\nMIDI Out Device ID=3\n", 2, 3},
      {"no final newline", "MIDI In Device ID=2\nMIDI Out Device ID=3", 2, 3},
      {"names and other lines ignored", "MIDI In Device Name=x\nfoo\n\nMIDI Out Device ID=1\r\n", -1, 1},
      {"a line over 79 characters skipped whole", sLong + "\nMIDI Out Device ID=4\n", -1, 4},
      {"a line of 79 characters read", s79 + "\n", -1, 5},
      {"junk values ignored", "MIDI In Device ID=abc\nMIDI Out Device ID=12x\nMIDI In Device ID=\n", -1, -1},
      {"out of range", "MIDI In Device ID=99999999999\nMIDI Out Device ID=-2\n", -1, -2},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszWhat);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load opens the file.
    std::ofstream(sPath, std::ios::trunc) << rk.m_sText;
    CMIDIConfig oConfig;
    oConfig.Load(sPath);
    EXPECT_EQ(rk.m_nIn, oConfig.GetMidiInDevice());
    EXPECT_EQ(rk.m_nOut, oConfig.GetMidiOutDevice());
  }
  std::remove(sPath.c_str());
}

// Four producers write into "MIDIToVarix" while one consumer drains it as the engine pump
// does: every message arrives whole and each producer's in order.
TEST(MidiPortsTest, FourProducersAndTheDrainingPumpKeepMessagesWholeAndInOrder) {
  EnterFreshFolder();
  CWin32MIDIRXDriver oPort("MIDIToVarix");
  registerMidiInputPort(&oPort);
  constexpr int knProducers = 4;
  constexpr int knMessages = 16000;  // indices fit two data bytes
  std::atomic<int> nDone{0};
  std::vector<std::thread> vThreads;
  for (int p = 0; p < knProducers; ++p) {
    vThreads.emplace_back([p, &nDone] {
      for (int i = 0; i < knMessages; ++i) {
        // The producer's number travels in the low four bits of the status and the index in two
        // 7-bit halves: index 300 is sent as 2 and 44, and the reader gets 2 * 128 + 44 = 300
        // back.
        const BYTE abyMessage[3] = {BYTE(0x90 | p), BYTE((i >> 7) & 0x7F), BYTE(i & 0x7F)};
        midiInDataCallback(MIM_DATA, abyMessage);
        if (i % 64 == 0) std::this_thread::yield();
      }
      ++nDone;
    });
  }
  int anLast[knProducers] = {-1, -1, -1, -1};
  int nReceived = 0;
  bool bWhole = true;
  auto DrainWhole = [&] {
    // Bytes are taken only when a whole message is waiting, so a message still being written is
    // not read in halves.
    while (oPort.GetCount() >= 3) {
      const int nStatus = oPort.GetByte();
      const int nHigh = oPort.GetByte();
      const int nLow = oPort.GetByte();
      if ((nStatus & 0xF0) != 0x90 || (nStatus & 0x0F) >= knProducers || nHigh >= 0x80 || nLow >= 0x80) {
        bWhole = false;
        return;
      }
      const int nIndex = nHigh << 7 | nLow;
      int& rnLast = anLast[nStatus & 0x0F];
      // Gaps are allowed, because a full ring drops messages and the producers send far more than
      // it holds. An index that repeats or goes back is an error.
      if (nIndex <= rnLast) bWhole = false;
      rnLast = nIndex;
      ++nReceived;
    }
  };
  while (nDone.load() < knProducers && bWhole) DrainWhole();
  // Joining cannot hang even if the drain stopped early at a broken message, because a producer
  // facing a full ring loses its message instead of waiting.
  for (std::thread& ro : vThreads) ro.join();
  DrainWhole();
  EXPECT_TRUE(bWhole);
  EXPECT_EQ(0, oPort.GetCount());
  EXPECT_GT(nReceived, 0);
  unregisterMidiInputPort(&oPort);
}

}  // namespace
