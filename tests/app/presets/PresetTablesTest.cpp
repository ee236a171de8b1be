// The style performance, keyboard-set and music-style loaders over files of the preset
// encoder (tools/presetfix): counts, names and numbering, then damaged files, each with one
// diagnostic and only whole records kept.
#include "app/presets/PresetTables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "presetfix/DemoPresets.h"
#include "tests/app/state/PerformanceRecorder.h"

namespace {

using namespace presetfix;

class PresetTablesTest : public testing::Test {
 protected:
  // The tables are global and the loaders append to them, so records left by another test would
  // shift the counts and indexes.
  void SetUp() override { presets::clearPresetTables(); }
  void TearDown() override {
    presets::clearPresetTables();
    for (const std::string& s : m_vFiles) std::remove(s.c_str());
  }
  std::string Write(const std::vector<uint8_t>& rkv) {
    // The process ID keeps test processes running side by side apart, and the running count keeps
    // the files of one test apart.
    const std::string s = testing::TempDir() + "presets_" + std::to_string(getpid()) + "_" + std::to_string(m_vFiles.size());
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(WriteBytes(s, rkv));
    m_vFiles.push_back(s);
    return s;
  }
  // The loader's result and the lines it printed.
  template <class Load>
  int Run(Load fnLoad, const std::string& rksPath, std::string* psOut) {
    // Captures for the length of the load only; psOut is overwritten, so it holds the lines of the
    // last run alone.
    testing::internal::CaptureStdout();
    const int n = fnLoad(rksPath.c_str());
    *psOut = testing::internal::GetCapturedStdout();
    return n;
  }
  std::vector<std::string> m_vFiles;
};

int Lines(const std::string& rks) {
  int n = 0;
  // Counts line ends, so a last line without one is not counted.
  for (char c : rks) n += c == '\n';
  return n;
}

TEST_F(PresetTablesTest, StylePerformancesIgnoreARemainderAndTheSecondFileFollowsTheFirst) {
  CStylePerformanceFile tFirst = MakeStylePerformanceFile(2, 2);
  // The second name fills its 16-byte field to the end and leaves no room for a closing zero.
  // There are also three names to two performances: the two are counted apart.
  tFirst.pxsNames = {"One", "Sixteen chars 16", "Three"};
  std::vector<SChunk> vChunks = tFirst.Chunks();
  vChunks[0].payload.resize(vChunks[0].payload.size() + 100, 0xEE);  // 8 + 2 x 1472 + 100
  std::string sOut;
  EXPECT_EQ(2, Run(&api::style::appendStylePerformanceData, Write(JoinChunks(vChunks)), &sOut));
  // A remainder of 100 bytes that the file really holds is no damage, so nothing is printed.
  EXPECT_EQ("", sOut);
  EXPECT_EQ(3, api::style::pxsNameCount());
  EXPECT_EQ("Sixteen chars 16", api::style::getPxsName(1));
  EXPECT_EQ("Three", api::style::getPxsName(2));

  CStylePerformanceFile tSecond;
  tSecond.performances = {MakePerformance(0, 1, 97)};
  tSecond.pxsNames = {"Extra"};
  // The result is the number of records this file added, not the total, which is 3 below.
  EXPECT_EQ(1, Run(&api::style::appendStylePerformanceData, Write(tSecond.Encode()), &sOut));
  ASSERT_EQ(3, api::style::size());
  // The two performances of the first file keep 0 and 1, so the new one is index 2.
  EXPECT_EQ(97, stylePerformanceTempo(2));
  EXPECT_EQ(1, stylePerformanceAt(2)->resourceColumn);
  EXPECT_EQ(81, stylePerformanceAt(1)->tempo);
  EXPECT_EQ(2, stylePerformanceAt(1)->pxs[2].number);
  EXPECT_EQ(110, stylePerformanceAt(0)->trackParams[0].volume);
  // Names are numbered on from the three names before, so this one is index 3 although its
  // performance is index 2.
  EXPECT_EQ("Extra", api::style::getPxsName(3));
  EXPECT_EQ("", api::style::getPxsName(-1));
  EXPECT_EQ("", api::style::getPxsName(api::style::pxsNameCount()));
  EXPECT_EQ(nullptr, stylePerformanceAt(3));
  EXPECT_EQ(nullptr, stylePerformanceAt(-1));
  EXPECT_EQ(0, stylePerformanceTempo(3));
}

TEST_F(PresetTablesTest, MusicStyleNamesSkipTheSecondHalfOfEachBlock) {
  // Stands in for the performance state: its musicStyle is the style that
  // getCurrentMusicStyleTempo reads below.
  perfkit::Recorder oRec;
  std::string sOut;
  EXPECT_EQ(32, Run(&appendMusicStyleData, Write(MakeMusicStyleFile(32, 2).Encode()), &sOut));
  EXPECT_EQ("", sOut);
  ASSERT_EQ(32, getMusicStyleCount());
  EXPECT_EQ("Music Style 001", std::string(getMusicStyleName(0)->name));
  // Names lie in blocks of 32, of which the first 16 count. Style 15 is the last of the first
  // block, and style 16 jumps to name 32; style 31 is then name 32 + 15 = 47.
  EXPECT_EQ("Music Style 016", std::string(getMusicStyleName(15)->name));
  EXPECT_EQ("Music Style 017", std::string(getMusicStyleName(16)->name));  // name 32 of the chunk
  EXPECT_EQ("Music Style 032", std::string(getMusicStyleName(31)->name));
  EXPECT_EQ(90 + 17, getMusicStylePerformance(17)->tempo);
  EXPECT_EQ("Music PXS 032", getMusicStylePxsName(31));
  EXPECT_EQ("", getMusicStylePxsName(32));
  // The tempos of this file are 90 plus the index, so style 5 gives 95. Style 40 lies past the 32
  // loaded and gives 0.
  oRec.musicStyle = 5;
  EXPECT_EQ(95, getCurrentMusicStyleTempo());
  oRec.musicStyle = 40;
  EXPECT_EQ(0, getCurrentMusicStyleTempo());
  EXPECT_EQ(nullptr, getMusicStyleName(32));

  EXPECT_EQ(3, Run(&appendKeyboardSetData, Write(MakeKeyboardSetFile(3).Encode()), &sOut));
  ASSERT_EQ(3, getKeyboardSetCount());
  EXPECT_STREQ("Keyboard Set 003", getKeyboardSetName(2));
  // An index out of range gives an empty string and not null, so callers can print the name
  // unchecked.
  EXPECT_STREQ("", getKeyboardSetName(3));
  EXPECT_EQ(2, getKeyboardSetData(2)->pxs.trackParams[1].program);
  EXPECT_EQ(nullptr, getKeyboardSetData(-1));
}

// Damage: lengths that claim more than the file holds, data chunks shorter than the names,
// missing chunks and files. One diagnostic per file; only whole records are kept.
TEST_F(PresetTablesTest, DamagedFilesKeepWholeRecordsAndSayWhyOnce) {
  using Load = int (*)(const char*);
  // Builds an intact file anew for each case and lets fn damage its chunks before they are joined.
  // Here chunk 0 is \"stpf\" and chunk 1 \"pxsn\"; in the two helpers below chunk 0 is \"name\"
  // and chunk 1 \"data\".
  const auto Styles = [](std::function<void(std::vector<SChunk>&)> fn) {
    std::vector<SChunk> v = MakeStylePerformanceFile(2, 2).Chunks();
    fn(v);
    return JoinChunks(v);
  };
  const auto Sets = [](std::function<void(std::vector<SChunk>&)> fn) {
    std::vector<SChunk> v = MakeKeyboardSetFile(3).Chunks();
    fn(v);
    return JoinChunks(v);
  };
  const auto Music = [](std::function<void(std::vector<SChunk>&)> fn) {
    std::vector<SChunk> v = MakeMusicStyleFile(3, 2).Chunks();
    fn(v);
    return JoinChunks(v);
  };
  // Kept as plain bytes for the case that cuts the file. Cut at 8 + 1472 + 700, it has one whole
  // record and 700 bytes of the next: 2172 after the chunk header.
  const std::vector<uint8_t> vStyles = MakeStylePerformanceFile(2, 2).Encode();
  const struct {
    const char* name;
    Load load;
    std::vector<uint8_t> file;
    int records;
    const char* says;
  } aCases[] = {
      {"stpf claims 1000 records", &api::style::appendStylePerformanceData,
       Styles([](std::vector<SChunk>& v) {
         // Without the \"pxsn\" chunk the file ends with the two records, so it holds exactly 2 x
         // 1472 = 2944 bytes of the claim. The length field counts its 8-byte header, which the
         // diagnostic leaves out.
         v.pop_back();
         v[0].lengthOverride = 8 + 1000 * 1472;
       }),
       2, "\"stpf\" chunk claims 1472000 bytes, the file holds 2944"},
      {"stpf claims 4 GB", &api::style::appendStylePerformanceData,
       Styles([](std::vector<SChunk>& v) {
         v.pop_back();
         // Less the header this is 4294967272. Read as a signed 32-bit number the length would be
         // -16, and added to an offset in 32 bits it would wrap, so this case guards the bounds
         // check.
         v[0].lengthOverride = 0xFFFFFFF0;
       }),
       2, "claims 4294967272 bytes"},
      {"file cut inside the second record", &api::style::appendStylePerformanceData,
       std::vector<uint8_t>(vStyles.begin(), vStyles.begin() + 8 + 1472 + 700), 1, "the file holds 2172"},
      {"no stpf", &api::style::appendStylePerformanceData,
       Styles([](std::vector<SChunk>& v) { v[0].tag = "STPF"; }), 0, "no \"stpf\" chunk"},
      {"pxsn claims more", &api::style::appendStylePerformanceData,
       Styles([](std::vector<SChunk>& v) { v[1].lengthOverride = 12 + 50 * 16; }), 2, "\"pxsn\" chunk claims"},
      {"empty file", &api::style::appendStylePerformanceData, {}, 0, "no \"stpf\" chunk"},
      {"keyboard-set data short by half a block", &appendKeyboardSetData,
       Sets([](std::vector<SChunk>& v) { v[1].payload.resize(2 * 689 + 300); }), 2, "\"data\" holds 2 of 3 records"},
      {"keyboard-set data claims more", &appendKeyboardSetData,
       Sets([](std::vector<SChunk>& v) {
         // Holds 699 bytes, one record of 689 and 10 more, against a claim of 3 x 689 = 2067.
         v[1].payload.resize(689 + 10);
         v[1].lengthOverride = 8 + 3 * 689;
       }),
       1, "\"data\" chunk claims 2067 bytes, the file holds 699"},
      {"keyboard-set names claim more", &appendKeyboardSetData,
       Sets([](std::vector<SChunk>& v) {
         // The data chunk is gone as well, yet only the claim of the name chunk may be reported:
         // 3000 x 24 = 72000 bytes.
         v.pop_back();
         v[0].lengthOverride = 8 + 3000 * 24;
       }),
       0, "\"name\" chunk claims 72000 bytes"},
      {"no keyboard-set data", &appendKeyboardSetData, Sets([](std::vector<SChunk>& v) { v.pop_back(); }), 0,
       "no \"data\" chunk"},
      {"music-style data short", &appendMusicStyleData,
       Music([](std::vector<SChunk>& v) { v[1].payload.resize(1472 + 1471); }), 1, "\"data\" holds 1 of 3 records"},
      {"no music-style name chunk", &appendMusicStyleData, Music([](std::vector<SChunk>& v) { v[0].tag = "nome"; }), 0,
       "no \"name\" chunk"},
      {"music-style chunk length below its header", &appendMusicStyleData,
       Music([](std::vector<SChunk>& v) { v[0].lengthOverride = 4; }), 0, "no \"name\" chunk"},
  };
  for (const auto& rk : aCases) {
    SCOPED_TRACE(rk.name);
    // The loaders append, so the tables are emptied to make the count below that of this file
    // alone.
    presets::clearPresetTables();
    std::string sOut;
    EXPECT_EQ(rk.records, Run(rk.load, Write(rk.file), &sOut));
    EXPECT_NE(std::string::npos, sOut.find(rk.says)) << sOut;
    // Counts from the first \"[Preset]\" on, so output ahead of it does not matter, but a second
    // diagnostic after it fails the case.
    EXPECT_EQ(1, Lines(sOut.substr(sOut.find("[Preset]") == std::string::npos ? 0 : sOut.find("[Preset]")))) << sOut;
    // Asks the table that this loader fills; the count must agree with the loader's own result.
    const int nCount = rk.load == &appendKeyboardSetData ? getKeyboardSetCount()
                       : rk.load == &appendMusicStyleData ? getMusicStyleCount()
                                                          : api::style::size();
    EXPECT_EQ(rk.records, nCount);
  }
  // What was kept is whole: the last kept record reads as written.
  presets::clearPresetTables();
  std::string sOut;
  Run(&appendKeyboardSetData, Write(Sets([](std::vector<SChunk>& v) { v[1].payload.resize(2 * 689 + 300); })), &sOut);
  EXPECT_EQ(1, getKeyboardSetData(1)->pxs.trackParams[1].program);
  EXPECT_STREQ("Keyboard Set 002", getKeyboardSetName(1));

  // A file that cannot be opened gives the same line from the three loaders, with the path as it
  // was passed.
  for (Load fnLoad : {Load(&api::style::appendStylePerformanceData), Load(&appendKeyboardSetData), Load(&appendMusicStyleData)}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, fnLoad("/nonexistent/TM-62_MusicStyle.bin"));
    EXPECT_EQ("[Preset] /nonexistent/TM-62_MusicStyle.bin: cannot open the file\n", testing::internal::GetCapturedStdout());
  }
}

