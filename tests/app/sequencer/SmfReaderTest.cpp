// Standard MIDI Files into song memory: one table of small files written byte by byte, the
// refused ones leaving the song in memory as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/app/sequencer/SequencerKit.h"

using namespace seqkit;
using namespace app::sequencer;

namespace {

// One line an event: "M3/23" a mark and its code, "T120@0" a tempo, "90 3C 64@480" a channel
// message at its tick, "SX F0 7E 7F@0" a SysEx slot, "E4" the end.
std::vector<std::string> describe(const std::vector<SSongEvent>& rkv) {
  // Text lines make a failed comparison readable: gtest prints both lists, and a missing or extra
  // event shows up as a line.
  std::vector<std::string> v;
  char sz[64];
  for (const SSongEvent& rk : rkv) {
    switch (rk.kind()) {
      // For a mark and for the end, time() is the measure number; for the other kinds it is the
      // tick inside the current measure. A note-off 5760 ticks into a four-four file therefore
      // reads "M3/23" followed by "@0", since 3 * 1920 = 5760.
      case Kind_Mark: std::snprintf(sz, sizeof sz, "M%d/%02X", rk.time(), rk.byByte4); break;
      case Kind_End: std::snprintf(sz, sizeof sz, "E%d", rk.time()); break;
      case Kind_Tempo: std::snprintf(sz, sizeof sz, "T%d@%d", rk.halfword1(), rk.time()); break;
      case Kind_SysEx: {
        // A SysEx slot carries its bytes in these three fields, in this order. byCount says how
        // many of them count, so a last slot with one byte gives "SX F7@0" and the unused two are
        // not printed.
        const uint8_t aby[3] = {rk.byData2, rk.byByte4, rk.byByte5};
        std::string s = "SX";
        for (int i = 0; i < rk.byCount; ++i) {
          std::snprintf(sz, sizeof sz, " %02X", aby[i]);
          s += sz;
        }
        std::snprintf(sz, sizeof sz, "@%d", rk.time());
        v.push_back(s + sz);
        // The line is already pushed with its tick; falling through to the shared push_back would
        // add the bare "@0" as a second line.
        continue;
      }
      case Kind_Program:
        std::snprintf(sz, sizeof sz, "C%X %02X@%d", rk.channel(), rk.byData1, rk.time());
        break;
      // Channel pressure keeps its single value in byData2, whereas a program change keeps its own
      // in byData1.
      case Kind_ChannelPressure:
        std::snprintf(sz, sizeof sz, "D%X %02X@%d", rk.channel(), rk.byData2, rk.time());
        break;
      // Messages with two data bytes. The kind prints as the upper half of the status byte and the
      // channel as the lower: kind 9 on channel 0 gives "90".
      default:
        std::snprintf(sz, sizeof sz, "%X%X %02X %02X@%d", rk.kind(), rk.channel(), rk.byData1, rk.byData2, rk.time());
        break;
    }
    v.push_back(sz);
  }
  return v;
}

using Lines = std::vector<std::string>;

struct SLoad {
  int nResult;
  Lines vSong;
};

// Writes the bytes to disk and loads them into a new sequencer, so no song is carried over from
// the call before. The song is read back whatever the result was, so callers check nResult first.
SLoad load(const Bytes& rkFile) {
  // One folder serves every call and goes at program end; each call overwrites the same song.mid.
  static const TempDir s_oDir;
  const std::string sPath = s_oDir / "song.mid";
  writeFile(sPath, rkFile);
  Rig r;
  const int n = r.seq->loadSmf(sPath.c_str());
  return {n, describe(r.song())};
}

// The second delta is 0x83 0x60: 3 * 128 + 96 = 480. There is no end of track here, so the cases
// append kEot themselves.
const Bytes kNote{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00};  // 60 on, 480 later off

// A chunk of another tag than "MTrk".
Bytes foreign(const char* pszTag, const Bytes& rkData, int64_t nLength = -1) {
  // chunk() writes "MTrk" first and the tag then replaces those four bytes, so pszTag needs at
  // least four characters. nLength can declare more data than follows.
  Bytes v = chunk(rkData, nLength);
  std::copy(pszTag, pszTag + 4, v.begin());
  return v;
}

}  // namespace

