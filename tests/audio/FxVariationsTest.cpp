// Effect variations: the file and its damaged forms, the list, selection with the saved
// default, packed-setting decoding, and effect groups applied to a slot pair.
#include "audio/fx/FxVariations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/fx/CFx.h"
#include "audio/fx/FxEffectGroup.h"
#include "fxfix/FxVariationFile.h"
#include "tests/audio/FxProcessorKit.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace audio;

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "fxvar_" + std::to_string(getpid()) + "_" + name;
}

SFxOptions NoBoard() {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  return o;
}

class FxVariationFile : public testing::Test {
 protected:
  FxVariationFile() : fx(Quiet()) {}
  static SFxOptions Quiet() {
    testing::internal::CaptureStdout();
    SFxOptions o = NoBoard();
    return o;
  }
  void SetUp() override { testing::internal::GetCapturedStdout(); }
  void TearDown() override {
    for (const std::string& p : files) std::remove(p.c_str());
  }
  // Loads the file into a fresh list; returns what the loader printed.
  std::string Load(const fxfix::CFxVariationFile& file) {
    const std::string path = TempPath(std::to_string(files.size()) + ".bin");
    files.push_back(path);
    EXPECT_TRUE(file.WriteFile(path));
    return LoadPath(path);
  }
  std::string LoadPath(const std::string& path) {
    list.reset(new CFxVariations(fx));
    list->pushDefaultEffectVariation();
    testing::internal::CaptureStdout();
    list->loadEffectVariationFile(path);
    return testing::internal::GetCapturedStdout();
  }
  static fxfix::CFxVariationFile Demo() {
    fxfix::CFxVariationFile f;
    f.variations = fxfix::DemoVariations();
    return f;
  }

  CFx fx;
  std::unique_ptr<CFxVariations> list;
  std::vector<std::string> files;
};

TEST_F(FxVariationFile, DemoFileListsItsNames) {
  ASSERT_EQ(40u, fxfix::DemoVariations().size());
  EXPECT_EQ("", Load(Demo()));
  EXPECT_EQ(41, list->getEffectVariationCount());
  const struct { int slot; int index; const char* name; } kCases[] = {
      {0, 0, "\" No Effect \""}, {0, 1, "Hall 1"}, {3, 10, "Chorus 1"},
      {0, 23, "Tempo Stereo Delay"},  // all 18 bytes, terminated
      {0, 40, "Chorus Default"},      {0, 41, "!!ERROR!!"}, {0, -2, "!!ERROR!!"},
      {4, 1, "!!ERROR!!"},            {-1, 1, "!!ERROR!!"}};
  for (const auto& c : kCases)
    EXPECT_STREQ(c.name, list->getEffectVariationName(c.slot, c.index)) << c.index;
  EXPECT_EQ(52, list->entry(1).effectNumber);
  EXPECT_EQ(0x80, list->entry(39).flags);
  EXPECT_EQ(40, list->entry(1).packed.bytes[0]);
  EXPECT_EQ(52, list->entry(1).packed.effectNumber);
}

TEST_F(FxVariationFile, InvalidOrMissingFilesKeepOnlyTheBuiltIns) {
  fxfix::CFxVariationFile zero = Demo();
  zero.version = 0;
  for (const std::string& out : {Load(zero), LoadPath(TempPath("missing.bin"))}) {
    EXPECT_EQ("=====Error Effect variation data version=====\n", out);
    EXPECT_EQ(0, list->getEffectVariationCount());
    EXPECT_EQ(2u, list->entryCount());
    EXPECT_STREQ("!!ERROR!!", list->selectEffectVariation(0, 0));
    EXPECT_STREQ(" Default ", list->selectEffectVariation(0, -1));
  }
}

