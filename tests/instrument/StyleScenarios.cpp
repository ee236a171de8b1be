// Scenarios of the accompaniment: the style over held chords with its intro, fill and stop, the
// variations and the fill at their bar lines, and a style chosen with the dial and the digits.
#include <algorithm>
#include <cmath>
#include <set>

#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"

namespace instrument {
namespace {

// One bar of the accompaniment over a major chord (its root's pitch class): drums; the bass on
// the root and the chord's tones and leading notes only; the accompaniment covering the triad.
void expectPatternOver(const std::vector<MidiMessage>& bar, int root) {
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

std::multiset<std::pair<int, int>> notesIn(const std::vector<MidiMessage>& messages, int64_t fromNs, int64_t toNs) {
  std::multiset<std::pair<int, int>> out;
  for (const MidiMessage& m : messages)
    if (m.isNoteOn() && m.ns >= fromNs && m.ns < toNs) out.insert({m.channel(), m.data1()});
  return out;
}

bool variationLampsDark(const ScreenView& v) {
  for (const char* lamp : {"VARI 1/2 (R)", "VARI 1/2 (G)", "VARI 3/4 (R)", "VARI 3/4 (G)"})
    if (v.led(lamp).level > 0) return false;
  return true;
}

// An element chosen on the second beat of a bar: Fixture Pop's variations and fills change at
// the bar line (barLineStyleBoard), so while it waits the variation lamps are dark and its lamp
// flashes on the beats; at the bar line its lamp lights and the pattern changes.
void chooseAtBarLine(Instrument& in, const char* button, const char* lamp, int bpm, bool variation) {
  SCOPED_TRACE(button);
  const int64_t bar = int64_t(barSeconds(bpm) * 1e9), beat = bar / 4;
  const int64_t head = nextBarHead(in, int(2 * bar / 1000000));
  ASSERT_GT(head, 0) << "no bar head";
  const int flashes = in.led(lamp).flashes;
  const int64_t pressAt = head + beat + beat / 2;
  sleepMs(int((pressAt - hostboard::monotonicNs()) / 1000000));
  in.tap(button);
  if (variation) {
    EXPECT_TRUE(in.waitForScreen(variationLampsDark, int(beat / 1000000)))
        << "the variation lamps are not dark while the variation waits";
  }
  const int64_t line = head + bar;
  ASSERT_TRUE(in.waitForLit(lamp, true, int(bar / 1000000))) << "the element does not begin";
  EXPECT_GE(in.led(lamp).flashes, flashes + 2) << "the waiting lamp does not flash on the third and fourth beats";
  std::vector<uint8_t> lighting = ledFrame(1, lamp);
  lighting.pop_back();  // at any level
  const int64_t lit = in.waitForFrame(lighting, pressAt);
  // At the bar line, counted in the beats the panel showed since the press (the third and the
  // fourth, and the bar head's when it came first), so the user interface's delays on a loaded
  // machine do not count.
  const int beats = beatsShown(in.panelFrames(), pressAt, lit);
  EXPECT_TRUE(beats == 2 || beats == 3) << "the lamp lights " << beats << " beats after the press, not at the bar line";
  // The bar after the line against the bar before it, up to just before the next bar head.
  const int64_t compared = line + bar - 100000000;
  sleepMs(int((compared - hostboard::monotonicNs()) / 1000000));
  const std::vector<MidiMessage> midi = in.midiOut();
  EXPECT_NE(notesIn(midi, line - bar, line - 20000000), notesIn(midi, line, compared))
      << "the pattern is the same after the bar line";
}

}  // namespace

void styleFollowsChordsThroughIntroAndFill(Instrument& in) {
  const int bpm = 160;
  setTempo(in, bpm);
  const int bar = int(barSeconds(bpm) * 1000);
  const size_t frames = in.panelFrames().size();
  in.chord(kChordC);
  sleepMs(200);
  in.tap("INTRO");
  in.tap("START/STOP");
  ASSERT_TRUE(in.waitForLit("START/STOP", true));
  EXPECT_TRUE(in.waitForLit("INTRO (G)", true, 2000)) << "no intro";
  // The intro leads into variation 1.
  ASSERT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.led("VARI 1/2 (G)").level > 0 && v.led("INTRO (G)").level == 0; }, 3 * bar));
  const uint64_t running = in.audioMark();
  // Each chord over a whole bar that begins after it is held.
  // Each chord over a whole bar that begins after it is held: on MIDI out, and in the sound,
  // where the bass's root (in the bass's octave, C2 F2 G2) stands well above the root of a
  // chord whose tones these are not.
  auto playedBar = [&](int root, int absentRoot, const char* chord) {
    SCOPED_TRACE(chord);
    const int64_t head = nextBarHead(in, 2 * bar), margin = 30000000, end = head + int64_t(bar) * 1000000 - margin;
    sleepMs(int((end - hostboard::monotonicNs()) / 1000000));
    expectPatternOver(select(in.midiOut(), [&](const MidiMessage& m) { return m.ns >= head - margin && m.ns < end; }), root);
    const Stereo heard = in.audio(in.audioFrameAt(head), bar - 60);
    auto db = [&](int note) { return 20.0 * std::log10(magnitudeAt(heard.left, noteHz(note)) + 1e-9); };
    EXPECT_GT(db(36 + root), db(36 + absentRoot) + 12.0) << "the bass's root is not heard";
    EXPECT_EQ(in.field("Chord").substr(0, 1), chord) << in.field("Chord");
  };
  playedBar(0, 5, "C");
  in.releaseChord(kChordC);
  in.chord(kChordF);
  sleepMs(bar / 4);
  playedBar(5, 7, "F");
  in.releaseChord(kChordF);
  in.chord(kChordG);
  sleepMs(bar / 4);
  playedBar(7, 5, "G");
  const Stereo playing = in.audio(running, 3 * bar);
  EXPECT_GT(levelDb(playing.left), -40.0);
  EXPECT_GT(levelDb(playing.right), -40.0);

  // A fill pressed inside the bar plays at once and returns to the variation.
  in.tap("FILL");
  EXPECT_TRUE(in.waitForLit("FILL", true, bar)) << "no fill";
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.led("FILL").level == 0 && v.led("VARI 1/2 (G)").level > 0; }, 2 * bar))
      << "the fill does not return to the variation";

  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", false));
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

