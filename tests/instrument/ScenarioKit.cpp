#include "instrument/ScenarioKit.h"

#include <cstdlib>

namespace instrument {

void expectNoteSounds(const Stereo& audio, double note, const char* what) {
  SCOPED_TRACE(what);
  const double hz = noteHz(note);
  EXPECT_NEAR(cents(pitchHz(audio.left), hz), 0.0, 5.0) << pitchHz(audio.left) << " Hz on the left";
  EXPECT_NEAR(cents(pitchHz(audio.right), hz), 0.0, 5.0) << pitchHz(audio.right) << " Hz on the right";
  EXPECT_GT(levelDb(audio.left), -40.0) << "left";
  EXPECT_GT(levelDb(audio.right), -40.0) << "right";
}

double barSeconds(int bpm, int beats) { return 60.0 * beats / bpm; }

int shownTempo(const Instrument& in) { return std::atoi(in.field("Tempo").c_str()); }

void setTempo(Instrument& in, int bpm) {
  const int from = shownTempo(in);
  ASSERT_GT(from, 0) << "no tempo shown";
  in.press("SHIFT");
  sleepMs(50);
  in.dial(bpm - from);
  EXPECT_TRUE(in.waitForField("Tempo", std::to_string(bpm), 3000)) << "tempo " << in.field("Tempo");
  in.letGo("SHIFT");
}

void startStyle(Instrument& in, const std::vector<int>& chord) {
  in.chord(chord);
  sleepMs(100);
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", true)) << "the style does not start";
}

std::multiset<int> pitchClasses(const std::vector<MidiMessage>& notes) {
  std::multiset<int> out;
  for (const MidiMessage& m : notes) out.insert(m.data1() % 12);
  return out;
}

}  // namespace instrument