// Expected songs open with the mark of measure 0 and close with an end numbered one past the last
// measure used, so a file that stays inside measure 0 ends in "E1".
TEST(SmfReaderTest, SmallFilesLoadAsSongEvents) {
  // The length is 0x82 0x2C: 2 * 128 + 44 = 300. It leaves out the F0 itself, so 301 bytes have to
  // reach song memory.
  Bytes vLongSysEx{0x00, 0xF0, 0x82, 0x2C};  // 300 bytes: 299 of data and F7
  for (int i = 0; i < 299; ++i) vLongSysEx.push_back(uint8_t(i & 0x7F));
  vLongSysEx.push_back(0xF7);
  vLongSysEx.insert(vLongSysEx.end(), kEot.begin(), kEot.end());
  struct SCase {
    const char* pszName;
    Bytes vFile;
    // An empty list marks the long SysEx case, which is checked by its size and three sample slots
    // instead.
    Lines vSong;
  } const atCases[] = {
      {"format 0", cat({header(0, 1, 480), chunk(cat({kNote, kEot}))}), {"M0/23", "90 3C 64@0", "80 3C 00@480", "E1"}},
      {"format 1 merged by time, track 0 first",
       cat({header(1, 2, 480), chunk(cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEot})), chunk(cat({kNote, kEot}))}),
       {"M0/23", "T120@0", "90 3C 64@0", "80 3C 00@480", "E1"}},
      {"running status across events and a meta",
       cat({header(0, 1, 480), chunk({0x00, 0x90, 0x3C, 0x64, 0x10, 0x3E, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 0x3C,
                                      0x00, 0x00, 0xFF, 0x2F, 0x00})}),
       {"M0/23", "90 3C 64@0", "90 3E 64@16", "90 3C 00@32", "E1"}},
      {"F0 whole, F7 packets and a split F0 passed over",
       cat({header(0, 1, 480), chunk({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0xF7, 0x02, 0x01, 0x02, 0x00,
                                      0xF0, 0x02, 0x43, 0x10, 0x00, 0xC1, 0x05, 0x00, 0xFF, 0x2F, 0x00})}),
       {"M0/23", "SX F0 7E 7F@0", "SX 09 01 F7@0", "C1 05@0", "E1"}},
      {"metas of odd lengths: tempo of 4 bytes and of 0 us dropped, time signature of 2 bytes kept",
       cat({header(0, 1, 480), chunk({0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00, 0x00, 0xFF, 0x51, 0x03, 0, 0, 0,
                                      0x00, 0xFF, 0x58, 0x02, 0x03, 0x03, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0xD2, 0x21, 0x00,
                                      0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00})}),
       {"M0/32", "D2 21@0", "T100@0", "E1"}},
      {"a time signature outside the table is ignored",
       cat({header(0, 1, 480), chunk({0x00, 0xFF, 0x58, 0x04, 0x10, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x05,
                                      0x18, 0x08, 0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00})}),
       {"M0/23", "C0 01@0", "E1"}},
      {"empty and end-only tracks are skipped",
       cat({header(1, 3, 480), chunk({}), chunk(kEot), chunk(cat({kNote, kEot}))}),
       {"M0/23", "90 3C 64@0", "80 3C 00@480", "E1"}},
      {"a track without its end ends at its chunk, the next is read from its own",
       cat({header(1, 2, 480), chunk({0x00, 0xC0, 0x07, 0x00, 0x90, 0x3C}), chunk(cat({kNote, kEot}))}),
       {"M0/23", "C0 07@0", "90 3C 64@0", "80 3C 00@480", "E1"}},
      {"division 96: a delta of 96 is a quarter",
       cat({header(0, 1, 96), chunk({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
       {"M0/23", "90 3C 64@0", "80 3C 00@480", "E1"}},
      {"a gap of three measures gives three marks",
       cat({header(0, 1, 480), chunk({0x00, 0x90, 0x3C, 0x64, 0xAD, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
       {"M0/23", "90 3C 64@0", "M1/23", "M2/23", "M3/23", "80 3C 00@0", "E4"}},
      {"chunks of other tags before, between and after the tracks are passed over",
       cat({header(1, 2, 480), foreign("XFIH", {1, 2, 3}), chunk(cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEot})),
            foreign("MTrx", {0x00, 0x90}), foreign("XFKM", {}), chunk(cat({kNote, kEot})), foreign("XFIH", {9})}),
       {"M0/23", "T120@0", "90 3C 64@0", "80 3C 00@480", "E1"}},
      {"a SysEx of 300 bytes is stored whole", cat({header(0, 1, 480), chunk(vLongSysEx)}), {}},
  };
  for (const SCase& rk : atCases) {
    SCOPED_TRACE(rk.pszName);
    const SLoad t = load(rk.vFile);
    // A failed load ends the whole test here, so the cases after it do not run.
    ASSERT_EQ(0, t.nResult);
    if (!rk.vSong.empty()) {
      EXPECT_EQ(rk.vSong, t.vSong);
    } else {
      // 301 bytes fill 100 slots of three and leave one byte for slot 101. This must be an ASSERT
      // because the lines below index up to 101.
      ASSERT_EQ(1 + 101 + 1, int(t.vSong.size()));  // mark, 301 bytes in slots of three, end
      EXPECT_EQ("SX F0 00 01@0", t.vSong[1]);
      // Slot 99 holds bytes 294 to 296 of the message. Byte 0 is F0, so these are data values 293
      // to 295, which the 0x7F mask turns into 0x25 to 0x27.
      EXPECT_EQ("SX 25 26 27@0", t.vSong[99]);
      EXPECT_EQ("SX F7@0", t.vSong[101]);
    }
  }
}

// The tempo is 60000000 divided by the microseconds of a quarter note: 600000 gives 100.
TEST(SmfReaderTest, TemposBecomeBeatsPerMinute) {
  struct {
    uint32_t dwMicros;
    const char* pszLine;
  } const at[] = {{500000, "T120@0"}, {600000, "T100@0"}, {250000, "T240@0"}, {1000000, "T60@0"}};
  for (const auto& rk : at) {
    // The meta event stores the value in three bytes, highest first, so a value added to the table
    // must stay below 0x1000000.
    const uint32_t u = rk.dwMicros;
    const SLoad t = load(cat({header(0, 1, 480),
                              chunk(cat({{0x00, 0xFF, 0x51, 0x03, uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)}, kEot}))}));
    ASSERT_EQ(0, t.nResult);
    EXPECT_EQ((Lines{"M0/23", rk.pszLine, "E1"}), t.vSong) << u;
  }
}

// Each refused file leaves the song that was in memory.
TEST(SmfReaderTest, BadFilesAreRefusedAndTheSongStays) {
  const Bytes kTrack = chunk(cat({kNote, kEot}));
  Bytes vTruncated = cat({header(0, 1, 480), kTrack});
  // Takes off the last three bytes, FF 2F 00, while the chunk still declares its 13 bytes and only
  // 10 follow.
  vTruncated.resize(vTruncated.size() - 3);
  struct SCase {
    const char* pszName;
    Bytes vFile;
  } const atCases[] = {
      {"33 tracks", cat({header(1, 33, 480), kTrack})},
      {"format 2", cat({header(2, 1, 480), kTrack})},
      {"division 0", cat({header(0, 1, 0), kTrack})},
      {"SMPTE division", cat({header(0, 1, 0xE728), kTrack})},
      {"not MThd", cat({{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}, kTrack})},
      {"header length 8", cat({{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 1, 0xE0, 0, 0}, kTrack})},
      {"truncated file", vTruncated},
      {"chunk length past the end", cat({header(0, 1, 480), chunk(cat({kNote, kEot}), 4000)})},
      {"a track the header counts is missing", cat({header(1, 2, 480), kTrack})},
      {"only a chunk of another tag where the second track should be", cat({header(1, 2, 480), kTrack, foreign("XFIH", kEot)})},
      {"a chunk of another tag running past the end", cat({header(1, 2, 480), kTrack, foreign("XFIH", {1}, 4000), kTrack})},
      {"variable-length number of 5 bytes",
       cat({header(0, 1, 480), chunk({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})})},
      {"data byte without running status", cat({header(0, 1, 480), chunk({0x00, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})})},
      {"empty file", {}},
  };
  const TempDir oDir;
  const std::string& sDir = oDir.path();
  for (const SCase& rk : atCases) {
    SCOPED_TRACE(rk.pszName);
    Rig r;
    SongBuilder s;
    // This song's note (64, channel 2, tick 5) differs from the note in kNote, so a load that
    // replaced the song before refusing the file would show in the comparison.
    s.mark(0).ev(Kind_NoteOn, 5, 64, 90, 2).mark(1).end(2);
    r.seq->setSong(s.v.data(), int(s.v.size()));
    const std::string sPath = sDir + "/bad.mid";
    writeFile(sPath, rk.vFile);
    // The capture must be closed by GetCapturedStdout before the next round starts another. The
    // check between them is an EXPECT for that reason: an ASSERT would leave the test with stdout
    // still captured.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-22, r.seq->loadSmf(sPath.c_str()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("[Seq] MIDI file refused: "));
    // Both sides go through describe(), so the comparison covers the fields it prints.
    EXPECT_EQ(describe(s.v), describe(r.song()));
  }
  Rig r;
  // A file that cannot be found answers -2, distinct from the -22 of a file that was read and
  // refused.
  EXPECT_EQ(-2, r.seq->loadSmf((sDir + "/missing.mid").c_str()));
}

// A file larger than song memory: the load stops with code 9 and ends the song properly,
// the notes still sounding closed.
TEST(SmfReaderTest, AFileBeyondSongMemoryIsCutAndEnded) {
  Bytes vTrack;
  // The notes run through 0 to 127 again and again on channel 0, at tick 0 and without a single
  // note-off, so all 128 are still sounding when memory runs out.
  for (int i = 0; i < 100000; ++i) {
    vTrack.insert(vTrack.end(), {0x00, 0x90, uint8_t(i & 0x7F), 0x64});
  }
  vTrack.insert(vTrack.end(), kEot.begin(), kEot.end());
  const TempDir oDir;
  const std::string sPath = oDir / "big.mid";
  writeFile(sPath, cat({header(0, 1, 480), chunk(vTrack)}));
  Rig r;
  // A cut load still counts as a success; the caller learns of the cut from the message in slot 0.
  ASSERT_EQ(0, r.seq->loadSmf(sPath.c_str()));
  EXPECT_EQ(1, countOf(0, Message_LoadNoMemory));
  const std::vector<SSongEvent> v = r.song();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(Kind_End, v.back().kind());
  int nOffs = 0;
  // The file contains no note-offs, so those counted here, with velocity 64, were added by the
  // load when it closed the song.
  for (const SSongEvent& rk : v) nOffs += rk.kind() == Kind_NoteOff && rk.byData2 == 64;
  // One note-off for each note number, although each was started hundreds of times.
  EXPECT_EQ(128, nOffs);
  // Both bits of the mask have to be set; the other memory flags are left out of the check.
  EXPECT_EQ(0xC00u, r.seq->snapshot().dwMemoryFlags & 0xC00);
}
