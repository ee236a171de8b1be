// The set lists: the files with their 55 keys, the three recall stages and the panel's BANK and
// SET LIST switches as the panel simulator sees them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Utility/FileUtil.h"
#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "app/synth/SynthPeers.h"
#include "audio/fx/CFx.h"
#include "services/DeviceTestKit.h"
#include "services/SetListControl.h"
#include "services/SetListFiles.h"
#include "services/SetListKit.h"
#include "services/UsbMedia.h"
#include "support/FileFaults.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/SwitchState.h"

namespace {
namespace ui = m52600::ui;
using nlohmann::json;

// A board folder with the set-list rig: the set-up at its defaults and no slot selected.
class Bench {
 public:
  // A controller of a panel part as the tone generator holds it, once the ring is rendered.
  int controller(int part, int number) {
    for (int i = 0; i < 8; ++i) m_oRig.generator().render();
    tonegen::CToneGenerator& tg = *m_oRig.generator().tg;
    return int(tg.controllers[tg.receiveChannel[api::midi::getTrackNumber(part)]][number]);
  }
  void write(int index, const std::string& text) { m_oBoard.write("/home/root/tmp/SetList/" + std::string(setListFileName(index)), text); }
  std::string read(int index) { return m_oBoard.read("/home/root/tmp/SetList/" + std::string(setListFileName(index))); }
  test::TempBoard m_oBoard;

