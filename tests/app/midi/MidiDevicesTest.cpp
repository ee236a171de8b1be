// The device table through the host's FIFO devices: the walk, the listing, the lookup, which
// streams are opened, and where MIDI out goes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "app/midi/RawMidi.h"
#include "tests/app/midi/MidiKit.h"

namespace {

using app::midi::MidiDeviceInfo;
using app::midi::RawMidi;

// Fills the table and returns the listing that fill prints on the way, so one call gives a test
// both results. The caller can then read the entries, find and the counts from the same table.
std::string ListingOf(app::midi::MidiDeviceTable& roTable, const std::vector<app::midi::RawMidiDevice>& rkv) {
  char* psz = nullptr;
  size_t u = 0;
  FILE* p = open_memstream(&psz, &u);
  roTable.fill(rkv, p);
  // The close must come before psz and u are read: open_memstream brings them up to date only on a
  // flush or close. The buffer is malloc'ed and belongs to the caller, hence the free below.
  std::fclose(p);
  std::string s(psz, u);
  std::free(psz);
  return s;
}

TEST(MidiDevices, TheTableTheListingAndTheLookup) {
  midikit::HostMidiFolder oFolder;
  oFolder.add("0-0", "f_midi");
  oFolder.add("1-0", "Host MIDI");
  oFolder.add("2-0", "Keys", true, false);   // an input-only keyboard
  oFolder.add("2-1", "Synth", false, true);  // an output-only module
  oFolder.add("3-0", "No streams", false, false);
  oFolder.add("junk", "Not a device");
  auto poBackend = app::midi::makeFifoRawMidiBackend(oFolder.folder());
  app::midi::MidiDeviceTable oTable;
  // Folder 3-0 has neither FIFO and "junk" is no card-device pair, so six folders give four lines.
  // The listing names card and device only; the entries below also carry the subdevice, as in
  // hw:0,0,0.
  EXPECT_EQ(ListingOf(oTable, poBackend->enumerate()),
            "IO  hw:0,0    f_midi\n"
            "IO  hw:1,0    Host MIDI\n"
            "I   hw:2,0    Keys\n"
            " O  hw:2,1    Synth\n");
  struct Row {
    std::string name, device;
    int input, output;
  };
  std::vector<Row> vRows;
  for (const MidiDeviceInfo& rk : oTable.entries()) vRows.push_back({rk.name, rk.deviceString, rk.input, rk.output});
  ASSERT_EQ(vRows.size(), 4u);
  const Row kExpected[] = {{"f_midi", "hw:0,0,0", 1, 1}, {"Host MIDI", "hw:1,0,0", 1, 1}, {"Keys", "hw:2,0,0", 1, 0},
                           {"Synth", "hw:2,1,0", 0, 1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(vRows[i].name, kExpected[i].name);
    EXPECT_EQ(vRows[i].device, kExpected[i].device);
    EXPECT_EQ(vRows[i].input, kExpected[i].input) << vRows[i].name;
    EXPECT_EQ(vRows[i].output, kExpected[i].output) << vRows[i].name;
  }
  // The lookup gives the index in entries(), so "Keys", the third row, is 2. The name must match
  // whole: the prefix "f_mid" finds nothing, and null is answered with -1 too.
  EXPECT_EQ(oTable.find("f_midi"), 0);
  EXPECT_EQ(oTable.find("Keys"), 2);
  EXPECT_EQ(oTable.find("f_mid"), -1);
  EXPECT_EQ(oTable.find(nullptr), -1);
}

TEST(MidiDevices, SeveralSubdevicesAreListedOnceWithTheirCount) {
  app::midi::RawMidiDevice t;
  t.card = 1;
  t.name = "USB Interface";
  t.input = t.output = true;
  t.subdeviceCount = 4;
  // All four subdevices have an input, but only 0 and 1 have an output.
  for (int i = 0; i < 4; ++i) t.subdevices.push_back({i, t.name, "", true, i < 2});
  app::midi::RawMidiDevice tNamed = t;
  tNamed.device = 1;
  // The second device differs only in its number and this flag. It gets no line of its own in the
  // listing, yet its subdevices still enter the table.
  tNamed.subdeviceNamed = true;
  app::midi::MidiDeviceTable oTable;
  EXPECT_EQ(ListingOf(oTable, {t, tNamed}), "IO  hw:1,0    USB Interface (4 subdevices)\n");
  // Two devices of four subdevices give 8 entries and 8 inputs, and two outputs on each device
  // give 4. Entry 3 is the last subdevice of the first device, which has no output.
  ASSERT_EQ(oTable.entries().size(), 8u);
  EXPECT_EQ(oTable.entries()[3].deviceString, "hw:1,0,3");
  EXPECT_EQ(oTable.entries()[3].output, 0);
  EXPECT_EQ(oTable.inputCount(), 8);
  EXPECT_EQ(oTable.outputCount(), 4);
}

TEST(MidiDevices, AnInputOnlyKeyboardIsReadAndMidiOutGoesToTheFirstOutput) {
  midikit::HostMidiFolder oFolder;
  oFolder.add("0-0", "Keys", true, false);
  oFolder.add("1-0", "f_midi");
  oFolder.add("2-0", "Host MIDI");
  RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.enumerateMidiDevices();
  // This has to precede send: a non-blocking open of a FIFO for writing fails while nobody has it
  // open for reading. The same call opens the MIDI output, as no openOutput follows before the
  // write below.
  oMidi.openMidiInputs();
  EXPECT_EQ(oMidi.openInputCount(), 3);
  oFolder.send("0-0", {0x90, 0x40, 0x50});
  midikit::RecordingSink oSink;
  oMidi.sweepInputs(oSink);
  EXPECT_EQ(oSink.events, std::vector<std::string>{"ch 90 40 50"});

  const uint8_t kabyNote[] = {0x91, 0x3C, 0x64};
  EXPECT_EQ(oMidi.writeMidiOutput(kabyNote, 3), 0);
  // The keyboard at index 0 has no "out", so the message goes to index 1. Host MIDI has an output
  // as well and must stay empty: a message goes to one device, not to each.
  EXPECT_EQ(midikit::hex(oFolder.drain("1-0")), "91 3C 64");
  EXPECT_TRUE(oFolder.drain("2-0").empty());
}

TEST(MidiDevices, WithoutDevicesWritingFailsEveryTimeAndNothingBreaks) {
  midikit::HostMidiFolder oFolder;
  // The subfolder is never created, so the walk has nothing to read and must end in an empty table
  // and the one line on stderr.
  RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder() + "/missing"));
  testing::internal::CaptureStderr();
  oMidi.enumerateMidiDevices();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no sound cards found\n");
  oMidi.openMidiInputs();
  EXPECT_EQ(oMidi.findMidiDevice("f_midi"), -1);
  const uint8_t kabyNote[] = {0x90, 0x3C, 0x64};
  // Repeated to show that a failed write leaves no state behind that would make a later one
  // succeed or hang.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(oMidi.writeMidiOutput(kabyNote, 3), -1);
  EXPECT_EQ(oMidi.openOutput(0), 0);  // an empty table opens nothing and reports no failure
  // The 0 from openOutput above is therefore no proof that an output exists; the write still has
  // nowhere to go.
  EXPECT_EQ(oMidi.writeMidiOutput(kabyNote, 3), -1);
  midikit::RecordingSink oSink;
  oMidi.sweepInputs(oSink);
  EXPECT_TRUE(oSink.events.empty());
}

