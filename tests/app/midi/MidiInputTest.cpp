// MIDI in: bytes written into a device's "in" come out of the input sweep as whole messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/midi/RawMidi.h"
#include "tests/app/midi/MidiKit.h"

namespace {

using app::midi::RawMidi;
using Bytes = std::vector<uint8_t>;

// Builds a SysEx of uTotal bytes with F0 and F7 counted in, so 1024 means 1022 data bytes between
// them. The filler 0x11 is below 0x80 and can't be taken for a status. uTotal must be at least 2,
// or the two ends have no room.
std::vector<uint8_t> LongSysEx(size_t uTotal) {
  Bytes v(uTotal, 0x11);
  v.front() = 0xF0;
  v.back() = 0xF7;
  return v;
}

Bytes Join(std::initializer_list<Bytes> l) {
  Bytes v;
  for (const Bytes& b : l) v.insert(v.end(), b.begin(), b.end());
  return v;
}

// One input and all that must come of it: the events in their order, and how many SysEx messages
// were given up. The count is for this input alone, since each case starts with a new assembler.
struct Case {
  const char* what;
  Bytes input;
  std::vector<std::string> events;
  uint32_t droppedSysEx;
};

const std::vector<Case>& Cases() {
  // In the case of a status inside SysEx, 90 cuts off F0 41 10, which counts as one drop, and 90
  // 3C 64 goes out. The stray F7 then ends running status, so 3E 64 has no status and vanishes.
  // Ending a message early and losing running status are separate effects, and only the first is
  // counted.
  static const std::vector<Case> s = {
      {"running status: note-on, then its note-off by velocity 0", {0x90, 0x3C, 0x64, 0x3C, 0x00},
       {"route 1: 90 3C 64", "route 1: 90 3C 00"}, 0},
      {"program change and channel pressure carry one data byte", {0xC5, 0x07, 0x08, 0xD0, 0x40, 0x41},
       {"route 1: C5 07", "route 1: C5 08", "route 1: D0 40", "route 1: D0 41"}, 0},
      {"polyphonic pressure is consumed and not passed on", {0xA0, 0x3C, 0x40, 0x3D, 0x41, 0x90, 0x3C, 0x64},
       {"route 1: 90 3C 64"}, 0},
      {"start, continue and stop are ignored and keep running status",
       {0x90, 0xFA, 0x3C, 0xFB, 0x64, 0xFC, 0x3E, 0xFE, 0x50}, {"route 1: 90 3C 64", "route 1: 90 3E 50"}, 0},
      {"data bytes without a status are dropped", {0x3C, 0x64, 0x80, 0x3C, 0x40}, {"route 1: 80 3C 40"}, 0},
      {"system common ends running status", {0xB0, 0x07, 0x64, 0xF3, 0x01, 0x07, 0x50, 0xE0, 0x00, 0x40},
       {"route 1: B0 07 64", "route 1: E0 00 40"}, 0},
      {"a whole SysEx, and no channel message", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {"sysex F0 7E 7F 09 01 F7"}, 0},
      {"a timing clock inside SysEx goes to the detector, not into the message",
       {0xF0, 0x7E, 0x7F, 0xF8, 0x09, 0x01, 0xF8, 0xF7}, {"clock", "clock", "sysex F0 7E 7F 09 01 F7"}, 0},
      {"a SysEx of exactly 1024 bytes", LongSysEx(1024), {"sysex 1024 bytes"}, 0},
      {"a SysEx of 1500 bytes is dropped whole, what follows is kept",
       Join({LongSysEx(1500), {0x90, 0x3C, 0x64}}), {"route 1: 90 3C 64"}, 1},
      {"an F0 while collecting starts a new message",
       {0xF0, 0x41, 0x10, 0x42, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {"sysex F0 7E 7F 09 01 F7"}, 1},
      {"a status inside SysEx ends it; the channel message goes on",
       {0xF0, 0x41, 0x10, 0x90, 0x3C, 0x64, 0xF7, 0x3E, 0x64}, {"route 1: 90 3C 64"}, 1},
      {"a lost F7 never merges two messages",
       {0xF0, 0x43, 0x10, 0x4C, 0xF0, 0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x01, 0xF7},
       {"sysex F0 43 10 4C 08 03 07 01 F7"}, 1},
  };
  return s;
}

class MidiInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must hold the device before Open, which walks it once to build the table.
    m_oFolder.add("0-0", "f_midi");
    Open();
  }
  // A fresh device table, input and assembler over the folder.
  void Open() {
    m_poMidi = std::make_unique<RawMidi>(app::midi::makeFifoRawMidiBackend(m_oFolder.folder()));
    m_poMidi->enumerateMidiDevices();
    m_poMidi->openMidiInputs();
    // A failed ASSERT returns from Open only; the calling test goes on.
    ASSERT_EQ(m_poMidi->openInputCount(), 1);
  }
  // Sweeps until the FIFO has given everything (each sweep reads at most 16 bytes).
  void SweepAll(size_t uBytes, app::midi::MidiInputSink& roSink) {
    // This makes uBytes / 16 + 2 sweeps, at least one more than needed: 1000 bytes give 62 + 2 =
    // 64 sweeps, where 63 reads are enough. The spare one meets an empty FIFO and must add no
    // event.
    for (size_t i = 0; i <= uBytes / RawMidi::kReadBytes + 1; ++i) m_poMidi->sweepInputs(roSink);
  }
  midikit::HostMidiFolder m_oFolder;
  std::unique_ptr<RawMidi> m_poMidi;
};

