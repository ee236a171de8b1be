// Scenarios of playing: keys, the accompaniment and its panel, MIDI in, transpose, keyboard
// sets, the metronome and the demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "instrument/Scenarios.h"
#include "presetfix/DemoPresets.h"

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

bool isFrame(const PanelFrame& f, std::initializer_list<uint8_t> head) {
  return f.bytes.size() >= head.size() && std::equal(head.begin(), head.end(), f.bytes.begin());
}

// The time of the next bar head: the beat flash of TAP TEMPO that comes with a new measure
// number on the display (the measure field follows at the next display update).
int64_t nextBarHead(const Instrument& in, int timeoutMs) {
  const size_t from = in.panelFrames().size();
  int64_t head = -1;
  waitUntil(
      [&] {
        const std::vector<PanelFrame> frames = in.panelFrames();
        for (size_t i = from; i < frames.size(); ++i) {
          if (!isFrame(frames[i], {0xF0, 0x07, 0x0C, 0x0A})) continue;
          for (size_t j = i; j-- > from;)
            if (isFrame(frames[j], {0xF0, 0x02, 0x0E, 0x06, led::kTapTempo})) return head = frames[j].ns, true;
        }
        return false;
      },
      timeoutMs);
  return head;
}

// The first frame lighting the LED (command 1) at or after the time; -1 when none.
int64_t litAt(const std::vector<PanelFrame>& frames, int led, int64_t fromNs) {
  for (const PanelFrame& f : frames)
    if (f.ns >= fromNs && isFrame(f, {0xF0, 0x02, 0x0E, 0x01, uint8_t(led)})) return f.ns;
  return -1;
}

std::multiset<std::pair<int, int>> notesIn(const std::vector<MidiMessage>& messages, int64_t fromNs, int64_t toNs) {
  std::multiset<std::pair<int, int>> out;
  for (const MidiMessage& m : messages)
    if (m.isNoteOn() && m.ns >= fromNs && m.ns < toNs) out.insert({m.channel(), m.data1()});
  return out;
}

// An element chosen in the last eighth of a bar (so that it waits for the bar line, whatever
// its change mode): while it waits its lamp flashes on the beat and the variation lamps are
// dark; at the bar line its lamp lights and the pattern changes.
void chooseAtBarLine(Instrument& in, const char* button, int lamp, int bpm, bool variation) {
  SCOPED_TRACE(button);
  const int64_t bar = int64_t(barSeconds(bpm) * 1e9);
  const int64_t head = nextBarHead(in, int(2 * bar / 1000000));
  ASSERT_GT(head, 0) << "no bar head";
  const int flashes = in.ledFlashes(lamp);
  const int64_t pressAt = head + bar - bar / 8 + bar / 20;  // inside the last eighth
  sleepMs(int((pressAt - hostboard::monotonicNs()) / 1000000));
  in.tap(button);
  if (variation) {
    EXPECT_TRUE(in.waitForPanel(
        [](const PanelModel& m) {
          for (int led : {led::kVari12Red, led::kVari12Green, led::kVari34Red, led::kVari34Green})
            if (ledOn(m, led)) return false;
          return true;
        },
        int(bar / 16000000)))
        << "the variation lamps are not dark while the variation waits";
  }
  const int64_t line = head + bar;
  ASSERT_TRUE(in.waitForPanel([&](const PanelModel& m) { return ledOn(m, lamp); }, int(bar / 1000000)))
      << "the element does not begin";
  EXPECT_GT(in.ledFlashes(lamp), flashes) << "the waiting lamp does not flash";
  const int64_t lit = litAt(in.panelFrames(), lamp, pressAt);
  EXPECT_NEAR(double(lit - line) / 1e6, 0.0, 100.0) << "the lamp lights away from the bar line (ms)";
  sleepMs(int(bar / 1000000) + 100);
  const std::vector<MidiMessage> midi = in.midiOut();
  EXPECT_NE(notesIn(midi, line - bar, line - 20000000), notesIn(midi, line, line + bar - 20000000))
      << "the pattern is the same after the bar line";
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
void variationsAndFillFollowTheBarLines(Instrument& in) {
  const int bpm = 100;
  setTempo(in, bpm);
  in.chord(kChordC);
  in.tap("START/STOP");
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kStartStop); }));
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kVari12Green); }));
  chooseAtBarLine(in, "VARI 1/2", led::kVari12Red, bpm, true);  // variation 2
  EXPECT_FALSE(ledOn(in.panel(), led::kVari12Green));
  chooseAtBarLine(in, "VARI 3/4", led::kVari34Green, bpm, true);  // variation 3
  EXPECT_FALSE(ledOn(in.panel(), led::kVari12Red));
  chooseAtBarLine(in, "FILL", led::kFill, bpm, false);  // the fill of variations 3 and 4
  // After its bar the fill returns to variation 3.
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return !ledOn(m, led::kFill) && ledOn(m, led::kVari34Green); },
                              int(barSeconds(bpm) * 2000)));
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return !ledOn(m, led::kStartStop); }));
  in.releaseChord(kChordC);
}
void styleNameBlinksUntilActive(Instrument& in) {
  in.tap("STYLE");  // the digits and the dial choose styles
  sleepMs(100);
  const size_t midi = in.midiMark();
  in.dial(1);
  // Chosen: the number and the blinking name at once, the style itself on the next tick.
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return upperNumberText(m) == "002" && m.nameBlink == 1; }, 2000))
      << "the chosen style's number does not blink: " << in.upperNumberField();
  // Active: the style's bank select and program change on MIDI out, the blinking stops.
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.status() == 0xC0; }, midi, 3000))
      << "no style change on MIDI out";
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return m.nameBlink == 0; }, 3000))
      << "the style name still blinks once the style is active";
  sleepMs(500);
  EXPECT_EQ(in.panel().nameBlink, 0) << "the name blinks again";
}