 private:
  test::SetListRig m_oRig;
};

// The value each key was written from, read back from the set-up (the writer's own column).
int current(int key) { return test::setListValue(key); }

// A value of its own for every key, inside the key's range and the consumers' limits.
int distinctValue(int key) {
  const SetListKey& k = setListKeyTable[key];
  if (key == 38 || key == 43) return key == 38 ? api::synth::getEffectVariationListMax() - 1 : -1;  // -1 without variations
  if (key >= 2 && key <= 8) return (key * 3) % (api::synth::getSoundMaxNum() + 1);
  if (key == 53) return 5;
  if (k.maximum - k.minimum <= 4) return key % 2 ? k.maximum : k.minimum;
  return std::min(k.maximum, k.minimum + 3 + key);
}

void recallAllStages(int index) {
  ASSERT_EQ(0, recallSetListStage1(index));
  ASSERT_EQ(0, recallSetListStage2(index));
  ASSERT_EQ(0, recallSetListStage3(index));
}

TEST(SetListTest, EveryKeyIsWrittenFromTheFieldItsRecallStoresInto) {
  Bench bench;
  ASSERT_GT(api::synth::getSoundMaxNum(), 10);
  // Write the values through one recall: a file of its own for every key.
  json data = json::object();
  for (int k = 0; k < kSetListKeyCount; ++k) data[setListKeyTable[k].key] = distinctValue(k);
  bench.write(9, json{{"SetList Data", data}, {"Version", 1}}.dump());
  recallAllStages(9);
  for (int k = 0; k < kSetListKeyCount; ++k) EXPECT_EQ(distinctValue(k), current(k)) << setListKeyTable[k].key;
  // What the recall sent reached the tone generator: the sends of Upper1 and Lower.
  EXPECT_EQ(distinctValue(40), bench.controller(0, 91));
  EXPECT_EQ(distinctValue(39), bench.controller(3, 91));
  EXPECT_EQ(distinctValue(45), bench.controller(0, 93));

  // Stored again, the file holds the same 55 numbers, in key order, and version 1.
  ASSERT_EQ(0, saveSetList(12));
  const std::string text = bench.read(12);
  const json root = json::parse(text);
  ASSERT_EQ(2u, root.size());
  EXPECT_EQ(1, root["Version"]);
  EXPECT_LT(text.find("\"SetList Data\""), text.find("\"Version\""));
  ASSERT_EQ(size_t(kSetListKeyCount), root["SetList Data"].size());
  size_t last = 0;
  for (int k = 0; k < kSetListKeyCount; ++k) {
    EXPECT_EQ(distinctValue(k), root["SetList Data"][setListKeyTable[k].key]) << setListKeyTable[k].key;
    const size_t at = text.find(setListKeyTable[k].key);
    EXPECT_GT(at, last) << setListKeyTable[k].key;
    last = at;
  }
  resetAppState();
  recallAllStages(12);
  for (int k = 0; k < kSetListKeyCount; ++k) EXPECT_EQ(distinctValue(k), current(k)) << setListKeyTable[k].key;
}

TEST(SetListTest, ValuesAreConvertedSaturatingClampedAndNarrowedToWhatTheirFieldTakes) {
  Bench bench;
  const int maxSound = api::synth::getSoundMaxNum();
  const int lastVariation = api::synth::getEffectVariationListMax() - 1;
  const struct Case {
    const char* member;  // the "SetList Data" text of the case
    int key;
    int recalled;
  } cases[] = {
      {R"("49_Tempo": 300)", 48, 240},
      {R"("49_Tempo": 10)", 48, 30},
      {R"("49_Tempo": "fast")", 48, 120},
      {R"("49_Tempo": null)", 48, 120},
      {R"("01_Style Number": 1)", 48, 120},  // missing
      {R"("50_Transpose": -12.7)", 49, -12},
      {R"("50_Transpose": 13)", 49, 12},
      {R"("50_Transpose": -4294967296)", 49, -12},
      {R"("01_Style Number": 65536)", 0, 65535},
      {R"("01_Style Number": 4294967296)", 0, 65535},
      {R"("01_Style Number": 18446744073709551615)", 0, 65535},
      {R"("01_Style Number": 1e30)", 0, 65535},
      {R"("01_Style Number": -3)", 0, 0},
      {R"("02_KeyboardSet Number": 70000)", 1, 65535},
      {R"("03_Lower Part Number": 99999)", 2, maxSound},
      {R"("39_Effect1 Variation": 4000)", 38, lastVariation},
      {R"("39_Effect1 Variation": -9)", 38, -1},
      {R"("54_Speaker EQ": 300)", 53, 7},
      {R"("11_Style Volume": 128)", 10, 127},
      {R"("26_Lower Part Mute": 2.9)", 25, 1},
      {R"("34_Upper Parts Octave": -3)", 33, -2},
      {R"("14_Lower Part Volume": [1])", 13, 127},
      {R"("52_Split Point": true)", 51, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    resetAppState();
    bench.write(3, std::string(R"({"SetList Data": {)") + c.member + "}}");
    recallAllStages(3);
    EXPECT_EQ(c.recalled, current(c.key));
  }
  // A file with only the style takes every other key's default.
  bench.write(3, R"({"SetList Data": {"01_Style Number": 2}, "Version": 7})");
  const std::string before = bench.read(3);
  recallAllStages(3);
  EXPECT_EQ(before, bench.read(3));  // not rewritten
  for (int k = 1; k < kSetListKeyCount; ++k)
    if (k != 38 && k != 43) {
      EXPECT_EQ(setListKeyTable[k].defaultValue, current(k)) << setListKeyTable[k].key;
    }
}

TEST(SetListTest, AFileThatIsMissingOrNoSetListIsWrittenFromTheCurrentSetUpAtItsFirstRecall) {
  Bench bench;
  const char* const texts[] = {nullptr, "not json", R"({"SetList Data": [1, 2]})", R"([{"SetList Data": {}}])", ""};
  for (const char* text : texts) {
    SCOPED_TRACE(text ? text : "(missing)");
    std::remove(setListFilePath(4).c_str());
    if (text) bench.write(4, text);
    resetAppState();
    storeTempoSetting(99);
    storePartVolumeSetting(3, 44);
    testing::internal::CaptureStdout();
    recallAllStages(4);
    // A file that is there but no set list is replaced, and that is said in one line.
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text ? "[SetList] SetListData_05.json is no set list: stored anew from the current set-up\n" : "", said);
    EXPECT_EQ(99, getTempoSetting());
    EXPECT_EQ(44, getPartVolumeSetting(3));
    const json root = json::parse(bench.read(4), nullptr, false);
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(99, root["SetList Data"]["49_Tempo"]);
  }
  // Larger than a set list can be: invalid too.
  bench.write(4, R"({"SetList Data": {"49_Tempo": 77}, "pad": ")" + std::string(kSetListMaxBytes, 'x') + "\"}");
  storeTempoSetting(101);
  recallAllStages(4);
  EXPECT_EQ(101, getTempoSetting());
}

