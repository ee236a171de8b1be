// Scenarios of the effects: the reverb's variation chosen on the function effect page, heard in
// the length of its tail.
#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"

namespace instrument {
namespace {

// SHIFT and SETTING open the effect 1 page; two digits choose a variation by its number.
void chooseEffect1Variation(Instrument& in, const char* digits, const char* number, const char* name) {
  in.press("SHIFT");
  in.tap("SETTING");
  in.letGo("SHIFT");
  ASSERT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Upper line", "Effect 1"); }, 2000))
      << in.screen().text;
  for (const char* d = digits; *d; ++d) in.tap(std::string(1, *d));
  EXPECT_TRUE(in.waitForScreen(
      [&](const ScreenView& v) { return v.field("Lower number") == number && v.field("Lower line") == name; }, 2000))
      << in.screen().text;
  in.tap("SHIFT");
  ASSERT_TRUE(in.waitForField("Upper number", "001", 2000)) << in.screen().text;
}

// A short note on Upper1 (its reverb send full), then the reverberation time of its tail on
// both sides, from 15 to 45 dB below its loudest.
double tailSeconds(Instrument& in) {
  sleepMs(300);
  const uint64_t at = in.audioMark();
  in.key(72, 110);
  sleepMs(120);
  in.release(72);
  const Stereo heard = in.audio(at, 4000);
  return (reverberationSeconds(heard.left, 15.0, 45.0) + reverberationSeconds(heard.right, 15.0, 45.0)) / 2;
}

}  // namespace

void effectVariationSetsTheTail(Instrument& in) {
  // Room 1 (variation 3) reverberates 2 s, Hall 2 (variation 2) 6 s.
  chooseEffect1Variation(in, "04", "004", "Room 1");
  const double room = tailSeconds(in);
  EXPECT_NEAR(room, 2.0, 0.6) << "the tail of Room 1 (s)";
  chooseEffect1Variation(in, "03", "003", "Hall 2");
  const double hall = tailSeconds(in);
  EXPECT_NEAR(hall, 6.0, 1.8) << "the tail of Hall 2 (s)";
}

}  // namespace instrument