Instrument::Options barLineStyleBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    stylefix::CStyleBuilder style = stylefix::MakeDemoPopStyle();
    for (stylefix::EStyElem element : {stylefix::elemVariation1, stylefix::elemVariation2, stylefix::elemVariation3,
                                       stylefix::elemVariation4, stylefix::elemFill1, stylefix::elemFill2,
                                       stylefix::elemFill3, stylefix::elemFill4})
      if (style.ElementAt(element).byType != stylefix::elemUndefined) style.Element(element).dwChangeMode = 2;
    stylefix::CChoVarFile file;
    file.AddResource(stylefix::kPopStyleName, style.Build());
    file.WriteFile(board + "/home/root/tmp/TM-62_defaultCV.bin");
  };
  return options;
}

void variationsAndFillFollowTheBarLines(Instrument& in) {
  const int bpm = 140;
  setTempo(in, bpm);
  startStyle(in, kChordC);
  ASSERT_TRUE(in.waitForLit("VARI 1/2 (G)", true));
  chooseAtBarLine(in, "VARI 1/2", "VARI 1/2 (R)", bpm, true);  // variation 2
  EXPECT_FALSE(in.lit("VARI 1/2 (G)"));
  chooseAtBarLine(in, "VARI 3/4", "VARI 3/4 (G)", bpm, true);  // variation 3
  EXPECT_FALSE(in.lit("VARI 1/2 (R)"));
  chooseAtBarLine(in, "FILL", "FILL", bpm, false);  // the fill of variations 3 and 4
  // After its bar the fill returns to variation 3.
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.led("FILL").level == 0 && v.led("VARI 3/4 (G)").level > 0; },
      int(barSeconds(bpm) * 2000)));
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", false));
  in.releaseChord(kChordC);
}

