#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Utility/FileUtil.h"
#include "app/ServiceTables.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiHub.h"
#include "app/midi/MidiClockDetector.h"
#include "app/state/AppState.h"
#include "app/synth/Scales.h"
#include "services/DeviceTestKit.h"
#include "services/SettingsStore.h"
#include "support/FileFaults.h"
#include "support/app/SeamStandIns.h"

namespace {

constexpr const char* kFile = "/home/root/tmp/settingData2.json";

// The 28 members with their default values, in the file's order.
const std::vector<std::pair<std::string, std::string>> kaDefaultMembers = {
    {"01_Keyboard Touch Response", "1"}, {"02_PitchBend Range", "-1"}, {"03_Pedal Function", "1"},
    {"04_Pedal Polarity", "0"},          {"05_Master Tune", "0"},      {"06_Chord Detection", "0"},
    {"07_Scale Note", "0"},              {"08_Upper Scale Type", "-1"}, {"09_Style Scale Type", "0"},
    {"10_C Detune", "0"},                {"11_C# Detune", "0"},         {"12_D Detune", "0"},
    {"13_D# Detune", "0"},               {"14_E Detune", "0"},          {"15_F Detune", "0"},
    {"16_F# Detune", "0"},               {"17_G Detune", "0"},          {"18_G# Detune", "0"},
    {"19_A Detune", "0"},                {"20_A# Detune", "0"},         {"21_B Detune", "0"},
    {"22_Tap AutoStart", "1"},           {"23_MIDI Clock", "0"},        {"24_Local Control", "1"},
    {"25_AudioIn Level", "100"},         {"26_USB LoopBack", "1"},      {"27_AutoPowerOff", "3"},
    {"28_BatteryType", "0"},
};

// A settings file: the defaults with some members changed (a value "" removes the member),
// written in the order given (reversed when asked).
std::string SettingsFile(const std::map<std::string, std::string>& rkChanges, bool bReversed = false) {
  std::vector<std::string> vMembers;
  for (const auto& rk : kaDefaultMembers) {
    const auto it = rkChanges.find(rk.first);
    const std::string sValue = it == rkChanges.end() ? rk.second : it->second;
    if (!sValue.empty()) vMembers.push_back("\"" + rk.first + "\": " + sValue);
  }
  if (bReversed) std::reverse(vMembers.begin(), vMembers.end());
  std::string s = "{\"Setting Data\": {";
  for (size_t i = 0; i < vMembers.size(); ++i) s += (i ? ", " : "") + vMembers[i];
  return s + "}}";
}

// Records what the apply rule calls outside the settings: the pedal and power seam and the
// arranger's command bytes, a control change a line ("B5 52 3D").
std::vector<std::string> g_vApplies;
std::vector<uint8_t> g_vArrangerBytes;
void FlushArrangerBytes() {
  for (size_t i = 0; i + 2 < g_vArrangerBytes.size(); i += 3) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02X %02X %02X", g_vArrangerBytes[i], g_vArrangerBytes[i + 1], g_vArrangerBytes[i + 2]);
    g_vApplies.push_back(sz);
  }
  g_vArrangerBytes.clear();
}

class SettingsRig {
 public:
  SettingsRig() {
    settingDataValues.assign(SettingData{});
    app::synth::resetQuarterTone();
    storeSplitSetting(0);
    services::ServicePeers tPeers = services::servicePeers();
    services::SettingApplyPeers& t = tPeers.settings;
    t.setPedalPolarity = [](int n) { Add("polarity " + std::to_string(n)); };
    t.setPedalMode = [](int n) { Add("pedal mode " + std::to_string(n)); };
    t.setAutoPowerOffTime = [] { Add("auto power-off " + std::to_string(autoPowerOffIndex())); };
    services::installServicePeers(tPeers);
    test::installArrangerByteRecorder([](unsigned char by) { g_vArrangerBytes.push_back(by); });
    g_vApplies.clear();
  }
  ~SettingsRig() {
    services::installServicePeers(app::programServicePeers());
    test::installArrangerByteRecorder(nullptr);
  }
  // Loads the settings: the diagnostics printed and the number of defaulted members.
  std::string load(int* pnDefaulted = nullptr) {
    testing::internal::CaptureStdout();
    const int n = loadSettingData();
    if (pnDefaulted) *pnDefaulted = n;
    return testing::internal::GetCapturedStdout();
  }
  std::vector<std::string> applies() {
    FlushArrangerBytes();
    std::vector<std::string> v;
    v.swap(g_vApplies);
    return v;
  }
  test::TempBoard m_oBoard;