void styleChosenWithDigits(Instrument& in) {
  in.tap("STYLE");
  sleepMs(100);
  in.tap("2");  // three styles: one digit chooses
  // Style 2 is Fixture Waltz at 81 BPM in 3/4.
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return upperNumberText(m) == "002"; }, 2000))
      << in.upperNumberField();
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return tempoText(m) == " 81"; }, 3000))
      << "tempo " << in.tempoField();
  in.chord(kChordC);
  const size_t frames = in.panelFrames().size();
  in.tap("START/STOP");
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kStartStop); }));
  const int64_t first = nextBarHead(in, 4000);
  const int64_t second = nextBarHead(in, 4000);
  const size_t midi = in.midiMark();
  const int64_t third = nextBarHead(in, 4000);
  in.tap("START/STOP");
  in.releaseChord(kChordC);
  // Three beats of 81 BPM a bar, on the beat marks and in the pattern.
  const double bar = barSeconds(81, 3);
  EXPECT_NEAR(double(second - first) / 1e9, bar, 0.08);
  EXPECT_NEAR(double(third - second) / 1e9, bar, 0.08);
  std::vector<PanelFrame> all = in.panelFrames();
  const std::vector<int> marks = beatMarks(std::vector<PanelFrame>(all.begin() + long(frames), all.end()));
  EXPECT_NE(std::find(marks.begin(), marks.end(), 0x07), marks.end()) << "no three-beat bar on the beat marks";
  EXPECT_EQ(std::find(marks.begin(), marks.end(), 0x08), marks.end()) << "a fourth beat on the beat marks";
  const std::vector<MidiMessage> bar2 = select(in.midiOutSince(midi), [&](const MidiMessage& m) {
    return m.isNoteOn() && m.channel() == kDrums && m.ns < third - 20000000;
  });
  ASSERT_FALSE(bar2.empty()) << "no drums in the bar";
  const double eighth = 60.0 / 81 / 2;
  for (const MidiMessage& m : bar2) {
    const double at = double(m.ns - second) / 1e9, steps = at / eighth;
    EXPECT_NEAR(steps, std::round(steps), 0.1) << "a drum note off the 3/4 grid at " << at << " s";
  }
}

void midiInOnPerformanceAndSettingPages(Instrument& in) {
  // The style page is a performance page: a note from the MIDI cable plays Upper1's channel.
  in.midiIn({0x90, 0x43, 0x64});
  const uint64_t at = in.audioMark();
  const Stereo heard = in.audio(at + 2205, 400);
  EXPECT_NEAR(cents(pitchHz(heard.left), noteHz(67)), 0.0, 5.0) << pitchHz(heard.left) << " Hz";
  in.midiIn({0x80, 0x43, 0x40});
  sleepMs(1500);
  EXPECT_LT(levelDb(in.listen(200).left), -70.0) << "the note from MIDI in does not end";
  // The setting page is not: the same note is not played there.
  in.tap("SETTING");
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return upperNumberText(m) == "P01"; }, 3000))
      << "no setting page: " << in.upperNumberField();
  sleepMs(200);
  in.midiIn({0x90, 0x43, 0x64});
  const Stereo ignored = in.audio(in.audioMark() + 2205, 400);
  EXPECT_LT(levelDb(ignored.left), -70.0) << "MIDI in played on the setting page";
  in.midiIn({0x80, 0x43, 0x40});
}

