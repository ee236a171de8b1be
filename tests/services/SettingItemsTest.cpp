#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/synth/Scales.h"
#include "services/DeviceTestKit.h"
#include "services/SettingItems.h"
#include "services/SettingsStore.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"

namespace {

std::vector<std::string> g_vApplies;

void RecordApplies() {
  services::ServicePeers tPeers = services::servicePeers();
  services::SettingApplyPeers& t = tPeers.settings;
  t.setPedalPolarity = [](int n) { g_vApplies.push_back("polarity " + std::to_string(n)); };
  t.setPedalMode = [](int n) { g_vApplies.push_back("pedal mode " + std::to_string(n)); };
  t.setAutoPowerOffTime = [] { g_vApplies.push_back("auto power-off " + std::to_string(autoPowerOffIndex())); };
  services::installServicePeers(tPeers);
}

// A number field as the display codes: each character, a "." after one adds its dot.
std::vector<uint16_t> Field(const std::string& s) {
  std::vector<uint16_t> v;
  for (char c : s) {
    if (c == '.' && !v.empty()) v.back() |= kLcdDot;
    else v.push_back(uint16_t(c));
  }
  return v;
}

std::vector<uint8_t> Rendered(const std::string& s) {
  std::vector<uint8_t> v(kLcdLineColumns, 0);
  api::lcd::renderText(s.c_str(), v.data(), kLcdLineColumns, 1, 1);
  return v;
}

struct SCase {
  const char* name;
  std::function<void()> fnSetUp;  // settings bytes before the call
  std::function<void()> fnCall;
  const char* lowerLine;   // null: nothing is shown
  const char* lowerField;  // the lower number field
  int byte;                // the byte looked at afterwards, and its value
  int value;
  std::vector<std::string> applies;
};

void Set(int n, int v) { settingDataValues.set(n, v); }

}  // namespace