// The medium failing the create or a write: the old file stays and the failure is reported.
TEST(SetListTest, AStoreThatCannotBeWrittenLeavesTheOldFileAndReportsIt) {
  Bench bench;
  storeTempoSetting(100);
  ASSERT_EQ(0, saveSetList(0));
  const std::string old = bench.read(0);
  storeTempoSetting(200);
  ASSERT_GT(old.size(), 1024u) << "room for the printed lines below the file's size";
  for (int fault = 0; fault < 2; ++fault) {
    SCOPED_TRACE(fault == 0 ? "create" : "write");
    testing::internal::CaptureStdout();
    int result;
    if (fault == 0) {
      const test::CDescriptorLimit noMore(1);
      result = saveSetList(0);
    } else {
      const test::CFileSizeLimit full(512);
      result = saveSetList(0);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(-5, result);
    EXPECT_EQ(old, bench.read(0));
    EXPECT_NE(std::string::npos, said.find("[SetList] cannot store SetListData_01.json")) << said;
  }
  EXPECT_EQ(0, saveSetList(0));
  EXPECT_EQ(-22, saveSetList(40));
  EXPECT_EQ(-22, saveSetList(-1));
}

// A selection on the style page, the stages pending.
void selectSlot(int id) {
  delete ui::changePage(ui::PageId_Style, nullptr);
  ui::setSwitchState(id, 1);
  setListPanelKey(id, 1);
  ui::setSwitchState(id, 0);
  setListPanelKey(id, 0);
}

TEST(SetListTest, TheLaterStagesApplyTheFileStageOneRecalledAndClearTheirFlagsWhateverIsSelected) {
  Bench bench;
  bench.write(0, R"({"SetList Data": {"49_Tempo": 90, "14_Lower Part Volume": 12}})");
  bench.write(1, R"({"SetList Data": {"49_Tempo": 150, "14_Lower Part Volume": 99}})");
  selectSlot(26);  // bank A slot 1
  EXPECT_TRUE(isSetListStage2Pending());
  EXPECT_TRUE(isSetListStage3Pending());
  // A store into slot 2 in between does not mix the two set lists.
  ui::setSwitchState(25, 1);
  ui::setSwitchState(27, 1);
  setListPanelKey(27, 1);
  ui::clearSwitchStates();
  EXPECT_EQ(1, setListSelectedIndex());
  applySetListStage2();
  applySetListStage3();
  EXPECT_EQ(12, getPartVolumeSetting(3));
  EXPECT_EQ(90, getTempoSetting());
  EXPECT_FALSE(isSetListStage2Pending() || isSetListStage3Pending());

  // No slot selected: the stages still clear their flags (else REC stays refused).
  selectSlot(26);
  resetAppState();
  resetSetListSelection();
  EXPECT_FALSE(isSetListStage2Pending() || isSetListStage3Pending());
  selectSlot(26);
  resetSetListControl();
  selectSlot(26);
  ASSERT_TRUE(isSetListStage2Pending());
  resetSetListSelection();
  applySetListStage2();
  applySetListStage3();
  EXPECT_FALSE(isSetListStage2Pending() || isSetListStage3Pending());
  EXPECT_EQ(-1, setListSelectedIndex());
}

// The recalled speaker EQ reaches the amplifier in stage 3, on the UI thread (stage 2 runs on
// the engine pump's); a recall of the preset the amplifier has already writes nothing.
TEST(SetListTest, ARecallSetsTheAmplifiersSpeakerEqWhenItDiffers) {
  Bench bench;
  test::MadeBoard board;  // the board from here on: the presets and the i2cset stand-in
  ASSERT_TRUE(board.made());
  createSetListFolder();
  board.write("/home/root/tmp/SetList/SetListData_01.json", R"({"SetList Data": {"54_Speaker EQ": 3}})");
  const char kLog[] = "/host/bin/i2cset.log";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    unlink(board.path(kLog).c_str());
    selectSlot(26);
    applySetListStage2();
    EXPECT_EQ(3, getSpeakerEqSetting());
    EXPECT_EQ(std::vector<std::string>{}, board.calls(kLog));
    applySetListStage3();
    const std::vector<std::string> written = {"-f -y 1 0x2a 0x06 0x03", "-f -y 1 0x2a 0x20 0x40",
                                              "-f -y 1 0x2a 0x21 0x40 0x10 0x20 i", "-f -y 1 0x2a 0x24 0x60 0x00 0x40 i",
                                              "-f -y 1 0x2a 0x06 0x00"};
    EXPECT_EQ(round == 0 ? written : std::vector<std::string>{}, board.calls(kLog));
    EXPECT_EQ("0x60\n", board.read("/var/i2c/1/0x2a/0x24"));  // Treble Boost's treble band
  }
}