// Damaged files load the whole records present in both chunks and report the rest.
TEST_F(FxVariationFile, DamagedFilesLoadWhatIsWhole) {
  const std::size_t kNameEnd = 12 + 8 + 40 * 20;  // "epvd" chunk, "name" chunk
  const struct {
    const char* what;
    int64_t nameLength, dataLength;
    uint32_t dataMissing;
    int64_t truncateAt;
    int count;
    const char* report;
  } kCases[] = {
      {"data short of three records", -1, -1, 3, -1, 38, "3 of 40 variation(s) not loaded"},
      {"name length below its header", 4, -1, 0, -1, 1, ""},
      {"name length past the file", 100000, -1, 0, -1, 1, "not loaded"},
      {"data length past the file", -1, 100000, 0, -1, 41, ""},
      {"cut inside the data", -1, -1, 0, int64_t(kNameEnd + 8 + 17 * 10 + 5), 11,
       "holds 10 of its 40 record(s)"},
      {"cut inside the names", -1, -1, 0, int64_t(12 + 8 + 20 * 7 + 3), 1,
       "holds 7 of its 40 record(s)"},
  };
  for (const auto& c : kCases) {
    fxfix::CFxVariationFile f = Demo();
    f.nameLengthOverride = c.nameLength;
    f.dataLengthOverride = c.dataLength;
    f.dataRecordsMissing = c.dataMissing;
    f.truncateAt = c.truncateAt;
    const std::string out = Load(f);
    EXPECT_EQ(c.count, list->getEffectVariationCount()) << c.what << "\n" << out;
    EXPECT_NE(std::string::npos, out.find(c.report)) << c.what << "\n" << out;
    for (int i = 1; i < c.count; ++i)
      ASSERT_STREQ(fxfix::DemoVariations()[std::size_t(i - 1)].name.c_str(),
                   list->getEffectVariationName(0, i)) << c.what;
  }
}

TEST_F(FxVariationFile, CountStopsAtSixteenBits) {
  fxfix::CFxVariationFile f;
  f.variations.resize(70000, fxfix::DemoVariations()[0]);
  const std::string out = Load(f);
  EXPECT_EQ(65535, list->getEffectVariationCount());
  EXPECT_NE(std::string::npos, out.find("4466 of 70000 variation(s) not loaded")) << out;
}

// A board folder holding the demo variation file, made once for the process.
std::string DemoBoard() {
  static const test::TempFolder s_oBoard("m52600-fxvar");
  static const std::string s_sRoot = [] {
    const std::string& r = s_oBoard.path();
    for (const std::string& d : {r + "/home", r + "/home/root", r + "/home/root/tmp"}) mkdir(d.c_str(), 0755);
    fxfix::CFxVariationFile f;
    f.variations = fxfix::DemoVariations();
    EXPECT_TRUE(f.WriteFile(r + "/home/root/tmp/TM-62_FxProgVariation.bin"));
    return r;
  }();
  return s_sRoot;
}

SFxOptions OnDemoBoard() {
  SFxOptions o;
  o.boardRoot = DemoBoard();
  return o;
}

TEST(FxVariationBoard, ProcessorReadsTheBoardsPresetFolder) {
  CFx fx(OnDemoBoard());
  EXPECT_EQ(41, fx.variations().getEffectVariationCount());
  EXPECT_STREQ("Hall 1", fx.variations().getEffectVariationName(0, 1));
}

class FxSelection : public testing::Test {
 protected:
  FxSelection() : fx(OnDemoBoard()), list(&fx.variations()) { buses.run(fx); }
  void settle() {
    for (int i = 0; i < 12; ++i) buses.run(fx);
  }
  CFx fx;
  CFxVariations* list;
  fxtest::Buses buses;
};

TEST_F(FxSelection, EntryZeroIsThru) {
  EXPECT_STREQ("\" No Effect \"", list->selectEffectVariation(1, 0));
  settle();
  EXPECT_EQ(fx.dsp(1, kFxDspThru), fx.activeDsp(1));
  EXPECT_TRUE(fx.usesDefaults(1));
  EXPECT_EQ(100, fx.program(1).effectNumber);
  EXPECT_EQ(0, list->getSelectedEffectVariation(1));
  EXPECT_EQ(1, list->staging(1).useDefaults);
}