void transposeShiftsNotesAndDisplay(Instrument& in) {
  in.tap("OCTAVE +");  // no part switch held: the transpose
  sleepMs(100);
  in.tap("OCTAVE +");
  // The transpose field: the octave, '/', the key (+2 is D).
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return measureText(m) == "0/D"; }, 2000))
      << "transpose field " << in.measureField();
  const size_t midi = in.midiMark();
  in.key(60);
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOn(m, kUpper1, 62); }, midi))
      << "C4 does not leave as D4";
  const Stereo heard = in.audio(in.audioMark() + 4410, 400);
  EXPECT_NEAR(cents(pitchHz(heard.left), noteHz(62)), 0.0, 5.0) << pitchHz(heard.left) << " Hz";
  in.release(60);
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOff(m, kUpper1, 62); }, midi));
  // Both OCTAVE switches together reset it.
  in.press("OCTAVE -");
  sleepMs(50);
  in.tap("OCTAVE +");
  in.letGo("OCTAVE -");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return measureText(m) == "0/C"; }, 2000))
      << "transpose field " << in.measureField();
}

void keyboardSetChangeKeepsHeldNotes(Instrument& in) {
  // Keyboard set 1 (prepared by keyboardSetBoard) plays Upper1 softer and to the right. A note
  // held under it keeps its volume and pan when the style's own set-up (number 0) comes back,
  // while new notes take the new set-up.
  in.tap("KEYBOARD SET");
  sleepMs(100);
  in.dial(1);
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return lowerNumberText(m) == "001"; }, 2000))
      << in.panel().lower[2];
  sleepMs(300);
  in.key(72);
  const Stereo before = in.audio(in.audioMark() + 4410, 300);
  in.dial(-1);
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return lowerNumberText(m) == "PXS"; }, 2000));
  sleepMs(300);
  const Stereo after = in.listen(300);
  std::printf("held: %.1f/%.1f dB before, %.1f/%.1f dB after\n", levelDb(before.left), levelDb(before.right),
              levelDb(after.left), levelDb(after.right));
  EXPECT_GT(levelDb(before.left) + levelDb(before.right), -120.0) << "the held note is not heard";
  EXPECT_NEAR(levelDb(after.left), levelDb(before.left), 1.0) << "the held note's level changed (left)";
  EXPECT_NEAR(levelDb(after.right), levelDb(before.right), 1.0) << "the held note's level changed (right)";
  in.release(72);
  sleepMs(1200);
  in.key(72);
  const Stereo fresh = in.audio(in.audioMark() + 4410, 300);
  in.release(72);
  EXPECT_GT(std::fabs(balanceDb(fresh) - balanceDb(before)), 3.0) << "the new set-up does not apply to new notes";
}

void metronomeFromSwitchAndScript(Instrument& in) {
  const int bpm = shownTempo(in.panel());
  const double beat = 60.0 / bpm;
  auto expectClicks = [&](const char* how) {
    SCOPED_TRACE(how);
    const Stereo heard = in.listen(int(beat * 4500));
    const std::vector<double> clicks = onsets(heard.left, -50.0, beat / 2);
    ASSERT_GE(clicks.size(), 4u) << "no clicks";
    // On the beat: each within the UI's scheduling, all of them together closely.
    for (size_t i = 1; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i] - clicks[i - 1], beat, 0.04) << "click " << i;
    EXPECT_NEAR((clicks.back() - clicks.front()) / double(clicks.size() - 1), beat, 0.01);
  };
  in.tap("METRONOME");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return ledOn(m, led::kMetronome); })) << "the LED";
  expectClicks("from the switch");
  in.tap("METRONOME");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return !ledOn(m, led::kMetronome); })) << "the LED";
  sleepMs(300);
  EXPECT_LT(levelDb(in.listen(int(beat * 2000)).left), -70.0) << "still clicking";
  // The script turns the click on without the switch: the LED stays as it is.
  EXPECT_EQ(in.lua("pkbdShell.setMetronomeOffOn(1)"), "OK");
  expectClicks("from the script");
  EXPECT_FALSE(ledOn(in.panel(), led::kMetronome));
  EXPECT_EQ(in.lua("return pkbdShell.isMetronomeOn()"), "OK\ttrue");
  EXPECT_EQ(in.lua("pkbdShell.setMetronomeOffOn(0)"), "OK");
}

