// Scenarios of the parts' sounds: a set list stored after a style chosen by hand brings the
// style's own sounds back, its kits on the drums as the player hears them.
#include <cmath>
#include <string>
#include <utility>

#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"

namespace instrument {
namespace {

constexpr const char* kSetLists = "/home/root/tmp/SetList/";
constexpr const char* kPresetSetLists = "/home/root/tmp/Preset_SetList/";
constexpr int kPercussion = 10;  // the percussion part's MIDI channel (0-based)

// The style chosen with STYLE and its digit, once active: its number and tempo on the display.
void chooseStyle(Instrument& in, const char* digit, int tempo) {
  in.tap("STYLE");
  sleepMs(100);
  in.tap(digit);
  EXPECT_TRUE(in.waitForScreen(
      [&](const ScreenView& v) {
        return v.field("Upper number") == std::string("00") + digit && v.field("Tempo") == std::to_string(tempo);
      },
      3000))
      << in.screen().text;
  sleepMs(300);  // the style's own set-up, after its activation
}

// The bank select MSB and the program that the last program change on the channel chose.
struct Selection {
  int msb = -1, program = -1;
};
Selection lastSelection(const std::vector<MidiMessage>& midi, int channel) {
  Selection out;
  int msb = -1;
  for (const MidiMessage& m : midi) {
    if (m.channel() != channel) continue;
    if (m.isController(0)) msb = m.data2();
    if (m.status() == 0xC0) out = {msb, m.data1()};
  }
  return out;
}

// The signal's highs: its third difference, whose gain rises 18 dB an octave (a sine of 100 Hz
// loses 110 dB, white noise gains 13 dB).
std::vector<float> highs(const std::vector<float>& x) {
  std::vector<float> out = x;
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = out.size() - 1; i > 0; --i) out[i] -= out[i - 1];
  if (!out.empty()) out.erase(out.begin(), out.begin() + std::min<size_t>(3, out.size()));
  return out;
}

// The mean magnitude of nine frequencies around hz, 40 Hz apart: a steady figure for noise.
double bandMagnitude(const std::vector<float>& x, double hz) {
  double sum = 0;
  for (int k = -4; k <= 4; ++k) sum += magnitudeAt(x, hz + 40.0 * k);
  return sum / 9;
}

}  // namespace

void setListKeepsTheStylesKits(Instrument& in) {
  // Fixture Waltz chosen by hand, then stored on A-2 (BANK held, SET LIST 2).
  chooseStyle(in, "2", 84);
  in.press("BANK");
  sleepMs(50);
  in.tap("SET LIST 2");
  in.letGo("BANK");
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return v.led("SET LIST 2").stored; }, 2000)) << "no stored mark";
  const std::string stored = std::string(kSetLists) + "SetListData_02.json";
  ASSERT_TRUE(waitUntil([&] { return setListValues(in.file(stored)).size() == 55; }, 2000)) << in.file(stored);
  SetListValues values = setListValues(in.file(stored));
  // The style's sounds: its kits on the drum and percussion parts, its bass on the bass part,
  // the sounds of its first single-touch setting on the keyboard parts; the factory's preset of
  // that style holds the same.
  for (const auto& [key, name] : {std::pair<const char*, const char*>{"03_Lower Part Number", "Upright Bass"},
                                  {"04_Upper1 Part Number", "Sine"},
                                  {"05_Upper2 Part Number", "Celesta"},
                                  {"06_Upper3 Part Number", "Organ"},
                                  {"07_Drum Part Number", "Fixture Kit"},
                                  {"08_Percussion Part Number", "Fixture Kit"},
                                  {"09_Bass Part Number", "Finger Bass"}})
    EXPECT_EQ(soundName(in, values[key]), name) << key;
  const SetListValues preset = setListValues(in.file(std::string(kPresetSetLists) + "SetListData_02.json"));
  for (const char* key : {"03_Lower Part Number", "04_Upper1 Part Number", "05_Upper2 Part Number",
                          "06_Upper3 Part Number", "07_Drum Part Number", "08_Percussion Part Number",
                          "09_Bass Part Number"})
    EXPECT_EQ(values[key], preset.at(key)) << key << ": " << soundName(in, values[key]) << " stored, "
                                           << soundName(in, preset.at(key)) << " in the preset";

  // Only the drums left to hear: every other part muted in the stored set list.
  for (const char* key : {"26_Lower Part Mute", "27_Upper1 Part Mute", "28_Upper2 Part Mute", "29_Upper3 Part Mute",
                          "32_Bass Part Mute", "33_Other Parts Mute"})
    values[key] = 1;
  in.writeFile(stored, withValues(in.file(stored), values));

  // Another style by hand, then the recall: the kits' program on MIDI out (bank 120, kit 0).
  chooseStyle(in, "1", 100);
  const size_t midi = in.midiMark();
  in.tap("SET LIST 2");
  ASSERT_TRUE(in.waitForField("Upper number", "002", 5000)) << in.screen().text;
  ASSERT_TRUE(in.waitForField("Tempo", "84", 3000)) << in.screen().text;
  sleepMs(500);
  for (int channel : {kDrums, kPercussion}) {
    const Selection kit = lastSelection(in.midiOutSince(midi), channel);
    EXPECT_EQ(kit.msb, 120) << "channel " << channel + 1 << ": not the drum kits' bank";
    EXPECT_EQ(kit.program, 0) << "channel " << channel + 1;
  }

  // The drums in the audio: the hats' and snare's noise, spread over the highs.
  in.tap("START/STOP");
  ASSERT_TRUE(in.waitForLit("START/STOP", true)) << "the style does not start";
  sleepMs(300);
  const Stereo heard = in.listen(int(barSeconds(84, 3) * 1000));
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", false));
  const std::vector<float> high = highs(heard.left);
  // Sparse hits over three bars: well above the silence of a stopped style (-70 dB and less).
  EXPECT_GT(levelDb(heard.left), -60.0) << "the drums are not heard";
  EXPECT_GT(levelDb(high), levelDb(heard.left) - 10.0) << "no highs: the drums play no noise";
  const double bands[] = {bandMagnitude(heard.left, 5000), bandMagnitude(heard.left, 7000),
                          bandMagnitude(heard.left, 9000)};
  for (double band : bands)
    EXPECT_NEAR(20 * std::log10(band / bands[1] + 1e-12), 0.0, 12.0) << "the highs are not spread as noise's";
}

}  // namespace instrument
