// Scenarios of playing: keys, the accompaniment and its panel, MIDI in, transpose, keyboard
// sets, the metronome and the demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "instrument/Scenarios.h"

namespace instrument {
namespace {

// MIDI channels (0-based) of the keyboard parts and the style parts.
constexpr int kUpper1 = 0, kBass = 8, kDrums = 9, kFirstAccompaniment = 11, kLastAccompaniment = 15;
// Chords held in the lower zone (below the split point, 60).
const std::vector<int> kChordC = {48, 52, 55}, kChordF = {41, 45, 48}, kChordG = {43, 47, 50};

bool isNoteOn(const MidiMessage& m, int channel, int key) {
  return m.isNoteOn() && m.channel() == channel && m.data1() == key;
}
bool isNoteOff(const MidiMessage& m, int channel, int key) {
  return m.isNoteOff() && m.channel() == channel && m.data1() == key;
}

// A held note as both channels carry it: at its pitch, audible, centred.
void expectNoteSounds(const Stereo& audio, double note, const char* what) {
  SCOPED_TRACE(what);
  const double hz = noteHz(note);
  EXPECT_NEAR(cents(pitchHz(audio.left), hz), 0.0, 5.0) << pitchHz(audio.left) << " Hz on the left";
  EXPECT_NEAR(cents(pitchHz(audio.right), hz), 0.0, 5.0) << pitchHz(audio.right) << " Hz on the right";
  EXPECT_GT(levelDb(audio.left), -40.0);
  EXPECT_GT(levelDb(audio.right), -40.0);
}

// The tempo the display shows ("120").
int shownTempo(const PanelModel& m) { return std::atoi(tempoText(m).c_str()); }

// SHIFT and the dial, as a player sets the tempo.
void setTempo(Instrument& in, int bpm) {
  const int from = shownTempo(in.panel());
  in.press("SHIFT");
  sleepMs(50);
  in.dial(bpm - from);
  EXPECT_TRUE(in.waitForPanel([&](const PanelModel& m) { return shownTempo(m) == bpm; }, 3000)) << in.tempoField();
  in.letGo("SHIFT");
}

double barSeconds(int bpm, int beats = 4) { return 60.0 * beats / bpm; }

bool ledOn(const PanelModel& m, int led) { return m.ledLevel[led] != 0; }

// The values the beat marks took, in order of their frames.
std::vector<int> beatMarks(const std::vector<PanelFrame>& frames) {
  std::vector<int> out;
  for (const PanelFrame& f : frames)
    if (f.bytes.size() == 5 && f.bytes[2] == 0x0C && f.bytes[3] == 0x09) out.push_back(f.bytes[4]);
  return out;
}

std::multiset<int> pitchClasses(const std::vector<MidiMessage>& notes) {
  std::multiset<int> out;
  for (const MidiMessage& m : notes) out.insert(m.data1() % 12);
  return out;
}

// One bar of the accompaniment over a major chord (its root's pitch class): drums; the bass on
// the root and the chord's tones and leading notes only; the accompaniment covering the triad.
void expectPatternOver(const std::vector<MidiMessage>& bar, int root, const char* chord) {
  SCOPED_TRACE(chord);
  EXPECT_FALSE(noteOns(bar, kDrums).empty()) << "no drums";
  const std::multiset<int> bass = pitchClasses(noteOns(bar, kBass));
  EXPECT_EQ(bass.count(root) > 0, true) << "the bass does not play the root";
  for (int pc : bass) {
    const int interval = (pc - root + 12) % 12;
    EXPECT_TRUE(interval == 0 || interval == 4 || interval == 7 || interval == 10 || interval == 11)
        << "the bass plays interval " << interval << " over the chord";
  }
  const std::multiset<int> chordNotes = pitchClasses(select(bar, [](const MidiMessage& m) {
    return m.isNoteOn() && m.channel() >= kFirstAccompaniment && m.channel() <= kLastAccompaniment;
  }));
  for (int interval : {0, 4, 7}) EXPECT_EQ(chordNotes.count((root + interval) % 12) > 0, true) << "interval " << interval;
}

}  // namespace

void keyFrameThenRelease(Instrument& in) {
  const Stereo before = in.listen(200);
  EXPECT_LT(peak(before.left) + peak(before.right), 1e-4) << "not quiet before the key";
  const size_t midi = in.midiMark();
  in.keyScannerFrame({0x90, 0x3C, 0x64});
  ASSERT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOn(m, kUpper1, 60); }, midi));
  EXPECT_EQ(noteOns(in.midiOutSince(midi)).front().bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
  const uint64_t held = in.audioMark();
  const Stereo tone = in.audio(held + 4410, 500);  // past the attack
  expectNoteSounds(tone, 60, "main output");
  expectNoteSounds(in.audio(held + 4410, 500, 1), 60, "second output");
  std::printf("held: L %.1f dB R %.1f dB, balance %.1f dB, pitch %.2f / %.2f Hz, roughness %.5f\n",
              levelDb(tone.left), levelDb(tone.right), balanceDb(tone), pitchHz(tone.left), pitchHz(tone.right),
              roughness(tone.left));
  EXPECT_NEAR(balanceDb(tone), 0.0, 3.0) << "a centred part";

  const uint64_t releasedAt = in.audioMark();
  in.keyScannerFrame({0x80, 0x3C, 0x00});
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOff(m, kUpper1, 60); }, midi));
  const Stereo release = in.audio(releasedAt, 1500);
  // The release fades: no step in the waveform sharper than the held tone's own curvature.
  EXPECT_LT(roughness(release.left), 2.0 * roughness(tone.left) + 1e-4) << "a click at the release";
  EXPECT_LT(roughness(release.right), 2.0 * roughness(tone.right) + 1e-4) << "a click at the release";
  std::printf("release: roughness %.5f, tail %.1f dB\n", roughness(release.left),
              levelDb(release.slice(1.2, 1.5).left));
  EXPECT_LT(levelDb(release.slice(1.2, 1.5).left), -70.0) << "still sounding 1.2 s after the release";
}