void demoModePlaysAndIgnoresKeys(Instrument& in) {
  const size_t midi = in.midiMark();
  in.press("SHIFT");
  sleepMs(50);
  in.tap("SONG");
  in.letGo("SHIFT");
  // The first demo song: C major, then F major on channel 1 with a bass on channel 2.
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.isNoteOn() && m.channel() == 0 && m.data1() == 64; },
                             midi, 4000))
      << "the demo song does not play";
  const Stereo song = in.listen(800);
  EXPECT_GT(levelDb(song.left), -40.0) << "the demo song is not heard";
  // A key far above the song: neither heard nor marked on the display's keyboard.
  const size_t frames = in.panelFrames().size();
  const uint64_t at = in.audioMark();
  in.key(96);
  const Stereo withKey = in.audio(at + 2205, 500);
  in.release(96);
  EXPECT_LT(magnitudeAt(withKey.left, noteHz(96)), 0.1 * magnitudeAt(song.left, noteHz(64)) + 1e-5)
      << "the key sounds in demo mode";
  const std::vector<PanelFrame> all = in.panelFrames();
  EXPECT_EQ(std::count_if(all.begin() + long(frames), all.end(),
                          [](const PanelFrame& f) { return isFrame(f, {0xF0, 0x01, 0x0C, 0x12}); }),
            0)
      << "the key is marked in demo mode";
  in.tap("START/STOP");  // back to the style page
}

Instrument::Options keyboardSetBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    presetfix::CKeyboardSetFile sets = presetfix::MakeKeyboardSetFile(3);
    presetfix::STrack& upper1 = sets.sets[0].pxs.tracks[1];
    upper1.volume = 50;
    upper1.pan = 110;
    upper1.reverbSend = 0;
    presetfix::WriteBytes(board + "/home/root/tmp/TM-62_KeyboardSetAll.bin", sets.Encode());
  };
  return options;
}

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
  // The popup shows the stored preset, a second press steps the preview, and two seconds
  // after the last press the preview is applied.
  in.tap("SPEAKER EQ");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return lowerNumberText(m) == "001"; }, 2000))
      << lowerNumberText(in.panel());
  in.tap("SPEAKER EQ");
  EXPECT_TRUE(in.waitForPanel([](const PanelModel& m) { return lowerNumberText(m) == "002"; }, 2000))
      << lowerNumberText(in.panel());
  EXPECT_TRUE(waitUntil([&] { return amp(0x24) == "0x64"; }, 5000)) << "Bass Boost is not applied";
  EXPECT_EQ(amp(0x20), "0x60");
  EXPECT_EQ(amp(0x21), "0x40");
  EXPECT_EQ(amp(0x22), "0x10");
  EXPECT_EQ(amp(0x23), "0x20");
  EXPECT_EQ(amp(0x25), "0x0a");
  EXPECT_EQ(amp(0x26), "0x40");
  EXPECT_EQ(amp(0x06), "0x00") << "the amplifier stays muted";
  // A set list recalls its speaker EQ.
  in.tap("SET LIST 2");
  EXPECT_TRUE(waitUntil([&] { return amp(0x24) == "0x40" && amp(0x26) == "0x60"; }, 5000))
      << "Treble Boost is not applied by the set list";
  EXPECT_EQ(amp(0x20), "0x40");
  EXPECT_EQ(amp(0x06), "0x00") << "the amplifier stays muted";
}
void touchCurvesReachTheKeyScanner(Instrument& in) {
  in.tap("SETTING");  // the first item is the key response, medium touch at first
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return upperNumberText(m) == "P01"; }, 3000));
  auto curves = [&] { return in.keyScanner().velocityCurves; };
  const size_t before = curves().size();
  auto step = [&](int delta, const char* lower, size_t sent) {
    SCOPED_TRACE(lower);
    in.dial(delta);
    EXPECT_TRUE(in.waitForPanel([&](const PanelModel& m) { return lowerNumberText(m) == lower; }, 2000))
        << lowerNumberText(in.panel());
    EXPECT_TRUE(in.waitForKeyScanner([&](const KeyScannerLog& log) { return log.velocityCurves.size() >= before + sent; },
                                     2000));
  };
  step(-1, "TY1", 1);  // soft: C0 06
  step(1, "TY2", 2);   // medium: C0 04
  step(1, "TY3", 3);   // hard: C0 03
  step(1, "001", 3);   // velocity 1 whatever the touch: nothing for the key scanner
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
  ASSERT_TRUE(in.waitForPanel([](const PanelModel& m) { return upperNumberText(m) == "P01"; }, 3000));
  step(-2, "TY2", 4);  // medium again
  const std::vector<int> sent = curves();
  EXPECT_EQ(std::vector<int>(sent.begin() + long(before), sent.end()), (std::vector<int>{0x06, 0x04, 0x03, 0x04}));
}

void powerOffFrame(Instrument& in) {
  const std::string settings = "/home/root/tmp/settingData2.json";
  ASSERT_TRUE(waitUntil([&] { return in.exists(settings); }, 5000));
  std::remove(in.path(settings).c_str());
  in.keyScannerFrame({0xFC});
  // Both controllers are told, the panel after its last words.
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
