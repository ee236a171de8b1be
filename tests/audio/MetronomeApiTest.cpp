// The metronome's time signatures: the index table, steps modulo eleven, the text, and what
// reaches the beat clock.
#include <gtest/gtest.h>

#include <string>

#include "audio/MetronomeApi.h"
#include "app/state/AppState.h"
#include "app/tempo/BeatClock.h"
#include "app/ProgramSeams.h"
#include "audio/AudioPeers.h"

namespace {

constexpr uint32_t kWhole = 1920u * 65536u;  // the beat clock's units of a whole note

// The beat clock's meter as its lengths tell it.
int clockNumerator() { return int(app::beatClockState().barLength / app::beatClockState().beatLength); }
int clockDenominator() { return int(kWhole / app::beatClockState().beatLength); }
int clockUnit() { return int(kWhole / app::beatClockState().snapUnit); }
void setIndex(int index) { storeMetronomeTimeSignatureSetting(index); }

// A song meter in place of the sequencer's (one the sequencer would refuse, too).
int g_songBeats = 4, g_songBeatNote = 4;
void overrideSongMeter(int beats, int beatNote) {
  g_songBeats = beats;
  g_songBeatNote = beatNote;
  audio::AudioPeers t = app::programAudioPeers();
  t.songNumBeats = [] { return g_songBeats; };
  t.songBeatNote = [] { return g_songBeatNote; };
  audio::installAudioPeers(t);
}

std::string text() { return reinterpret_cast<const char*>(api::metronome::getTimeSigText()); }

TEST(MetronomeTimeSignature, PairsSelectTheirIndexAndOthersKeepIt) {
  resetAppState();
  audio::resetMetronomeApi();
  const struct {
    int numerator, denominator, index;
  } kCases[] = {{2, 2, 2}, {1, 4, 0}, {2, 4, 3}, {3, 4, 4}, {5, 4, 6}, {6, 4, 4}, {7, 4, 7},
                {6, 8, 8}, {8, 8, 9}, {16, 16, 10}, {4, 4, 5}, {3, 8, 5}, {9, 4, 5}, {4, 2, 5}};
  for (const auto& c : kCases) {
    audio::setMetronomeTimeSignature(c.numerator, c.denominator);
    EXPECT_EQ(c.index, audio::audioPeers().metronomeTimeSigIndexSetting()) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(std::to_string(c.numerator) + " / " + std::to_string(c.denominator), text());
  }
  setIndex(14);  // the state holds at most 10, and a kept index stays
  audio::setMetronomeTimeSignature(3, 8);
  EXPECT_EQ(10, audio::audioPeers().metronomeTimeSigIndexSetting());
}

TEST(MetronomeTimeSignature, StepsWrapModuloElevenAndSetTheBeatClock) {
  resetAppState();
  app::resetBeatClock();
  audio::resetMetronomeApi();
  const struct {
    int from, step, to;
    std::string text;
  } kCases[] = {  // the state holds indices up to 10 only (14 is stored as 10)
      {0, -1, 10, "16 / 16"}, {10, 1, 0, "1 / 4"},     {5, 25, 8, "6 / 8"}, {5, -25, 2, "2 / 2"},
      {0, 1, 1, "4 / 4"},     {14, 0, 10, "16 / 16"}, {3, 11, 3, "2 / 4"}, {4, -2147483647, 3, "2 / 4"}};
  for (const auto& c : kCases) {
    setIndex(c.from);
    api::metronome::advanceTimeSigIndex(c.step);
    EXPECT_EQ(c.to, audio::audioPeers().metronomeTimeSigIndexSetting()) << c.from << " " << c.step;
    EXPECT_EQ(c.text, text());
    EXPECT_EQ(audio::metronomeNumerator(), clockNumerator());
    EXPECT_EQ(audio::metronomeDenominator(), clockDenominator());
  }
  // The song's meter for indexes 0 and 1; a beat note of 0 leaves the beat clock alone.
  overrideSongMeter(3, 8);
  setIndex(0);
  api::metronome::advanceTimeSigIndex(1);
  EXPECT_EQ("3 / 8", text());
  EXPECT_EQ(3, clockNumerator());
  EXPECT_EQ(8, clockDenominator());
  overrideSongMeter(5, 0);
  api::metronome::advanceTimeSigIndex(-1);
  EXPECT_EQ("1 / 0", text());
  EXPECT_EQ(3, clockNumerator());
  EXPECT_EQ(8, clockDenominator());
  audio::installAudioPeers(app::programAudioPeers());
  setIndex(9);
  api::metronome::advanceTimeSigIndex();
  EXPECT_EQ(10, audio::audioPeers().metronomeTimeSigIndexSetting());
  setIndex(0);
  EXPECT_TRUE(api::metronome::selectedClickHi());
  EXPECT_FALSE(api::metronome::selectedClickLow());
}

TEST(MetronomeTimeSignature, TheStylesMeterReachesTheBeatClockUnlessItsExponentIsBad) {
  resetAppState();
  app::resetBeatClock();
  audio::resetMetronomeApi();
  api::metronome::followToStyleTimeSig(6, 3);
  EXPECT_EQ("6 / 8", text());
  EXPECT_EQ(8, audio::audioPeers().metronomeTimeSigIndexSetting());
  EXPECT_EQ(6, clockNumerator());
  EXPECT_EQ(8, clockDenominator());
  EXPECT_EQ(8, clockUnit());
  for (int exponent : {5, -1, 31, 32, 40}) {
    api::metronome::followToStyleTimeSig(3, exponent);
    EXPECT_EQ("6 / 8", text()) << exponent;
    EXPECT_EQ(6, clockNumerator());
    EXPECT_EQ(8, clockDenominator());
  }
  api::metronome::followToStyleTimeSig(0, 2);  // no beats: the metronome shows it, the clock keeps its meter
  EXPECT_EQ("0 / 4", text());
  EXPECT_EQ(6, clockNumerator());
  api::metronome::restart();
  EXPECT_EQ(app::beatClockState().barLength - 1, app::beatClockState().position);
  api::metronome::setMetronomeOffOn(5);
  EXPECT_TRUE(api::metronome::isMetronomeOn());
  api::metronome::setMetronomeOffOn(0);
  EXPECT_FALSE(api::metronome::isMetronomeOn());
}

}  // namespace