TEST_F(FxSelection, MinusOneRestoresTheSettingBeforeTheFirstSelection) {
  SEffectSlotSetting& s = list->staging(0);
  s.useDefaults = 0;
  s.packed.effectNumber = 44;
  s.packed.bytes[3] = 77;
  const SEffectSlotSetting before = s;
  EXPECT_STREQ("Stage", list->selectEffectVariation(0, 5));
  EXPECT_STREQ("Room ER", list->selectEffectVariation(0, 8));
  EXPECT_EQ(8, list->getSelectedEffectVariation(0));
  EXPECT_EQ(57, list->staging(0).packed.effectNumber);
  EXPECT_STREQ(" Default ", list->selectEffectVariation(0, -1));
  EXPECT_EQ(0, std::memcmp(&before, &list->staging(0), sizeof before));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(0));
  settle();
  EXPECT_EQ(44, fx.program(0).effectNumber);
  EXPECT_EQ(fx.dsp(0, getFxDspIndex(44)), fx.activeDsp(0));
  // The restored packed setting is converted by its class's table, not replaced by defaults.
  EXPECT_FALSE(fx.usesDefaults(0));
  // Bad indices change nothing.
  EXPECT_STREQ("!!ERROR!!", list->selectEffectVariation(0, 41));
  EXPECT_STREQ("!!ERROR!!", list->selectEffectVariation(7, 1));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(0));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(9));
}

// The demo reverbs decode through their classes' tables as their names say: a time of their
// own, the dry/wet share heard, the trim at 0 dB.
TEST_F(FxSelection, DemoReverbsSoundAsTheirNamesSay) {
  const struct { int index; const char* name; float seconds, maxSeconds, dryWet; } kReverbs[] = {
      {1, "Hall 1", 4.0f, 10, 0.7f}, {2, "Hall 2", 6.0f, 10, 0.6f}, {3, "Room 1", 2.0f, 10, 0.4f},
      {4, "Room 2", 3.0f, 10, 0.5f}, {5, "Stage", 3.5f, 10, 0.55f}, {6, "Plate", 4.5f, 10, 0.8f},
      {7, "Hall ER", 2.5f, 3, 0.6f}, {8, "Room ER", 1.2f, 3, 0.5f}};
  for (const auto& r : kReverbs) {
    EXPECT_STREQ(r.name, list->selectEffectVariation(2, r.index));
    settle();
    const SFxProgram& p = fx.program(2);
    // The time row maps tenths of a second onto 0.1 s .. the class's longest time.
    EXPECT_NEAR(0.1f + p.values[32] * (r.maxSeconds - 0.1f), r.seconds, 0.12f) << r.name;
    EXPECT_FLOAT_EQ(r.dryWet, p.values[1]) << r.name << ": the dry/wet share";
    EXPECT_FLOAT_EQ(1.0f, p.values[r.index >= 7 ? 38 : 36]) << r.name << ": the EQ trim at 0 dB";
  }
}

TEST_F(FxSelection, TypeChangesClearTheSelection) {
  list->selectEffectVariation(2, 3);
  EXPECT_EQ(3, list->getSelectedEffectVariation(2));
  fx.setEffectType(2, 16, 1);
  EXPECT_EQ(-1, list->getSelectedEffectVariation(2));
}

TEST_F(FxSelection, EffectGroupSetsAPair) {
  SEffectGroup g{};
  g.bytes[0] = 0x80;  // first slot: defaults
  g.bytes[1] = 16;
  g.bytes[18] = 0;
  g.bytes[19] = 52;
  g.bytes[20] = 9;
  g.bytes[37] = 0x80 | 64;
  list->selectEffectVariation(2, 4);
  applyEffectGroup(fx, 1, g);
  settle();
  EXPECT_EQ(16, fx.program(2).effectNumber);
  EXPECT_EQ(52, fx.program(3).effectNumber);
  EXPECT_TRUE(fx.usesDefaults(2));
  EXPECT_FALSE(fx.usesDefaults(3));  // 52 decodes its packed setting with its table
  EXPECT_EQ(0.25f, fx.chainLevel(2));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(2));
  EXPECT_EQ(0, std::memcmp(&list->staging(3), &list->savedDefault(3), sizeof(SEffectSlotSetting)));
  EXPECT_EQ(9, list->savedDefault(3).packed.bytes[0]);
  EXPECT_EQ(0, list->staging(3).useDefaults);
  applyEffectGroup(fx, 2, g);  // no such pair
  applyEffectGroup(fx, -1, g);
}