 private:
  static void Add(const std::string& s) {
    FlushArrangerBytes();
    g_vApplies.push_back(s);
  }
};

// The bytes with a meaning, the defaults' values with the changes given.
std::map<int, int> Bytes(std::map<int, int> changes = {}) {
  std::map<int, int> m;
  for (int n : {4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 21, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44})
    m[n] = defaultSettingData.bytes[n];
  for (const auto& rk : changes) m[rk.first] = rk.second;
  return m;
}
std::map<int, int> LiveBytes() {
  std::map<int, int> m;
  for (const auto& rk : Bytes()) m[rk.first] = settingDataValues.get(rk.first);
  return m;
}

}  // namespace

TEST(SettingsStoreTest, AFirstStartWritesTheDefaultsThenLoadsAndAppliesThem) {
  SettingsRig oRig;
  oRig.m_oBoard.write("/home/root/tmp/.keep", "");
  int nDefaulted = -1;
  EXPECT_EQ("", oRig.load(&nDefaulted));
  EXPECT_EQ(0, nDefaulted);
  EXPECT_EQ(Bytes(), LiveBytes());
  // The members in the order 01..28 with the default values.
  const std::string sText = oRig.m_oBoard.read(kFile);
  size_t uLast = 0;
  for (const auto& rk : kaDefaultMembers) {
    const size_t u = sText.find("\"" + rk.first + "\": " + rk.second);
    ASSERT_NE(std::string::npos, u) << rk.first << " in " << sText;
    EXPECT_LT(uLast, u) << rk.first;
    uLast = u;
  }
  EXPECT_EQ(std::string::npos, sText.find('.')) << "integers only: " << sText;
  // Every member is applied, in the loader's order: the damper pedal, no bass inversion and
  // chord recognition 2 with the split off, the internal tempo (120) to the arranger with the
  // clock source, the auto power-off time; the readers see the values.
  const std::vector<std::string> vApplies = {"pedal mode 1", "polarity 0", "B5 52 3D", "B5 52 52",
                                             "B5 53 78",     "B5 52 10",   "auto power-off 3"};
  EXPECT_EQ(vApplies, oRig.applies());
  EXPECT_EQ(1, int(app::hub::hubState().localControl));
  EXPECT_EQ(0, int(app::hub::hubState().fixedVelocity));
  EXPECT_FALSE(app::midi::midiClockDetector().followsExternalClock());
  EXPECT_EQ(0, api::quarterTone::getStatus());
}