// Empty tables are a normal state: the pointer readers give null, the name readers an empty string
// or a null record, and the tempo 0.
TEST_F(PresetTablesTest, EveryReaderWorksWithEmptyTables) {
  perfkit::Recorder oRec;
  EXPECT_EQ(0, api::style::size());
  EXPECT_EQ(nullptr, stylePerformanceAt(0));
  EXPECT_EQ("", api::style::getPxsName(0));
  EXPECT_EQ(0, getKeyboardSetCount());
  EXPECT_STREQ("", getKeyboardSetName(0));
  EXPECT_EQ(nullptr, getKeyboardSetData(0));
  EXPECT_EQ(0, getMusicStyleCount());
  EXPECT_EQ(nullptr, getMusicStyleName(0));
  EXPECT_EQ(nullptr, getMusicStylePerformance(0));
  EXPECT_EQ(0, getCurrentMusicStyleTempo());
  EXPECT_EQ("", getMusicStylePxsName(0));
}

// A script appends style performances while the pump and the pages read them: a record
// handed out stays where it is and keeps its bytes (ThreadSanitizer and ASan check it).
TEST_F(PresetTablesTest, StylePerformancesAppendedWhileReadersHoldRecords) {
  CStylePerformanceFile tFile = MakeStylePerformanceFile(3, 2);
  tFile.pxsNames = {"A", "B", "C"};
  const std::string sPath = Write(JoinChunks(tFile.Chunks()));
  ASSERT_EQ(3, api::style::appendStylePerformanceData(sPath.c_str()));
  const ::SStylePerformance* pkFirst = stylePerformanceAt(0);
  ASSERT_NE(nullptr, pkFirst);
  // A copy of the bytes, to be compared with the record in place after the appends.
  const ::SStylePerformance tFirst = *pkFirst;
  std::atomic<bool> bDone{false};
  std::atomic<int> nBad{0};
  std::thread oReader([&] {
    while (!bDone.load()) {
      const int n = api::style::size();
      const ::SStylePerformance* pk = stylePerformanceAt(n - 1);
      // The same file is appended again and again, so record i equals record i % 3: with 9 loaded,
      // record 8 is compared with record 2. This holds for whatever size the reader happens to
      // see.
      if (!pk || pk->tempo != stylePerformanceAt((n - 1) % 3)->tempo) ++nBad;
      // The last name must be \"C\" at any moment, so the names of one file have to appear
      // together. A count seen after the first new name would give \"A\".
      if (api::style::getPxsName(api::style::pxsNameCount() - 1) != "C") ++nBad;
    }
  });
  for (int i = 0; i < 200; ++i) ASSERT_EQ(3, api::style::appendStylePerformanceData(sPath.c_str()));
  // The reader is stopped and joined before its count is read and before the fixture clears the
  // tables.
  bDone = true;
  oReader.join();
  EXPECT_EQ(0, nBad.load());
  // 3 + 200 x 3.
  EXPECT_EQ(603, api::style::size());
  // The address must not have moved: readers hold bare pointers into the table while it grows.
  EXPECT_EQ(pkFirst, stylePerformanceAt(0));
  EXPECT_EQ(0, std::memcmp(&tFirst, pkFirst, sizeof tFirst));
}

}  // namespace