LINK_TEST(SettingItemsTest, ShowSetStepAndValidateReadBackFromTheDisplay) {
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  RecordApplies();
  const auto None = [] {};
  const SCase kaCases[] = {
      {"step at the maximum shows nothing", [] { Set(4, 129); }, [] { stepSettingItem(0, 1); }, nullptr, "", 4, 129, {}},
      {"set to the same value re-shows, applies nothing", [] { Set(18, 3); }, [] { setSettingItemValue(25, 3); },
       "  30  Minutes", "T.03", 18, 3, {}},
      {"key response 500 is fixed 127", [] { Set(4, 1); }, [] { setSettingItemValue(0, 500); }, "Fixed_127", "127", 4, 129, {}},
      {"key response 1", [] { Set(4, 0); }, [] { setSettingItemValue(0, 1); }, "\"Medium Touch\"", "TY.2", 4, 1, {}},
      {"key response 0", None, [] { stepSettingItem(0, -1); }, "\" Soft Touch \"", "TY.1", 4, 0, {}},
      {"bend range -1", [] { Set(5, 3); }, [] { setSettingItemValue(1, -1); }, "\" Style Setting \"", "STY", 5, 0xFF, {}},
      {"bend range 0", None, [] { stepSettingItem(1, 1); }, "\" Off \"", "OFF", 5, 0, {}},
      {"bend range 7", None, [] { setSettingItemValue(1, 7); }, "07", "T.07", 5, 7, {}},
      {"master tuning -50", None, [] { setSettingItemValue(4, -80); }, "427.5  Hz", "   ", 8, 0xCE, {}},
      {"master tuning 0", None, [] { setSettingItemValue(4, 0); }, "440.0  Hz", "   ", 8, 0, {}},
      {"master tuning 1", None, [] { stepSettingItem(4, 1); }, "440.3  Hz", "   ", 8, 1, {}},
      {"master tuning 50", None, [] { stepSettingItem(4, 200); }, "452.9  Hz", "   ", 8, 50, {}},
      {"user tune -7", None, [] { setSettingItemValue(9, -7); }, "-07  Cent", "   ", 32, 0xF9, {}},
      {"user tune 0", None, [] { setSettingItemValue(9, 0); }, "+00  Cent", "   ", 32, 0, {}},
      {"chord detection fingered 3 with bass", [] { Set(10, 0); }, [] { setSettingItemValue(5, 3); }, "Fingered3/Bass", "TY.4",
       10, 3, {}},
      {"scale root key C#", None, [] { setSettingItemValue(6, 1); }, "C#", "T.02", 44, 1, {}},
      {"scale root key C", None, [] { setSettingItemValue(6, 0); }, "C   ", "T.01", 44, 0, {}},
      {"upper scale from the keyboard set", None, [] { setSettingItemValue(7, -1); }, "\" KeyboardSet \"", "Kbd", 11, 0xFF, {}},
      {"upper scale user", None, [] { setSettingItemValue(7, 10); }, "\" User \"", "T.11", 11, 10, {}},
      {"style scale werckmeister", None, [] { setSettingItemValue(8, 5); }, "Werckmeister", "T.06", 12, 5, {}},
      {"pedal function quarter tone", [] { Set(6, 1); }, [] { setSettingItemValue(2, 3); }, "Quarter Tone", "T.03", 6, 3,
       {"pedal mode 3"}},
      {"upper scale is not set under the quarter-tone pedal", None, [] { setSettingItemValue(7, 2); }, nullptr, "", 11, 10, {}},
      {"nor stepped", None, [] { stepSettingItem(7, -1); }, nullptr, "", 11, 10, {}},
      {"but validated and shown", None, [] { validateSettingItem(7); }, "[P.03:QuartTone]", "---", 11, 10, {}},
      {"quarter tone off before the pedal is unassigned", None, [] { stepSettingItem(2, -3); }, "\" No Assign \"", "OFF", 6, 0,
       {"pedal mode 0"}},
      {"pedal polarity", None, [] { setSettingItemValue(3, 1); }, "+ ( Reverse )", "   ", 7, 1, {"polarity 1"}},
      {"tap auto start", [] { Set(14, 1); }, [] { stepSettingItem(21, -1); }, "Disable", "   ", 14, 0, {}},
      {"MIDI clock", None, [] { setSettingItemValue(22, 1); }, "External", "TY.2", 16, 1, {}},
      {"local control", [] { Set(15, 1); }, [] { setSettingItemValue(23, 0); }, "Off", "   ", 15, 0, {}},
      {"audio-in level", None, [] { setSettingItemValue(24, 7); }, "007", "   ", 21, 7, {}},
      {"auto power-off disabled", None, [] { setSettingItemValue(25, 0); }, "\" Disable \"", "OFF", 18, 0,
       {"auto power-off 0"}},
      {"auto power-off 9 validated to 120 minutes", [] { Set(18, 9); }, [] { validateSettingItem(25); }, "120  Minutes", "T.05",
       18, 5, {"auto power-off 5"}},
      {"a non-zero flag validates to 1", [] { Set(19, 200); }, [] { validateSettingItem(26); }, "Ni-MH", "TY.2", 19, 1, {}},
      {"no item", None, [] { setSettingItemValue(-1, 3); stepSettingItem(-1, 1); validateSettingItem(-1); }, nullptr, "", 19, 1, {}},
  };
  oRig.frames();
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.name);
    rk.fnSetUp();
    g_vApplies.clear();
    rk.fnCall();
    api::lcd::updateLcd();
    const auto vFrames = oRig.frames();
    const hostboard::PanelModel m = oRig.panel().model();
    EXPECT_EQ(rk.value, settingDataValues.get(rk.byte));
    EXPECT_EQ(rk.applies, g_vApplies);
    if (!rk.lowerLine) {
      EXPECT_TRUE(vFrames.empty()) << vFrames.size() << " frame(s)";
      continue;
    }
    EXPECT_EQ(Rendered(rk.lowerLine), std::vector<uint8_t>(m.lowerLine, m.lowerLine + kLcdLineColumns));
    EXPECT_EQ(Field(rk.lowerField), std::vector<uint16_t>(m.lower, m.lower + 3));
  }
  EXPECT_EQ(0, api::quarterTone::getStatus());
}