TEST(SettingsStoreTest, FilesWithTheirValuesAndDiagnostics) {
  struct SCase {
    const char* name;
    std::string text;
    std::map<int, int> changes;  // bytes that differ from the defaults
    std::vector<std::string> diagnostics;
    int defaulted;
  };
  const std::string sBig = "{\"Setting Data\": {\"pad\": \"" + std::string(10 << 20, 'x') + "\"}}";
  const std::string sGood = SettingsFile({});
  const SCase kaCases[] = {
      {"fractions cut toward zero", SettingsFile({{"05_Master Tune", "2.7"}, {"02_PitchBend Range", "-1.5"}, {"10_C Detune", "-0.5"}}),
       {{8, 2}, {5, 0xFF}}, {}, 0},
      {"extremes of every range",
       SettingsFile({{"01_Keyboard Touch Response", "129"}, {"02_PitchBend Range", "12"}, {"05_Master Tune", "-50"},
                     {"21_B Detune", "-99"}, {"26_USB LoopBack", "255"}, {"25_AudioIn Level", "127"}, {"27_AutoPowerOff", "5"},
                     {"07_Scale Note", "11"}, {"23_MIDI Clock", "1"}, {"24_Local Control", "0"}}),
       {{4, 129}, {5, 12}, {8, 0xCE}, {43, 0x9D}, {17, 255}, {21, 127}, {18, 5}, {44, 11}, {16, 1}, {15, 0}}, {}, 0},
      {"byte 17 kept", SettingsFile({{"26_USB LoopBack", "200"}}), {{17, 200}}, {}, 0},
      {"any member order", SettingsFile({{"06_Chord Detection", "4"}}, true), {{10, 4}}, {}, 0},
      {"a member missing", SettingsFile({{"05_Master Tune", ""}, {"28_BatteryType", "1"}}), {{19, 1}},
       {"[Setting] \"05_Master Tune\" is missing; the default 0 is used"}, 1},
      {"a string and a boolean", SettingsFile({{"04_Pedal Polarity", "\"1\""}, {"22_Tap AutoStart", "false"}}), {},
       {"\"04_Pedal Polarity\" is not a number; the default 0 is used",
        "\"22_Tap AutoStart\" is not a number; the default 1 is used"}, 2},
      {"a huge number", SettingsFile({{"25_AudioIn Level", "1e300"}, {"26_USB LoopBack", "-1e300"}}), {},
       {"\"25_AudioIn Level\" is out of range (1e+300, not 0..127); the default 100 is used",
        "\"26_USB LoopBack\" is out of range (-1e+300, not 0..255); the default 1 is used"}, 2},
      {"auto power-off 9", SettingsFile({{"27_AutoPowerOff", "9"}}), {},
       {"\"27_AutoPowerOff\" is out of range (9, not 0..5); the default 3 is used"}, 1},
      {"just past the ranges", SettingsFile({{"01_Keyboard Touch Response", "130"}, {"02_PitchBend Range", "-2"}, {"26_USB LoopBack", "256"},
                                             {"11_C# Detune", "99.9"}, {"12_D Detune", "-100"}}),
       {{33, 99}}, {"\"01_Keyboard Touch Response\" is out of range (130,", "\"02_PitchBend Range\" is out of range (-2,",
                    "\"26_USB LoopBack\" is out of range (256,", "\"12_D Detune\" is out of range (-100,"}, 4},
      {"empty", "", {}, {"settingData2.json is not valid JSON; the defaults are used"}, 28},
      {"truncated", sGood.substr(0, sGood.size() / 2), {}, {"is not valid JSON"}, 28},
      {"non-object root", "[1, 2, 3]", {}, {"does not hold an object; the defaults are used"}, 28},
      {"no settings object", "{\"Setting Data\": 7}", {}, {"has no \"Setting Data\" object"}, 28},
      {"10 MB", sBig, {}, {"settingData2.json is larger than 65536 bytes; the defaults are used"}, 28},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.name);
    SettingsRig oRig;
    oRig.m_oBoard.write(kFile, rk.text);
    int nDefaulted = -1;
    const std::string sOut = oRig.load(&nDefaulted);
    EXPECT_EQ(Bytes(rk.changes), LiveBytes());
    EXPECT_EQ(rk.defaulted, nDefaulted);
    for (const std::string& s : rk.diagnostics) EXPECT_NE(std::string::npos, sOut.find(s)) << sOut;
    if (rk.diagnostics.empty()) {
      EXPECT_EQ("", sOut);
    }
    EXPECT_EQ(rk.text, oRig.m_oBoard.read(kFile)) << "a load never rewrites the file";
  }
}

TEST(SettingsStoreTest, SaveAndLoadKeepEveryByteWithItsSignedness) {
  SettingsRig oRig;
  oRig.m_oBoard.write("/home/root/tmp/.keep", "");
  SettingData t = defaultSettingData;
  t.bytes[5] = 0xFF;   // -1
  t.bytes[4] = 129;
  t.bytes[8] = 0xCE;   // -50
  t.bytes[17] = 250;
  t.bytes[32] = 0x9D;  // -99
  t.bytes[43] = 99;
  t.bytes[11] = 10;
  t.bytes[9] = 77;     // not a member: not saved
  ASSERT_TRUE(saveSettingData(t));
  const std::string sText = oRig.m_oBoard.read(kFile);
  for (const char* psz : {"\"02_PitchBend Range\": -1", "\"01_Keyboard Touch Response\": 129", "\"05_Master Tune\": -50",
                          "\"26_USB LoopBack\": 250", "\"10_C Detune\": -99", "\"21_B Detune\": 99"})
    EXPECT_NE(std::string::npos, sText.find(psz)) << psz << " in " << sText;
  EXPECT_EQ("", oRig.load());
  t.bytes[9] = 0;
  for (const auto& rk : Bytes()) EXPECT_EQ(int(t.bytes[rk.first]), settingDataValues.get(rk.first)) << rk.first;

  // The live record saves the same text.
  ASSERT_TRUE(saveSettingData());
  EXPECT_EQ(sText, oRig.m_oBoard.read(kFile));
}

