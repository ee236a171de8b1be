// Song memory out as a Standard MIDI File: its bytes, two independent readers (mido and
// midicsv) agreeing with song memory on every event and its absolute time, and failures that
// replace nothing.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "Utility/FileUtil.h"
#include "app/sequencer/SmfWriter.h"
#include "support/FileFaults.h"
#include "tests/app/sequencer/SequencerKit.h"

using namespace seqkit;
using namespace app::sequencer;

namespace {

using Lines = std::vector<std::string>;

// Returns what the command prints on standard output. Its exit status is dropped and a failed
// popen gives an empty string, so a reader that breaks shows up as missing lines in the
// comparison.
std::string run(const std::string& sCommand) {
  std::string s;
  if (FILE* pf = popen(sCommand.c_str(), "r")) {
    char sz[512];
    while (std::fgets(sz, sizeof sz, pf)) s += sz;
    pclose(pf);
  }
  return s;
}
Lines lines(const std::string& s) {
  Lines v;
  std::istringstream i(s);
  std::string sLine;
  while (std::getline(i, sLine))
    if (!sLine.empty()) v.push_back(sLine);
  return v;
}

const char kPython[] = "/usr/bin/python3";
const char kMidicsv[] = "/usr/bin/midicsv";

// The import is tried because the interpreter can be installed without mido. It runs last, after
// access has found both programs.
bool readersPresent() {
  return access(kPython, X_OK) == 0 && access(kMidicsv, X_OK) == 0 &&
         std::system("/usr/bin/python3 -c 'import mido' 2>/dev/null") == 0;
}

// Both readers' events as "time kind numbers...".
Lines byMido(const std::string& sPath, const std::string& sDir) {
  // The script sums mido's delta times into absolute ticks and adds 8192 to its signed pitch, so
  // the centre 0 prints as 8192, as midicsv has it. Its assert pins format 0, one track and 480
  // ticks a beat; when that fails nothing is printed and the comparison fails.
  const std::string sScript = sDir + "/read.py";
  writeFile(sScript, [] {
    const std::string s =
        "import sys, mido\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "assert f.type == 0 and len(f.tracks) == 1 and f.ticks_per_beat == 480\n"
        "t = 0\n"
        "for m in f.tracks[0]:\n"
        "    t += m.time\n"
        "    if m.type in ('note_on', 'note_off'): print(t, m.type, m.channel, m.note, m.velocity)\n"
        "    elif m.type == 'control_change': print(t, 'cc', m.channel, m.control, m.value)\n"
        "    elif m.type == 'program_change': print(t, 'pc', m.channel, m.program)\n"
        "    elif m.type == 'aftertouch': print(t, 'cp', m.channel, m.value)\n"
        "    elif m.type == 'pitchwheel': print(t, 'pb', m.channel, m.pitch + 8192)\n"
        "    elif m.type == 'set_tempo': print(t, 'tempo', m.tempo)\n"
        "    elif m.type == 'time_signature': print(t, 'ts', m.numerator, m.denominator)\n";
    return Bytes(s.begin(), s.end());
  }());
  return lines(run(std::string(kPython) + " " + sScript + " " + sPath));
}

// Turns midicsv's records of track, time, kind and values into the lines byMido gives. The time is
// absolute already, but the denominator comes as a power of two: 3 becomes 1 << 3 = 8.
Lines byMidicsv(const std::string& sPath) {
  Lines v;
  for (const std::string& s : lines(run(std::string(kMidicsv) + " " + sPath))) {
    std::istringstream i(s);
    std::vector<std::string> f;
    std::string sField;
    while (std::getline(i, sField, ',')) {
      // A blank follows each comma in midicsv's output; left in, it would keep the kind names
      // below from matching.
      const size_t u = sField.find_first_not_of(' ');
      f.push_back(u == std::string::npos ? "" : sField.substr(u));
    }
    // The kind is the third field, so a shorter record cannot be looked at.
    if (f.size() < 3) continue;
    const std::string& k = f[2];
    const std::string t = f[1];
    if (k == "Note_on_c") v.push_back(t + " note_on " + f[3] + " " + f[4] + " " + f[5]);
    else if (k == "Note_off_c") v.push_back(t + " note_off " + f[3] + " " + f[4] + " " + f[5]);
    else if (k == "Control_c") v.push_back(t + " cc " + f[3] + " " + f[4] + " " + f[5]);
    else if (k == "Program_c") v.push_back(t + " pc " + f[3] + " " + f[4]);
    else if (k == "Channel_aftertouch_c") v.push_back(t + " cp " + f[3] + " " + f[4]);
    else if (k == "Pitch_bend_c") v.push_back(t + " pb " + f[3] + " " + f[4]);
    else if (k == "Tempo") v.push_back(t + " tempo " + f[3]);
    else if (k == "Time_signature") v.push_back(t + " ts " + f[3] + " " + std::to_string(1 << std::stoi(f[4])));
  }
  return v;
}

// What song memory says, from its marks' lengths, in the same form.
Lines expected(const std::vector<SSongEvent>& rkv) {
  Lines v;
  // nStart is the absolute tick of the current measure and nBar its length. An event's own time
  // counts from its measure's mark, so an event at 100 in measure 1 after a 4/4 measure comes out
  // at 1920 + 100 = 2020.
  long nStart = 0, nBar = 0;
  int nCode = -1;
  bool bFirst = true;
  for (const SSongEvent& rk : rkv) {
    const long t = nStart + rk.time();
    const int c = rk.channel();
    char sz[96] = "";
    switch (rk.kind()) {
      case Kind_Mark:
        // The length added is that of the measure just ended, so this must come before nBar takes
        // the new mark's length. The first mark adds nothing and stays at tick 0.
        if (!bFirst) nStart += nBar;
        bFirst = false;
        nBar = measureTicks(rk.byByte4);
        // Only a change of time signature gives a line; nCode starts at -1 so that the first mark
        // gives one too. The low four bits hold the numerator less one and the high four the
        // denominator's power of two: 0x35 is 6/8.
        if (rk.byByte4 != nCode)
          std::snprintf(sz, sizeof sz, "%ld ts %d %d", nStart, (rk.byByte4 & 15) + 1, 1 << (rk.byByte4 >> 4));
        nCode = rk.byByte4;
        break;
      // The low nine bits are beats a minute, the file holds microseconds a quarter note: 120
      // gives 500000 and 100 gives 600000.
      case Kind_Tempo: std::snprintf(sz, sizeof sz, "%ld tempo %d", t, 60000000 / (rk.halfword1() & 0x1FF)); break;
      case Kind_NoteOn: std::snprintf(sz, sizeof sz, "%ld note_on %d %d %d", t, c, rk.byData1, rk.byData2 & 0x7F); break;
      case Kind_NoteOff: std::snprintf(sz, sizeof sz, "%ld note_off %d %d %d", t, c, rk.byData1, rk.byData2 & 0x7F); break;
      case Kind_Control: std::snprintf(sz, sizeof sz, "%ld cc %d %d %d", t, c, rk.byData1, rk.byData2); break;
      case Kind_Program: std::snprintf(sz, sizeof sz, "%ld pc %d %d", t, c, rk.byData1); break;
      case Kind_ChannelPressure: std::snprintf(sz, sizeof sz, "%ld cp %d %d", t, c, rk.byData2); break;
      // The low seven bits come first: 0x00 and 0x50 make 80 * 128 = 10240.
      case Kind_PitchBend: std::snprintf(sz, sizeof sz, "%ld pb %d %d", t, c, rk.byData1 | rk.byData2 << 7); break;
      default: break;
    }
    // Kinds without a case, such as the end event, leave sz empty and give no line.
    if (sz[0]) v.push_back(sz);
  }
  return v;
}

// A format-1 song of tempo and time-signature changes, every channel message kind, on three
// channels across five measures.
Bytes richFile() {
  // Deltas are seven bits a byte, high part first: 0x8F 0x00 is 15 * 128 = 1920, a 4/4 measure,
  // and 0x8B 0x20 is 11 * 128 + 32 = 1440, a 3/4 one. The changes therefore fall on ticks 1920,
  // 3360 and 4800, each on a measure line.
  Bytes vTempo{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                         // 120
               0x8F, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,             // 3/4 at measure 1
               0x8B, 0x20, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,                   // 100 at measure 2
               0x8B, 0x20, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,             // 6/8 at measure 3
               0x00, 0xFF, 0x2F, 0x00};
  // The note of channel 2 ends with a note-on of velocity 0, while channel 1's ends with a real
  // note-off, so both forms pass through load and save.
  Bytes vNotes{0x00, 0xC0, 0x05, 0x00, 0xB0, 0x07, 0x64, 0x00, 0x91, 0x3C, 0x64, 0x81, 0x70, 0x81, 0x3C, 0x40,
               0x30, 0xE2, 0x00, 0x50, 0x10, 0xD2, 0x22, 0x85, 0x50, 0x92, 0x40, 0x7F, 0x83, 0x60, 0x92, 0x40, 0x00,
               0x8B, 0x20, 0xB1, 0x40, 0x7F, 0x83, 0x60, 0xB1, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  return cat({header(1, 2, 480), chunk(vTempo), chunk(vNotes)});
}

}  // namespace

TEST(SmfWriterTest, TheHeaderTheTimeSignatureAndAFirstNoteOfMeasureOne) {
  Rig r;
  SongBuilder s;
  // The note stands at tick 0 of measure 1, so its delta is the whole of the empty measure 0:
  // 1920, written 0x8F 0x00.
  s.mark(0).mark(1).ev(Kind_NoteOn, 0, 60, 100).mark(2).end(3);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  const TempDir oDir;
  const std::string sPath = oDir / "out.mid";
  ASSERT_EQ(0, r.seq->saveSmf(sPath.c_str()));
  const Bytes v = readFile(sPath);
  const Bytes kExpected{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 20,
                        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x8F, 0x00, 0x90, 0x3C, 0x64,
                        0x8F, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  // The end of track follows the end event at delta 0; measure 2's mark adds nothing.
  Bytes vExpected(kExpected.begin(), kExpected.begin() + 35);
  vExpected.insert(vExpected.end(), {0x00, 0xFF, 0x2F, 0x00});
  // Byte 21 is the low byte of the track length, which counts what follows the 14 bytes of file
  // header and 8 of track header: 39 - 22 = 17.
  vExpected[21] = uint8_t(vExpected.size() - 22);
  EXPECT_EQ(vExpected, v);
}

TEST(SmfWriterTest, AFileWithoutTimeSignatureIsSavedInFourFour) {
  const TempDir oDir;
  const std::string& sDir = oDir.path();
  writeFile(sDir + "/in.mid", cat({header(0, 1, 480), chunk({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})}));
  Rig r;
  ASSERT_EQ(0, r.seq->loadSmf((sDir + "/in.mid").c_str()));
  ASSERT_EQ(0, r.seq->saveSmf((sDir + "/out.mid").c_str()));
  const Bytes v = readFile(sDir + "/out.mid");
  ASSERT_GE(v.size(), 30u);
  // Offset 22 is the first track byte. The time signature must precede the note though both are at
  // tick 0.
  EXPECT_EQ((Bytes{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0x90, 0x3C, 0x64}), Bytes(v.begin() + 22, v.begin() + 34));
}

TEST(SmfWriterTest, MidoAndMidicsvReadWhatSongMemoryHolds) {
  if (!readersPresent()) GTEST_SKIP() << "python3-mido or midicsv is not installed";
  const TempDir oDir;
  const std::string& sDir = oDir.path();
  // A loaded song.
  {
    writeFile(sDir + "/rich.mid", richFile());
    Rig r;
    ASSERT_EQ(0, r.seq->loadSmf((sDir + "/rich.mid").c_str()));
    ASSERT_EQ(0, r.seq->saveSmf((sDir + "/loaded.mid").c_str()));
    const Lines vExpected = expected(r.song());
    // Ten channel messages, two tempos and three time signatures, the first mark's included, make
    // 15. Without this floor, events lost on loading would go unseen, since both sides would lack
    // them.
    EXPECT_GE(vExpected.size(), 15u);
    EXPECT_EQ(vExpected, byMido(sDir + "/loaded.mid", sDir));
    EXPECT_EQ(vExpected, byMidicsv(sDir + "/loaded.mid"));
  }
  // A recorded song: set-up measure, notes, a pedal held at the stop.
  {
    Rig r;
    r.seq->prepareRecord(0, false);
    r.seq->setAllTrackRecordModes(1);
    r.seq->emitPartSetup();
    r.run(10);
    // Two-byte messages carry a 0 as filler. The pedal and the notes 64 and 67 are never released
    // here, so what the stop adds to close them is compared as well.
    const uint8_t aabyPlayed[][3] = {{0x90, 60, 100}, {0xB0, 64, 127}, {0x80, 60, 0}, {0xC3, 9, 0}, {0xE1, 0, 0x50},
                                     {0x91, 64, 80}, {0xD1, 40, 0}, {0x90, 67, 90}};
    for (const auto& raby : aabyPlayed) {
      r.seq->recordMidiIn(raby[0], raby[1], raby[2]);
      r.run(700);
    }
    r.seq->requestRecordStop();
    r.run(4);
    // The stop is only a request, carried out while the rig runs; the writer has to be done before
    // the song is saved and compared.
    ASSERT_FALSE(r.seq->isWriterBusy());
    ASSERT_EQ(0, r.seq->saveSmf((sDir + "/recorded.mid").c_str()));
    const Lines vExpected = expected(r.song());
    // The eight played messages alone could not reach this number, so it also shows that the part
    // set-up is in the song.
    EXPECT_GE(vExpected.size(), 60u);
    EXPECT_EQ(vExpected, byMido(sDir + "/recorded.mid", sDir));
    EXPECT_EQ(vExpected, byMidicsv(sDir + "/recorded.mid"));
  }
}

// A failed save replaces nothing and leaves no temporary file.
TEST(SmfWriterTest, AFailedSaveReportsItAndKeepsTheOldFile) {
  const TempDir oDir;
  const std::string& sDir = oDir.path();
  Rig r;
  SongBuilder s;
  // Notes enough for a file larger than the medium's room (which the printed lines fit in).
  s.mark(0);
  // Each note ends at the tick where the next begins, which keeps times in order. The 800 events
  // take at least three bytes each, 2400 in all, well over the 1024 allowed below.
  for (int i = 0; i < 400; ++i) s.ev(Kind_NoteOn, i, 36 + i % 48, 100).ev(Kind_NoteOn, i + 1, 36 + i % 48, 0);
  s.mark(1).end(2);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  writeFile(sDir + "/old.mid", {1, 2, 3});
  testing::internal::CaptureStdout();
  {
    // The limit lasts for this block only, so the checks after it run without one.
    const test::CFileSizeLimit oFull(1024);
    EXPECT_EQ(-EFBIG, r.seq->saveSmf((sDir + "/old.mid").c_str()));
  }
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("[Seq] save of " + sDir + "/old.mid failed"));
  EXPECT_EQ((Bytes{1, 2, 3}), readFile(sDir + "/old.mid"));
  // The old file must be the only name left. This has to be checked before the next case adds a
  // file of its own to the folder.
  EXPECT_EQ(std::vector<std::string>{"old.mid"}, namesIn(sDir));
  // A folder that is a file.
  writeFile(sDir + "/plain", {0});
  testing::internal::CaptureStdout();
  // Any negative result will do here; the message must name the path asked for.
  EXPECT_GT(0, r.seq->saveSmf((sDir + "/plain/x.mid").c_str()));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("File open error [" + sDir + "/plain/x.mid]"));
}