TEST(MidiDevices, OpenMidiOutputOpensOncePerProcess) {
  midikit::HostMidiFolder oFolder;
  oFolder.add("0-0", "Keys", true, false);
  oFolder.add("1-0", "f_midi");
  {
    RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
    oMidi.enumerateMidiDevices();
    // The argument is an index in the table, so 1 is f_midi. No inputs are opened here; the output
    // alone is enough for writing.
    EXPECT_EQ(oMidi.openOutput(1), 0);
    // Device 0 has no output, and a fresh object answers -1 for it in the loop below. The 0 here
    // comes from the earlier success, whatever index is asked for.
    EXPECT_EQ(oMidi.openOutput(0), 0);  // already opened once: nothing more
    const uint8_t kaby[] = {0xB0, 0x07, 0x64};
    EXPECT_EQ(oMidi.writeMidiOutput(kaby, 3), 0);
    // Drained while oMidi is still alive, because a FIFO loses its waiting bytes once its last
    // open end is closed.
    EXPECT_EQ(midikit::hex(oFolder.drain("1-0")), "B0 07 64");
  }
  for (int nDevice : {0, 7, -1}) {  // the keyboard has no output; 7 and -1 are outside the table
    // A new object for each index, so that no attempt can answer for the next. The -1 results also
    // show that the success of the block above is remembered by its own object and not carried
    // into these.
    RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
    oMidi.enumerateMidiDevices();
    EXPECT_EQ(oMidi.openOutput(nDevice), -1) << nDevice;
    EXPECT_FALSE(oMidi.writer().hasOutput());
  }
}

