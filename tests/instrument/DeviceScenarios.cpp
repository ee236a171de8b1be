// Scenarios of the board's devices: the speaker EQ in the amplifier's registers, the touch
// curves on the key scanner's line, and the power-off frame.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"

namespace instrument {

Instrument::Options speakerEqBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    const std::string presets = board + "/home/root/tmp/";
    // Bass Boost written in decimal, as i2cset takes it too.
    std::ofstream(presets + "01_BassBoost.eqdata") << "Bass Boost\n32,96\n33,64 16 32\n36,100 10 64\n";
    // Set list A-2 recalls Treble Boost (3).
    std::ifstream in(presets + "Preset_SetList/SetListData_02.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\"54_Speaker EQ\": 0";
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), "\"54_Speaker EQ\": 3");
    std::ofstream(presets + "SetList/SetListData_02.json") << text;
  };
  return options;
}

void speakerEqFromPopupAndSetList(Instrument& in) {
  auto amp = [&](int reg) { return in.i2cRegister(0x2a, reg); };
  // The popup shows the stored preset, a second press steps the preview, and 40 display ticks
  // (two seconds, longer on a loaded machine) after the last press the preview is applied.
  in.tap("SPEAKER EQ");
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) {
        return v.field("Upper line") == "Speaker EQ" && v.field("Lower line") == "Standard" &&
               v.field("Lower number") == "001";
      },
      2000))
      << in.screen().text;
  in.tap("SPEAKER EQ");
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Lower line") == "Bass Boost" && v.field("Lower number") == "002"; }, 2000))
      << in.screen().text;
  // Written while the amplifier is muted, then unmuted: the decimal fields as hexadecimal bytes.
  EXPECT_TRUE(waitUntil([&] { return amp(0x24) == "0x64" && amp(0x06) == "0x00"; }, 10000)) << "Bass Boost is not applied";
  EXPECT_EQ(amp(0x20), "0x60");
  EXPECT_EQ(amp(0x21), "0x40");
  EXPECT_EQ(amp(0x22), "0x10");
  EXPECT_EQ(amp(0x23), "0x20");
  EXPECT_EQ(amp(0x25), "0x0a");
  EXPECT_EQ(amp(0x26), "0x40");
  const std::vector<std::string> calls = in.toolCalls("i2cset");
  const std::vector<std::string> bassBoost = {"-f -y 1 0x2a 0x06 0x03", "-f -y 1 0x2a 0x20 0x60",
                                              "-f -y 1 0x2a 0x21 0x40 0x10 0x20 i", "-f -y 1 0x2a 0x24 0x64 0x0a 0x40 i",
                                              "-f -y 1 0x2a 0x06 0x00"};
  EXPECT_NE(std::search(calls.begin(), calls.end(), bassBoost.begin(), bassBoost.end()), calls.end())
      << "the amplifier's writes, muted around them, are not in the i2cset log";
  // The popup closes by itself; a set list then recalls its speaker EQ.
  EXPECT_TRUE(in.waitForField("Upper line", "Style PXS 001", 5000)) << in.screen().text;
  in.tap("SET LIST 2");
  EXPECT_TRUE(in.waitForLit("SET LIST 2", true)) << "the set list's LED";
  EXPECT_TRUE(waitUntil([&] { return amp(0x24) == "0x60" && amp(0x06) == "0x00"; }, 10000))
      << "Treble Boost is not applied by the set list";
  EXPECT_EQ(amp(0x20), "0x40");
  EXPECT_EQ(amp(0x25), "0x00");
}

void touchCurvesReachTheKeyScanner(Instrument& in) {
  in.tap("SETTING");  // the first item is the key response, medium touch at first
  ASSERT_TRUE(in.waitForField("Upper line", "KeyResponse", 3000)) << in.screen().text;
  auto curves = [&] { return in.keyScanner().velocityCurves; };
  const size_t before = curves().size();
  auto step = [&](int delta, const char* shown, size_t sent) {
    SCOPED_TRACE(shown);
    in.dial(delta);
    // The quotes that frame a touch's name may fall off the line's edges.
    EXPECT_TRUE(in.waitForScreen([&](const ScreenView& v) { return v.field("Lower line").find(shown) != std::string::npos; },
                                 2000))
        << in.screen().text;
    EXPECT_TRUE(in.waitForKeyScanner([&](const KeyScannerLog& log) { return log.velocityCurves.size() >= before + sent; },
                                     2000))
        << "no curve for the key scanner";
  };
  step(-1, "Soft Touch", 1);    // C0 06
  step(1, "Medium Touch", 2);   // C0 04
  step(1, "Hard Touch", 3);     // C0 03
  step(1, "Fixed_001", 3);      // velocity 1 whatever the touch: nothing for the key scanner
  sleepMs(200);
  EXPECT_EQ(curves().size(), before + 3) << "a fixed velocity sends a curve";
  in.tap("STYLE");  // keys play again on the style page
  sleepMs(300);
  const size_t midi = in.midiMark();
  in.key(60, 100);
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOn(m, kUpper1, 60); }, midi));
  in.release(60);
  const std::vector<MidiMessage> played = noteOns(in.midiOutSince(midi), kUpper1);
  EXPECT_TRUE(!played.empty() && played.front().data2() == 1) << "the fixed velocity does not apply";
  in.tap("SETTING");
  ASSERT_TRUE(in.waitForField("Upper line", "KeyResponse", 3000)) << in.screen().text;
  step(-2, "Medium Touch", 4);
  const std::vector<int> sent = curves();
  EXPECT_EQ(std::vector<int>(sent.begin() + long(before), sent.end()), (std::vector<int>{0x06, 0x04, 0x03, 0x04}));
}

void powerOffFrame(Instrument& in) {
  const std::string settings = "/home/root/tmp/settingData2.json";
  ASSERT_TRUE(waitUntil([&] { return in.exists(settings); }, 5000));
  std::remove(in.path(settings).c_str());
  in.keyScannerFrame({0xFC});
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Upper line") == "Power Off" && v.field("Lower line") == "See You !"; }))
      << in.screen().text;
  // Both controllers are told, after the settings are saved and the stick is unmounted.
  EXPECT_TRUE(in.waitForKeyScanner([](const KeyScannerLog& log) { return log.powerOffs == 1; }, 20000));
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return m.powerOffs == 1; }));
  EXPECT_TRUE(in.exists(settings)) << "the settings are not saved";
  const std::vector<std::string> umounts = in.toolCalls("umount");
  EXPECT_NE(std::find(umounts.begin(), umounts.end(), in.path("/home/root/usb")), umounts.end())
      << "the stick is not unmounted";
  // The audio thread has stopped: nothing more is written.
  const uint64_t written = in.audioMark();
  sleepMs(300);
  EXPECT_EQ(in.audioMark(), written) << "still playing after the power-off";
}

}  // namespace instrument