TEST(SettingsStoreTest, AFailedSaveKeepsTheOldFile) {
  SettingsRig oRig;
  const std::string sOld = SettingsFile({{"27_AutoPowerOff", "1"}});
  oRig.m_oBoard.write(kFile, sOld);
  ASSERT_TRUE(saveSettingData(defaultSettingData));
  const size_t uSize = oRig.m_oBoard.read(kFile).size();
  oRig.m_oBoard.write(kFile, sOld);
  testing::internal::CaptureStdout();
  {
    const test::CFileSizeLimit oFull(uSize / 2);  // room for the printed lines, not the file
    EXPECT_FALSE(saveSettingData(defaultSettingData));
  }
  const std::string sOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, sOut.find("[Setting] the settings were not saved")) << sOut;
  EXPECT_EQ(sOld, oRig.m_oBoard.read(kFile));
}

TEST(SettingsStoreTest, PedalFunctionAndChordDetectionApplies) {
  SettingsRig oRig;
  storeSplitSetting(1);
  oRig.m_oBoard.write(kFile, SettingsFile({{"03_Pedal Function", "3"}, {"06_Chord Detection", "4"}}));
  EXPECT_EQ("", oRig.load());
  EXPECT_EQ(1, api::quarterTone::getStatus());
  // With the split on, detection 4 (one finger) is mode 3; 3 (fingered 3 with bass) inverts.
  EXPECT_EQ((std::vector<std::string>{"pedal mode 3", "polarity 0", "B5 52 3D", "B5 52 53", "B5 53 78", "B5 52 10",
                                      "auto power-off 3"}),
            oRig.applies());
  settingDataValues.set(SettingByte_ChordDetection, 3);
  applySettingValue(SettingByte_ChordDetection);
  EXPECT_EQ((std::vector<std::string>{"B5 52 7D", "B5 52 52"}), oRig.applies());
  // Quarter tone off again before the damper mode is set.
  changePedalFunction(3, 1);
  EXPECT_EQ(0, api::quarterTone::getStatus());
  EXPECT_EQ(1, settingDataValues.get(SettingByte_PedalFunction));
  EXPECT_EQ(std::vector<std::string>{"pedal mode 1"}, oRig.applies());
}

TEST(SettingsStoreTest, TheReadersSeeTheLoadedValues) {
  SettingsRig oRig;
  oRig.m_oBoard.write(kFile, SettingsFile({{"23_MIDI Clock", "1"}, {"01_Keyboard Touch Response", "129"},
                                           {"24_Local Control", "0"}, {"03_Pedal Function", "3"}}));
  EXPECT_EQ("", oRig.load());
  EXPECT_EQ(127, int(app::hub::hubState().fixedVelocity));
  EXPECT_EQ(0, int(app::hub::hubState().localControl));
  // The pedal keeps the mode it is given: the load hands it over.
  const std::vector<std::string> vApplies = oRig.applies();
  EXPECT_NE(vApplies.end(), std::find(vApplies.begin(), vApplies.end(), "pedal mode 3"));
  EXPECT_TRUE(app::midi::midiClockDetector().followsExternalClock());
  settingDataValues.set(SettingByte_MidiClock, 0);
  applySettingValue(SettingByte_MidiClock);
  EXPECT_FALSE(app::midi::midiClockDetector().followsExternalClock());
}

TEST(SettingsStoreTest, AutoPowerOffIndexNeverPassesTheTable) {
  SettingsRig oRig;
  for (int n : {0, 5, 6, 9, 255}) {
    settingDataValues.set(SettingByte_AutoPowerOff, n);
    EXPECT_EQ(n > 5 ? 5 : n, autoPowerOffIndex()) << n;
  }
}

TEST(SettingsStoreTest, UsbAudioValues) {
  EXPECT_EQ(127, api::usbAudio::getInLevel());
  EXPECT_TRUE(api::usbAudio::getInLoopBack());
  api::usbAudio::setInLoopBack(false);
  api::usbAudio::setInLevel(-3);
  EXPECT_FALSE(api::usbAudio::getInLoopBack());
  EXPECT_EQ(-3, api::usbAudio::getInLevel());
  api::usbAudio::setInLoopBack(true);
  EXPECT_TRUE(api::usbAudio::getInLoopBack());
}