TEST(MidiDevices, DeviceStrings) {
  struct Row {
    const char* text;
    bool ok;
    int card, device, sub;
  };
  // Accepted is exactly "hw:" and three numbers parted by commas. A missing or empty number, a
  // letter, another prefix, a trailing comma and a six-digit card are all refused.
  const Row kRows[] = {{"hw:0,0,0", true, 0, 0, 0}, {"hw:12,3,4", true, 12, 3, 4}, {"hw:1,0", false, 0, 0, 0},
                       {"hw:1,,0", false, 0, 0, 0}, {"hw:a,0,0", false, 0, 0, 0}, {"plughw:0,0,0", false, 0, 0, 0},
                       {"hw:1,0,0,", false, 0, 0, 0}, {"hw:123456,0,0", false, 0, 0, 0}};
  for (const Row& rk : kRows) {
    // No row expects -1, so a parser that returned true without storing a number would be caught.
    int c = -1, d = -1, s = -1;
    EXPECT_EQ(app::midi::parseDeviceString(rk.text, &c, &d, &s), rk.ok) << rk.text;
    // For a refused string only the result is checked; callers can't rely on what the three
    // numbers then hold.
    if (rk.ok) {
      // The extra parentheses keep the macro from splitting its arguments at the commas inside the
      // braces.
      EXPECT_EQ((std::vector<int>{c, d, s}), (std::vector<int>{rk.card, rk.device, rk.sub})) << rk.text;
    }
  }
}

// The instrument's own FIFOs: opening them neither blocks nor fails while nobody has the
// other end, and a write with nobody reading does not block either.
TEST(MidiDevices, FifosThatNobodyOpenedNeitherBlockNorFail) {
  midikit::HostMidiFolder oFolder;
  oFolder.add("0-0", "f_midi");
  RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.enumerateMidiDevices();
  oMidi.openMidiInputs();
  EXPECT_EQ(oMidi.openInputCount(), 1);
  EXPECT_TRUE(oMidi.writer().hasOutput());
  midikit::RecordingSink oSink;
  // No one has written to "in", so this sweep must return at once and without an event.
  oMidi.sweepInputs(oSink);
  const uint8_t kaby[] = {0xFE};
  EXPECT_EQ(oMidi.writeMidiOutput(kaby, 1), 0);
  EXPECT_TRUE(oSink.events.empty());
}

}  // namespace

// The board's backend on a machine that may have no sound card: the walk gives only devices
// with a stream, and a device that is not there does not open.
TEST(MidiDevices, TheAlsaWalk) {
  auto poBackend = app::midi::makeAlsaRawMidiBackend();
  // A machine without a card may print to stderr during the walk. The capture keeps that out of
  // the test's output, and its text is dropped since it depends on the machine.
  testing::internal::CaptureStderr();
  const std::vector<app::midi::RawMidiDevice> kv = poBackend->enumerate();
  testing::internal::GetCapturedStderr();
  // With no card the list is empty and the loop checks nothing; the two opens below are tested on
  // every machine.
  for (const app::midi::RawMidiDevice& rk : kv) {
    EXPECT_TRUE(rk.input || rk.output) << rk.name;
    EXPECT_GE(rk.subdeviceCount, 1) << rk.name;
  }
  // The string is well formed, so the refusal comes from the absent card, and it arrives as a null
  // pointer.
  EXPECT_EQ(poBackend->openInput("hw:99,0,0"), nullptr);
  EXPECT_EQ(poBackend->openOutput("hw:99,0,0"), nullptr);
}