TEST(SetListTest, WhenTheRewrittenFileStillCannotBeReadStageOneAppliesNothingAndClearsBothFlags) {
  Bench bench;
  bench.write(0, "garbage");
  setStyleNumber(7);
  storeTempoSetting(130);
  std::string said;
  {
    const test::CFileSizeLimit full(512);  // room for the printed lines, not the set list
    delete ui::changePage(ui::PageId_Style, nullptr);
    testing::internal::CaptureStdout();
    setListPanelKey(26, 1);
    said = testing::internal::GetCapturedStdout();
  }
  EXPECT_NE(std::string::npos, said.find("[SetList] SetListData_01.json cannot be read"));
  EXPECT_FALSE(isSetListStage2Pending() || isSetListStage3Pending());
  EXPECT_EQ(7, getStyleNumber());
  EXPECT_EQ("garbage", bench.read(0));
}

// The modification time and permission bits of an entry of the board.
struct Kept {
  long long mtime;
  unsigned mode;
  bool operator==(const Kept& rk) const { return mtime == rk.mtime && mode == rk.mode; }
};
Kept kept(const test::TempBoard& board, const std::string& path) {
  struct stat st {};
  if (lstat(board.path(path).c_str(), &st) != 0) return {-1, 0};
  return {static_cast<long long>(st.st_mtim.tv_sec), static_cast<unsigned>(st.st_mode & 07777)};
}
void age(const test::TempBoard& board, const std::string& path, time_t when, mode_t mode) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(0, chmod(board.path(path).c_str(), mode));
  ASSERT_EQ(0, utimensat(AT_FDCWD, board.path(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// As "cp -a" copies: every file, of any size, and folders with what is in them, each with its
// times and permission bits; a link is named and skipped, never followed or made.
TEST(SetListTest, BackUpAndRestoreCopyEveryEntryWithItsTimesAndRestoreMerges) {
  Bench bench;
  const test::TempBoard& board = bench.m_oBoard;
  // No stick: nothing runs.
  EXPECT_EQ(-22, backUpSetLists());
  EXPECT_EQ(-22, restoreSetLists());
  board.write("/home/root/tmp/mountpoint", "/home/root/usb\n");
  for (int i = 0; i < 20; ++i) api::usbMedia::pollUsbMediaConnection();
  ASSERT_EQ(api::usbMedia::UsbMediaReady, api::usbMedia::getUsbMediaState());
  // The stick without a backup folder: the restore fails and leaves the instrument's files.
  bench.write(0, R"({"SetList Data": {}})");
  EXPECT_EQ(-14, restoreSetLists());
  EXPECT_EQ(R"({"SetList Data": {}})", bench.read(0));

  const std::string here = "/home/root/tmp/SetList/", backup = "/home/root/usb/TM-62/SetList/";
  bench.write(5, R"({"SetList Data": {"49_Tempo": 61}})");
  age(board, here + "SetListData_06.json", 1000000000, 0640);
  const std::string large(3 * kSetListMaxBytes + 17, 'x');
  board.write(here + "notes.txt", large);
  board.write(here + "folder/inner/deep.txt", "deep");
  age(board, here + "folder/inner/deep.txt", 1100000000, 0600);
  age(board, here + "folder/inner", 1200000000, 0750);
  age(board, here + "folder", 1300000000, 0755);
  ASSERT_EQ(0, symlink("/etc/passwd", board.path(here + "link.json").c_str()));
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, backUpSetLists());
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(R"({"SetList Data": {"49_Tempo": 61}})", board.read(backup + "SetListData_06.json"));
  EXPECT_EQ(large, board.read(backup + "notes.txt"));
  EXPECT_EQ("deep", board.read(backup + "folder/inner/deep.txt"));
  for (const char* entry : {"SetListData_06.json", "folder/inner/deep.txt", "folder/inner", "folder"}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(kept(board, here + entry) == kept(board, backup + entry));
  }
  struct stat st;
  EXPECT_NE(0, lstat(board.path(backup + "link.json").c_str(), &st));
  EXPECT_NE(std::string::npos, said.find("link.json skipped: not a file or folder")) << said;

  // Restore merges: an entry only on the instrument stays; the selection is gone.
  board.write(backup + "SetListData_06.json", R"({"SetList Data": {"49_Tempo": 62}})");
  age(board, backup + "SetListData_06.json", 1400000000, 0644);
  board.write(here + "SetListData_07.json", "only here");
  selectSlot(26);
  EXPECT_EQ(0, restoreSetLists());
  EXPECT_EQ(R"({"SetList Data": {"49_Tempo": 62}})", bench.read(5));
  EXPECT_TRUE(kept(board, backup + "SetListData_06.json") == kept(board, here + "SetListData_06.json"));
  EXPECT_EQ("only here", bench.read(6));
  EXPECT_EQ(-1, setListSelectedIndex());
  EXPECT_FALSE(isSetListStage2Pending());
  app::resetUsbMedia();
}

// The backup folder on the stick a link off it: the backup writes nothing through it and the
// restore reads nothing through it; a temporary file a killed copy left is not restored.
TEST(SetListTest, BackUpAndRestoreFollowNoLinkOnTheStick) {
  Bench bench;
  const test::TempBoard& board = bench.m_oBoard;
  board.write("/home/root/tmp/mountpoint", "/home/root/usb\n");
  for (int i = 0; i < 20; ++i) api::usbMedia::pollUsbMediaConnection();
  ASSERT_EQ(api::usbMedia::UsbMediaReady, api::usbMedia::getUsbMediaState());
  bench.write(2, R"({"SetList Data": {"49_Tempo": 70}})");
  board.write("/home/root/victim/SetListData_03.json", "theirs");
  board.write("/home/root/usb/TM-62/.keep", "");
  ASSERT_EQ(0, symlink("../../victim", board.path("/home/root/usb/TM-62/SetList").c_str()));
  EXPECT_EQ(-22, backUpSetLists());
  EXPECT_EQ("theirs", board.read("/home/root/victim/SetListData_03.json"));
  EXPECT_EQ(-14, restoreSetLists());
  EXPECT_EQ(R"({"SetList Data": {"49_Tempo": 70}})", bench.read(2));

  ASSERT_EQ(0, unlink(board.path("/home/root/usb/TM-62/SetList").c_str()));
  board.write("/home/root/usb/TM-62/SetList/.m52600-part-0123456789abcdef-1", "half");
  EXPECT_EQ(0, restoreSetLists());
  EXPECT_FALSE(test::TempBoard::exists(board.path("/home/root/tmp/SetList/.m52600-part-0123456789abcdef-1")));
  app::resetUsbMedia();
}

// The panel: what BANK and SET LIST send to the simulator.
// The rig's board comes first: the set lists live on the bench's.
class PanelBench {
 public:
  PanelBench() { delete ui::changePage(ui::PageId_Style, nullptr); }
  ~PanelBench() { ui::resetPageManager(); }
  void press(int id, int state) {
    ui::setSwitchState(id, state);
    setListPanelKey(id, state);
  }
  hostboard::PanelModel model() {
    api::lcd::updateLcd();
    m_oRig.frames();
    return m_oRig.panel().model();
  }
  std::vector<std::string> frames() { return m_oRig.hexFrames(); }
  test::PanelRig m_oRig;
  Bench m_oBench;
};

std::string led(int command, int id) {
  char text[32];
  std::snprintf(text, sizeof text, "F0 02 0E %02X %02X 7F", command, id);
  return text;
}

LINK_TEST(SetListTest, BankAndSetListSwitchesDriveTheLedsAndTheBankField) {
  PanelBench bench;
  bench.frames();
  // SHIFT + BANK steps back from A to J; BANK steps on from J to A.
  bench.press(46, 1);
  bench.press(25, 1);
  bench.press(25, 0);
  bench.press(46, 0);
  EXPECT_EQ(9, setListShownBank());
  bench.press(25, 1);
  bench.press(25, 0);
  EXPECT_EQ(0, setListShownBank());
  bench.frames();

  // SET LIST 1 in bank A recalls "SetListData_01.json", lights LED 30 and shows A.
  bench.press(26, 1);
  bench.press(26, 0);
  EXPECT_EQ(0, setListSelectedIndex());
  EXPECT_TRUE(fileExists(setListFilePath(0)));
  hostboard::PanelModel m = bench.model();
  EXPECT_EQ(127, m.ledLevel[30]);
  for (int i = 31; i < 34; ++i) EXPECT_EQ(0, m.ledLevel[i]);
  EXPECT_EQ('A', m.bank);
  // Held and repeat messages change nothing.
  bench.press(27, 2);
  bench.press(27, 3);
  EXPECT_EQ(0, setListSelectedIndex());
  EXPECT_TRUE(bench.frames().empty());

  // Away from the selected slot's bank its LED goes dark, back again it lights.
  bench.press(25, 1);
  bench.press(25, 0);
  m = bench.model();
  EXPECT_EQ(0, m.ledLevel[30]);
  EXPECT_EQ('B', m.bank);
  bench.press(25, 1);
  bench.press(25, 0);  // C
  // BANK held + SET LIST 2 in bank C stores file index 9; the release leaves bank C.
  const int marks = bench.model().ledStoredMark[31];
  bench.press(25, 1);
  bench.press(27, 1);
  bench.press(27, 0);
  bench.press(25, 0);
  EXPECT_EQ(9, setListSelectedIndex());
  EXPECT_TRUE(fileExists(setListFilePath(9)));
  EXPECT_EQ(2, setListShownBank());
  m = bench.model();
  EXPECT_EQ(marks + 1, m.ledStoredMark[31]);
  EXPECT_EQ('C', m.bank);

  // A store that cannot be written sends no "stored" frame.
  {
    const test::CFileSizeLimit full(512);
    bench.frames();
    testing::internal::CaptureStdout();
    bench.press(25, 1);
    bench.press(28, 1);
    bench.press(28, 0);
    testing::internal::GetCapturedStdout();
    for (const std::string& f : bench.frames()) EXPECT_NE(led(4, 32), f);
    EXPECT_FALSE(fileExists(setListFilePath(10)));
    // The latch stays clear, so the release steps the bank.
    bench.press(25, 0);
    EXPECT_EQ(3, setListShownBank());
  }

  // On another page the switches do nothing.
  delete ui::changePage(ui::PageId_Song, nullptr);
  bench.frames();
  bench.press(26, 1);
  bench.press(25, 0);
  EXPECT_EQ(3, setListShownBank());
  EXPECT_EQ(10, setListSelectedIndex());
  EXPECT_TRUE(bench.frames().empty());
}

}  // namespace