LINK_TEST(SettingItemsTest, TitlesAndNumbersOfEveryItem) {
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  const std::vector<std::pair<const char*, const char*>> kaItems = {
      {"[ KeyResponse ]", "P.01"},   {"[PtchBndRange]", "P.02"},     {"[Pedal Function]", "P.03"},
      {"[ Pedal Polarity ]", "P.04"}, {"[ MasterTuning ]", "P.05"},  {"[ Chord Detect ]", "P.06"},
      {"[Scale Root Key]", "P.07"},  {"[UpperScaleTyp]", "P.08"},    {"[StyleScaleTyp]", "P.09"},
      {"[ User  C  Tune ]", " C "},  {"[ User C#Tune ]", " C\""},    {"[ User  D  Tune ]", " D "},
      {"[ User D#Tune ]", " D\""},   {"[ User  E  Tune ]", " E "},   {"[ User  F  Tune ]", " F "},
      {"[ User F#Tune ]", " F\""},   {"[ User  G  Tune ]", " G "},   {"[ User G#Tune ]", " G\""},
      {"[ User  A  Tune ]", " A "},  {"[ User A#Tune ]", " A\""},    {"[ User  B  Tune ]", " B "},
      {"[Tap Auto Start]", "P.10"},  {"[ MIDI Clock ]", "P.11"},     {"[ Local Control ]", "P.12"},
      {"[ AudioIn Level ]", "P.13"}, {"[Auto PowerOff]", "P.14"},    {"[ Battery Type ]", "P.15"},
  };
  ASSERT_EQ(size_t(kSettingItemCount), kaItems.size());
  const int kaEntry[kSettingItemCount][3] = {
      {0, 129, 2}, {-1, 12, 0}, {0, 3, 0}, {0, 1, -1}, {-50, 50, 0}, {0, 4, -1}, {0, 11, -1}, {-1, 10, -1}, {0, 10, -1},
      {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0},
      {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {-99, 99, 0}, {0, 1, -1}, {0, 1, -1}, {0, 1, -1}, {0, 127, 0}, {0, 5, 0}, {0, 1, -1}};
  const int kaFormats[kSettingItemCount] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 2, 13, 1, 0, 14, 15};
  oRig.frames();
  for (int i = 0; i < kSettingItemCount; ++i) {
    SCOPED_TRACE(i);
    showSettingItemTitle(i);
    showSettingItemNumber(i);
    api::lcd::updateLcd();
    oRig.frames();
    const hostboard::PanelModel m = oRig.panel().model();
    EXPECT_EQ(Rendered(kaItems[size_t(i)].first), std::vector<uint8_t>(m.upperLine, m.upperLine + kLcdLineColumns));
    EXPECT_EQ(Field(kaItems[size_t(i)].second), std::vector<uint16_t>(m.upper, m.upper + 3));
    EXPECT_EQ(kaEntry[i][0], settingItemMin(i));
    EXPECT_EQ(kaEntry[i][1], settingItemMax(i));
    EXPECT_EQ(kaEntry[i][2], settingItemEntryParam(i));
    EXPECT_EQ(kaFormats[i], settingItemEntryKind(i));
  }
  EXPECT_EQ(-1, settingItemEntryKind(27));
  EXPECT_EQ(4275, masterTuneTenthsHz(-50));
  EXPECT_EQ(4529, masterTuneTenthsHz(50));
}

TEST(SettingItemsTest, NumberTextAndFileExtension) {
  const struct {
    int value;
    unsigned width;
    bool zeroFill;
    const char* text;
  } kaNumbers[] = {{1234, 3, true, "234"}, {7, 3, true, "007"}, {7, 3, false, "\\\\7"}, {-5, 2, true, "-5"},
                   {0, 0, true, ""},       {-2147483647 - 1, 4, true, "3648"}, {42, 5, true, "00042"}};
  for (const auto& rk : kaNumbers) {
    std::string s = "old";
    numberText(s, rk.value, rk.width, rk.zeroFill);
    EXPECT_EQ(rk.text, s) << rk.value;
  }
  EXPECT_EQ(".MP3", fileExtension("Song.MP3"));
  EXPECT_EQ("README", fileExtension("README"));
  EXPECT_EQ(".wav", fileExtension("take.2.wav"));
  EXPECT_EQ(".", fileExtension("name."));
}