TEST(FxConvParam, RowsDecodeAsTheirKindsSay) {
  const SFxConvRow kRows[] = {
      {kConvByte, 0, 0xFF, 0, 128, 100, 0.005f, 40, "signed amount"},
      {kConvInverseByte, 1, 0xFF, 0, 0, 0, 0.01f, 41, "inverse"},
      {kConvWord, 2, 0x0FFF, 0, 0, 0, 1.0f, 42, "word"},
      {kConvTriple, 4, 0xFFFF00, 8, 0, 0, 1.0f, 43, "triple"},
      {kConvFlag, 7, 0x04, 0, 0, 0, 1.0f, 44, "flag"},
      {kConvPlaceholder, 0, 0, 0, 0, 0, 0.0f, 255, "placeholder"},
      {kConvByte, 8, 0xF0, 4, 0, 0, 1.0f / 28, 16, "source"},
  };
  uint8_t d[16] = {0xC8, 30, 0x12, 0x34, 0xAB, 0xCD, 0xEF, 0x04, 0x90};
  float program[64] = {};
  uint64_t written = 0;
  EXPECT_EQ(0, convParamAll(kRows, 7, d, program, &written));
  EXPECT_NEAR(0.22f, program[40], 1e-6);  // (200 - 256 + 100) x 0.005
  EXPECT_NEAR(0.7f, program[41], 1e-6);   // (100 - 30) x 0.01
  EXPECT_EQ(float(0x0234), program[42]);
  EXPECT_EQ(float(0xABCD), program[43]);
  EXPECT_EQ(1.0f, program[44]);
  EXPECT_FLOAT_EQ(9.0f / 28, program[16]);
  EXPECT_EQ((uint64_t(0x1F) << 40) | (uint64_t(1) << 16), written);
}

TEST(FxConvParam, BadRowsStopAndAreReportedOffTheDecodingThread) {
  const struct { SFxConvRow row; } kBad[] = {
      {{9, 0, 0xFF, 0, 0, 0, 1.0f, 40, "unknown kind"}},
      {{kConvWord, 15, 0xFFFF, 0, 0, 0, 1.0f, 40, "past the 16 bytes"}},
      {{kConvByte, 0, 0xFF, 0, 0, 0, 1.0f, 64, "ID outside the program"}},
      {{kConvByte, 0, 0xFF, 40, 0, 0, 1.0f, 40, "shift too wide"}},
      {{kConvByte, 0, 0xFF, 0, 0, -32768, 1.0f, 40, "the error value"}},
  };
  uint8_t d[16] = {};
  for (const auto& c : kBad) {
    const SFxConvRow rows[2] = {{kConvByte, 0, 0xFF, 0, 0, 5, 0.1f, 33, "fine"}, c.row};
    float program[64] = {};
    const uint32_t before = fxConversionErrors();
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, convParamAll(rows, 2, d, program)) << c.row.name;
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "the decoder does not print";
    EXPECT_EQ(before + 1, fxConversionErrors());
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, printFxConversionErrors());
    EXPECT_EQ("convParamAll error : index : 1, list Num. : 2\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, printFxConversionErrors()) << "printed once";
    EXPECT_FLOAT_EQ(0.5f, program[33]) << "values before the bad row stay";
  }
  // Several errors between two drains: the last in full, the others counted.
  const SFxConvRow bad[1] = {kBad[0].row};
  float program[64] = {};
  convParamAll(bad, 1, d, program);
  convParamAll(bad, 1, d, program);
  testing::internal::CaptureStdout();
  EXPECT_EQ(2, printFxConversionErrors());
  EXPECT_EQ("[FX] 1 earlier convParamAll error(s)\nconvParamAll error : index : 0, list Num. : 1\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
