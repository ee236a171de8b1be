/*
 * Checks which scale type, key and detunes the tone generator's parts get from a setting's record,
 * the user's settings and the quarter-tone switch. The first tests compare the part scales before
 * and after a call, and the last one measures the pitch of rendered notes. Upper parts and the
 * lower and style parts follow separate type settings but share one key setting and one table of
 * user detunes. Type 10 is the user scale and type 11 the quarter-tone scale.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/hub/MidiApi.h"
#include "app/synth/Scales.h"
#include "tests/app/synth/SynthKit.h"
#include "tests/tonegen/VoiceKit.h"

namespace {

using synthkit::peers;
using synthkit::Rig;

// Indexed by the app's part number, which getTrackNumber turns into the tone generator's own. It
// returns a copy, so a snapshot taken before a call stays as it was.
std::array<int, 12> TypesOf(tonegen::CToneGenerator& rt) {
  std::array<int, 12> a;
  for (int i = 0; i < 12; ++i) a[size_t(i)] = rt.partScale[api::midi::getTrackNumber(i)].type;
  return a;
}
std::array<int, 12> KeysOf(tonegen::CToneGenerator& rt) {
  std::array<int, 12> a;
  for (int i = 0; i < 12; ++i) a[size_t(i)] = rt.partScale[api::midi::getTrackNumber(i)].key;
  return a;
}

// setScaleInfo gets the record of the active setting. A user type of 255 lets the record through,
// and another type replaces it together with the key from setting 44. Keys are limited to 11, so
// 40 and 200 both become 11.
TEST(ScalesTest, UpperPartsFollowTheSettingOrTheUserScaleSetting) {
  // The detunes start at 1, so a userScale[0] of 1 means the record's were taken, -7 the user's,
  // and 0 neither.
  const SScale kScale = {10, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  struct {
    const char* what;
    int pedal, upperType, scaleKey;
    SScale scale;
    int upper1Type, upper1Key;  // before
    int type, key;              // expected on Upper1-3 (-1: unchanged)
    int userScale0;             // expected userScale[0]
  } const kaCases[] = {
      {"quarter-tone pedal: nothing", 3, 255, 0, kScale, 0, 0, -1, -1, 0},
      {"the setting's scale", 0, 255, 0, kScale, 0, 0, 10, 2, 1},
      {"the user's type and key, user detunes", 0, 10, 5, kScale, 0, 0, 10, 5, -7},
      {"a built-in type keeps the user scale", 0, 4, 7, kScale, 0, 0, 4, 7, 0},
      {"same type and key as Upper1: nothing", 0, 255, 0, kScale, 10, 2, -1, -1, 0},
      {"key past 11 is limited", 0, 255, 0, SScale{3, 40, {}}, 0, 0, 3, 11, 0},
      {"scale key setting past 11", 0, 6, 200, kScale, 0, 0, 6, 11, 0},
  };
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(rk.what);
    Rig oRig;
    tonegen::CToneGenerator& rt = oRig.t();
    peers().settings[6] = rk.pedal;
    peers().settings[11] = rk.upperType;
    peers().settings[44] = rk.scaleKey;
    peers().settings[32] = -7;
    // Upper1 alone decides whether anything changes: when its type and key already match, Upper2
    // keeps its stale type too.
    rt.partScale[api::midi::getTrackNumber(0)].type = rk.upper1Type;
    rt.partScale[api::midi::getTrackNumber(0)].key = rk.upper1Key;
    rt.partScale[api::midi::getTrackNumber(1)].type = 9;  // stale, shows whether parts were set
    const std::array<int, 12> aBefore = TypesOf(rt), aKeysBefore = KeysOf(rt);
    api::synth::setScaleInfo(rk.scale);
    const std::array<int, 12> aTypes = TypesOf(rt), aKeys = KeysOf(rt);
    for (int i = 0; i < 12; ++i) {
      // Parts 0 to 2 are Upper1-3; the others must keep what they had, even when a scale is set.
      const bool bSet = i <= 2 && rk.type >= 0;
      EXPECT_EQ(bSet ? rk.type : aBefore[size_t(i)], aTypes[size_t(i)]) << i;
      EXPECT_EQ(bSet ? rk.key : aKeysBefore[size_t(i)], aKeys[size_t(i)]) << i;
    }
    EXPECT_EQ(rk.userScale0, int(rt.userScale[0]));
  }
}

// The counterpart for Lower and the style parts, parts 3 to 11, with the type from setting 12. The
// detunes are stored as signed bytes, so 200 becomes 200 - 256 = -56.
TEST(ScalesTest, LowerAndStylePartsFollowTheStyleScaleSetting) {
  Rig oRig;
  tonegen::CToneGenerator& rt = oRig.t();
  peers().settings[12] = 10;
  peers().settings[44] = 3;
  for (int d = 0; d < 12; ++d) peers().settings[32 + d] = 200 + d;  // bytes: -56 ...
  api::synth::setScaleInfoToStyleLower();
  const std::array<int, 12> aTypes = TypesOf(rt), aKeys = KeysOf(rt);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(i >= 3 ? 10 : 0, aTypes[size_t(i)]) << i;
    EXPECT_EQ(i >= 3 ? 3 : 0, aKeys[size_t(i)]) << i;
  }
  for (int d = 0; d < 12; ++d) EXPECT_EQ(int8_t(200 + d), int(rt.userScale[d])) << d;
  // Unchanged type and key: the detunes are not taken again.
  peers().settings[32] = 5;
  // Setting 32 is now 5, but type and key are the same as before, so the call returns early and
  // -56 stays. A changed detune alone doesn't get through this way.
  api::synth::setScaleInfoToStyleLower();
  EXPECT_EQ(int8_t(200), int(rt.userScale[0]));
  // The argument comes back unchanged, and the type is 0 again on the tone generator's parts 0 to
  // 15.
  EXPECT_EQ(42, api::synth::resetScaleInfoToSmfTrack(42));
  for (int j = 0; j < 16; ++j) EXPECT_EQ(0, int(rt.partScale[j].type)) << j;
}

TEST(ScalesTest, QuarterToneSwitchesTheUpperPartsAndItsDegreesAndCentsAreLimited) {
  Rig oRig;
  tonegen::CToneGenerator& rt = oRig.t();
  // Two different types go in, and after setOff() all three upper parts have 4: the type of Upper1
  // is the one that is restored.
  rt.partScale[api::midi::getTrackNumber(0)].type = 4;
  rt.partScale[api::midi::getTrackNumber(1)].type = 7;
  // Set by hand here to show that setOff() also clears the pedal state.
  api::midi::setQuarterTonePedalState(1);
  api::quarterTone::setOn();
  EXPECT_EQ(1, api::quarterTone::getStatus());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(11, TypesOf(rt)[size_t(i)]) << i;
  api::quarterTone::setOff();
  EXPECT_EQ(0, api::quarterTone::getStatus());
  EXPECT_EQ(0, api::midi::getQuarterTonePedalState());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(4, TypesOf(rt)[size_t(i)]) << i;
  EXPECT_EQ(0, TypesOf(rt)[3]);

  // Degrees are limited to 0 to 11 and cents to -128 to 127, so degree 12 at 300 cents is stored
  // as 127 in degree 11. The getter is given the same unlimited degree and must find the same
  // entry.
  struct {
    int degree, cents, at, stored;
  } const kaCases[] = {{4, -50, 4, -50}, {11, 127, 11, 127}, {12, 300, 11, 127}, {-3, -300, 0, -128}, {5, 128, 5, 127}};
  for (const auto& rk : kaCases) {
    api::quarterTone::setScale(rk.degree, rk.cents);
    EXPECT_EQ(rk.stored, int(rt.quarterToneScale[rk.at])) << rk.degree << " " << rk.cents;
    EXPECT_EQ(rk.stored, getQuarterToneScaleValue(rk.degree)) << rk.degree;
  }
  api::quarterTone::resetScale();
  for (int d = 0; d < 12; ++d) EXPECT_EQ(0, int(rt.quarterToneScale[d])) << d;
  // This sets the scale type on the upper parts but doesn't switch the function on, so the status
  // stays 0.
  api::quarterTone::setTGTrackScaleTypeBufferToQuarterTone();
  EXPECT_EQ(11, TypesOf(rt)[2]);
  EXPECT_EQ(0, api::quarterTone::getStatus());
  api::quarterTone::setResetFlag(1);
  EXPECT_EQ(1, api::quarterTone::getResetFlag());
}

// Measured on the dry bus of the voices: with the quarter-tone scale on, degree 4 at -50
// cents makes every E of the upper parts 50 cents flat; an F and the lower part stay in tune.
TEST(ScalesTest, QuarterToneDegreeFourFlattensEveryEOfTheUpperPartsByFiftyCents) {
  synthkit::installRecordingSeams();
  // Keys 52, 64 and 76 all leave 4 when divided by 12, which makes them the E of three octaves.
  struct {
    int part, key;
    double semitones;  // below the key
  } const kaNotes[] = {{api::midi::Upper1, 64, 0.5}, {api::midi::Upper2, 76, 0.5}, {api::midi::Upper3, 52, 0.5},
                       {api::midi::Upper1, 65, 0.0}, {api::midi::Lower, 64, 0.0}};
  for (const auto& rk : kaNotes) {
    SCOPED_TRACE(std::to_string(rk.part) + " " + std::to_string(rk.key));
    voicekit::Synth s;
    api::midi::init();
    api::quarterTone::setOn();
    api::quarterTone::setScale(4, -50);
    const int c = s.tg->receiveChannel[api::midi::getTrackNumber(rk.part)];
    s.noteOn(c, rk.key);
    s.render(8192 + 2048);
    const double expected = voicekit::keyHz(rk.key - rk.semitones);
    // The tolerance of 0.2 % is about 3.5 cents, far less than the 50 cents that are to be told
    // apart.
    EXPECT_NEAR(voicekit::frequency(s.bus[4], 2048), expected, expected * 0.002);
  }
  synthkit::resetSeams();
}

}  // namespace