// Channel messages go the input thread's way, to the hub's keyboard router (recorded as
// "route 1: ..." for Source_Midi); SysEx and clocks are recorded where they leave the assembler.
class HubAndRecordingSink final : public app::midi::MidiInputSink {
 public:
  explicit HubAndRecordingSink(midikit::RecordingMidiServices& roRec) : m_roRec(roRec) {}
  // The hub's sink reaches the recorder through the installed services before it returns, so
  // take() finds the call at once. Moving it into events here keeps its place among the SysEx and
  // clock events.
  void channelMessage(const uint8_t* pkby, int n) override {
    app::midi::hubInputSink().channelMessage(pkby, n);
    for (std::string& rs : m_roRec.take()) events.push_back(rs);
  }
  void sysEx(const uint8_t* pkby, int n) override {
    m_oSysEx.sysEx(pkby, n);
    Take();
  }
  void timingClock() override {
    m_oSysEx.timingClock();
    Take();
  }
  std::vector<std::string> events;

 private:
  // Call this only straight after m_oSysEx has recorded an event: back() on an empty vector is
  // undefined.
  void Take() {
    events.push_back(m_oSysEx.events.back());
    m_oSysEx.events.clear();
  }
  midikit::RecordingMidiServices& m_roRec;
  midikit::RecordingSink m_oSysEx;
};

TEST_F(MidiInput, MessagesAsWrittenAtOnceAndByteByByte) {
  midikit::RecordingMidiServices oRec;
  // Both ways must give the same events, so the assembler has to keep a half-read message and the
  // running status from one read to the next.
  for (bool bByteByByte : {false, true}) {
    for (const Case& rk : Cases()) {
      // A new assembler per case, or the running status, an unfinished SysEx and the drop count of
      // one case would leak into the next.
      Open();
      HubAndRecordingSink oSink(oRec);
      if (bByteByByte) {
        for (uint8_t by : rk.input) {
          // send opens and closes its end for each byte, so the input also has to outlast a writer
          // that comes and goes in the middle of a message.
          m_oFolder.send("0-0", {by});
          m_poMidi->sweepInputs(oSink);
        }
      } else {
        m_oFolder.send("0-0", rk.input);
        SweepAll(rk.input.size(), oSink);
      }
      const std::string sWhat = std::string(rk.what) + (bByteByByte ? " (a byte per read)" : "");
      EXPECT_EQ(oSink.events, rk.events) << sWhat;
      EXPECT_EQ(m_poMidi->droppedSysEx(), rk.droppedSysEx) << sWhat;
    }
  }
}

TEST_F(MidiInput, ALongSysExSplitAcrossReadsArrivesUnchanged) {
  Bytes v = LongSysEx(1000);
  // Numbers the data bytes 1 to 998 modulo 128, so v[127] is 7F and v[128] is 00. A lost, doubled
  // or swapped read would shift the pattern, which a constant filler would hide. The mask keeps
  // each below 0x80, and F0 and F7 stay at the ends.
  for (size_t i = 1; i + 1 < v.size(); ++i) v[i] = uint8_t(i & 0x7F);
  midikit::RecordingSink oSink;
  m_oFolder.send("0-0", v);
  SweepAll(v.size(), oSink);
  ASSERT_EQ(oSink.events, std::vector<std::string>{"sysex 1000 bytes"});
  // The event text gives only the length past 16 bytes, so the content is compared here.
  EXPECT_EQ(oSink.lastSysEx, v);
}

// The thread's sink: channel messages reach the hub's keyboard router as Source_Midi, SysEx
// the router (here master volume), clocks the detector.
TEST_F(MidiInput, TheHubSinkHandsOnToTheHubTheRouterAndTheDetector) {
  // Must exist before the sweep: the hub's sink finds its targets through the services this object
  // installs.
  midikit::RecordingMidiServices oRec;
  // The SysEx in the middle carries the volume as 00 7F, low seven bits first. The expected
  // 1.000000 shows that a high part of 7F is full volume even with a low part of 00.
  const Bytes kInput = {0x90, 0x3C, 0x64, 0x3C, 0x00, 0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7, 0xC1, 0x05};
  m_oFolder.send("0-0", kInput);
  SweepAll(kInput.size(), app::midi::hubInputSink());
  const std::vector<std::string> kExpected = {"route 1: 90 3C 64", "route 1: 90 3C 00", "volume 1.000000",
                                              "route 1: C1 05"};
  EXPECT_EQ(oRec.take(), kExpected);
}

}  // namespace