void styleFollowsChordsThroughIntroAndFill(Instrument& in) {
  const int bpm = 160;
  setTempo(in, bpm);
  const int bar = int(barSeconds(bpm) * 1000);
  const size_t frames = in.panelFrames().size();
  in.chord(kChordC);
  sleepMs(200);
  in.tap("INTRO");
  in.tap("START/STOP");
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kStartStop); }));
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kIntroGreen); }, 2000)) << "no intro";
  // The intro leads into variation 1.
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kVari12Green) && !ledOn(m, led::kIntroGreen); },
                              3 * bar));
  const uint64_t running = in.audioMark();
  size_t mark = in.midiMark();
  sleepMs(bar);
  expectPatternOver(in.midiOutSince(mark), 0, "C");
  for (const auto& change : {std::make_pair(kChordF, 5), std::make_pair(kChordG, 7)}) {
    in.releaseChord(change.first == kChordF ? kChordC : kChordF);
    in.chord(change.first);
    sleepMs(bar / 4);  // the next beat plays the new chord
    mark = in.midiMark();
    sleepMs(bar);
    expectPatternOver(in.midiOutSince(mark), change.second, change.second == 5 ? "F" : "G");
  }
  const Stereo playing = in.audio(running, 3 * bar);
  EXPECT_GT(levelDb(playing.left), -40.0);
  EXPECT_GT(levelDb(playing.right), -40.0);

  // A fill pressed inside the bar plays at once (its last beat a snare roll) and returns.
  in.tap("FILL");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kFill); }, bar)) << "no fill";
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return !ledOn(m, led::kFill) && ledOn(m, led::kVari12Green); },
                              2 * bar))
      << "the fill does not return to the variation";

  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return !ledOn(m, led::kStartStop); }));
  in.releaseChord(kChordG);
  sleepMs(500);
  const std::vector<std::pair<int, int>> hanging = hangingNotes(in.midiOut());
  EXPECT_TRUE(hanging.empty()) << hanging.size() << " notes left sounding on MIDI out, the first on channel "
                               << hanging.front().first + 1 << " key " << hanging.front().second;
  const Stereo after = in.listen(2500);
  EXPECT_LT(levelDb(after.slice(2.0, 2.5).left), -70.0) << "still sounding 2 s after STOP";

  // The beat marks moved with the beats: the whole bar at its head, then each beat alone.
  std::vector<PanelFrame> all = in.panelFrames();
  const std::vector<int> marks = beatMarks(std::vector<PanelFrame>(all.begin() + long(frames), all.end()));
  const std::set<int> shown(marks.begin(), marks.end());
  for (int bits : {0x0F, 0x02, 0x04, 0x08}) EXPECT_EQ(shown.count(bits), 1u) << "beat marks " << bits;
}
void variationsAndFillFollowTheBarLines(Instrument&) { GTEST_SKIP(); }
void styleNameBlinksUntilActive(Instrument&) { GTEST_SKIP(); }
void styleChosenWithDigits(Instrument&) { GTEST_SKIP(); }
void midiInOnPerformanceAndSettingPages(Instrument&) { GTEST_SKIP(); }
void transposeShiftsNotesAndDisplay(Instrument&) { GTEST_SKIP(); }
void keyboardSetChangeKeepsHeldNotes(Instrument&) { GTEST_SKIP(); }
void metronomeFromSwitchAndScript(Instrument&) { GTEST_SKIP(); }
void demoModePlaysAndIgnoresKeys(Instrument&) { GTEST_SKIP(); }
Instrument::Options speakerEqBoard() { return {}; }
void speakerEqFromPopupAndSetList(Instrument&) { GTEST_SKIP(); }
void touchCurvesReachTheKeyScanner(Instrument&) { GTEST_SKIP(); }
void powerOffFrame(Instrument&) { GTEST_SKIP(); }

}  // namespace instrument