void styleNameBlinksUntilActive(Instrument& in) {
  in.tap("STYLE");  // the digits and the dial choose styles
  sleepMs(100);
  const size_t midi = in.midiMark();
  const int64_t turned = hostboard::monotonicNs();
  in.dial(1);
  // Chosen: its number and name at once, blinking; the style itself on the next tick. Once it
  // is active (its selection on MIDI out) the blinking stops, and does not start again.
  EXPECT_TRUE(in.waitForScreen(
      [&](const ScreenView& v) { return v.field("Upper number") == "002" && v.field("Upper line") == "Style PXS 002"; },
      2000))
      << in.screen().text;
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.status() == 0xC0; }, midi, 3000))
      << "no style change on MIDI out";
  const int64_t blinks = in.waitForFrame({0xF0, 0x01, 0x0C, 0x16, 0x01}, turned);
  EXPECT_GT(blinks, 0) << "the chosen style's name does not blink";
  const int64_t steady = in.waitForFrame({0xF0, 0x01, 0x0C, 0x16, 0x00}, blinks, 3000);
  EXPECT_GT(steady, 0) << "the style name still blinks once the style is active";
  const int64_t active = noteOns(in.midiOutSince(midi)).empty() ? 0 : in.midiOutSince(midi).front().ns;
  EXPECT_GE(steady, active) << "the blinking stops before the style is active";
  sleepMs(500);
  EXPECT_LT(in.waitForFrame({0xF0, 0x01, 0x0C, 0x16, 0x01}, steady + 1, 0), 0) << "the name blinks again";
  EXPECT_EQ(in.field("Icons").find("names blinking"), std::string::npos);
  EXPECT_EQ(in.field("Upper line"), "Style PXS 002");
}

void styleChosenWithDigits(Instrument& in) {
  in.tap("STYLE");
  sleepMs(100);
  in.tap("2");  // three styles: one digit chooses
  // Style 2 is Fixture Waltz, 3/4, at 84 BPM (tools/presetfix).
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Upper number") == "002" && v.field("Upper line") == "Style PXS 002"; },
      2000))
      << in.screen().text;
  constexpr int kWaltzTempo = 84;
  EXPECT_TRUE(in.waitForField("Tempo", std::to_string(kWaltzTempo), 3000)) << "tempo " << in.field("Tempo");
  const size_t frames = in.panelFrames().size();
  const size_t midi = in.midiMark();
  startStyle(in, kChordC);
  for (int bar = 0; bar < 3; ++bar) EXPECT_GT(nextBarHead(in, 4000), 0);
  in.tap("START/STOP");
  in.releaseChord(kChordC);
  // Three beats a bar on the display: the beat marks of a 3/4 bar, and three beat flashes from
  // one measure number to the next.
  std::vector<PanelFrame> all = in.panelFrames();
  all.erase(all.begin(), all.begin() + long(frames));
  const std::vector<int> marks = beatMarks(all);
  EXPECT_NE(std::find(marks.begin(), marks.end(), 0x07), marks.end()) << "no three-beat bar on the beat marks";
  EXPECT_EQ(std::find(marks.begin(), marks.end(), 0x08), marks.end()) << "a fourth beat on the beat marks";
  std::vector<int64_t> measures;
  for (const PanelFrame& f : all)
    if (isMeasureNumber(f)) measures.push_back(f.ns);
  std::vector<int> beatsABar;
  for (size_t i = 1; i < measures.size(); ++i) beatsABar.push_back(beatsShown(all, measures[i - 1], measures[i]));
  ASSERT_GE(beatsABar.size(), 2u) << "fewer than two whole bars shown";
  for (int n : beatsABar) EXPECT_EQ(n, 3) << "beats in a bar";
  // Its pattern on MIDI out: from one kick to the next (the kick on 1) a bar of three beats at
  // its tempo, with the snares on 2 and 3 and the eighth hi-hats between (Fixture Waltz's
  // variation 1: tools/stylefix).
  const std::vector<MidiMessage> drums = noteOns(in.midiOutSince(midi), kDrums);
  std::vector<size_t> kicks;
  for (size_t i = 0; i < drums.size(); ++i)
    if (drums[i].data1() == 36) kicks.push_back(i);
  ASSERT_GE(kicks.size(), 3u) << "fewer than three kicks";
  for (size_t k = 1; k < kicks.size(); ++k) {
    SCOPED_TRACE("bar " + std::to_string(k));
    EXPECT_NEAR(double(drums[kicks[k]].ns - drums[kicks[k - 1]].ns) / 1e9, barSeconds(kWaltzTempo, 3),
                0.15 * barSeconds(kWaltzTempo, 3));
    int snares = 0, hats = 0;
    for (size_t i = kicks[k - 1]; i < kicks[k]; ++i) {
      snares += drums[i].data1() == 38;
      hats += drums[i].data1() == 42;
    }
    EXPECT_EQ(snares, 2);
    EXPECT_EQ(hats, 6);
  }
}

}  // namespace instrument
