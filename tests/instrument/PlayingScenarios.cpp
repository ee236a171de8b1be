// Scenarios of playing: a key and its release, MIDI in by page, transpose, a keyboard set
// changed under a held note, the metronome and the demo.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"
#include "presetfix/DemoPresets.h"

namespace instrument {

void keyFrameThenRelease(Instrument& in) {
  const Stereo before = in.listen(200);
  EXPECT_LT(peak(before.left) + peak(before.right), 1e-4) << "not quiet before the key";
  const size_t midi = in.midiMark();
  in.keyScannerFrame({0x90, 0x3C, 0x64});
  ASSERT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOn(m, kUpper1, 60); }, midi));
  EXPECT_EQ(noteOns(in.midiOutSince(midi)).front().bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
  EXPECT_TRUE(in.waitForField("Keys", "C4", 1000)) << "the key mark";
  const uint64_t held = in.audioMark();
  const Stereo tone = in.audio(held + 4410, 500);  // past the attack
  expectNoteSounds(tone, 60, "main output");
  expectNoteSounds(in.audio(held + 4410, 500, 1), 60, "second output");
  EXPECT_NEAR(balanceDb(tone), 0.0, 3.0) << "a centred part";

  const uint64_t releasedAt = in.audioMark();
  in.keyScannerFrame({0x80, 0x3C, 0x00});
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOff(m, kUpper1, 60); }, midi));
  const Stereo release = in.audio(releasedAt, 1500);
  // The release fades: no step in the waveform sharper than the held tone's own curvature.
  EXPECT_LT(roughness(release.left), 2.0 * roughness(tone.left) + 1e-4) << "a click at the release";
  EXPECT_LT(roughness(release.right), 2.0 * roughness(tone.right) + 1e-4) << "a click at the release";
  EXPECT_LT(levelDb(release.slice(1.2, 1.5).left), -70.0) << "still sounding 1.2 s after the release";
  EXPECT_EQ(in.field("Keys"), "") << "the key mark stays";
}

void midiInOnPerformanceAndSettingPages(Instrument& in) {
  // The style page is a performance page: a note from the MIDI cable plays Upper1's channel.
  ASSERT_TRUE(in.midiIn({0x90, 0x43, 0x64}));
  const Stereo heard = in.audio(in.audioMark() + 2205, 400);
  EXPECT_NEAR(cents(pitchHz(heard.left), noteHz(67)), 0.0, 5.0) << pitchHz(heard.left) << " Hz";
  in.midiIn({0x80, 0x43, 0x40});
  sleepMs(1500);
  EXPECT_LT(levelDb(in.listen(200).left), -70.0) << "the note from MIDI in does not end";
  // The setting page is not: the same note is not played there.
  in.tap("SETTING");
  ASSERT_TRUE(in.waitForField("Upper line", "KeyResponse", 3000)) << in.screen().text;
  ASSERT_TRUE(in.midiIn({0x90, 0x43, 0x64}));
  const Stereo ignored = in.audio(in.audioMark() + 2205, 400);
  EXPECT_LT(levelDb(ignored.left), -70.0) << "MIDI in played on the setting page";
  in.midiIn({0x80, 0x43, 0x40});
}

void transposeShiftsNotesAndDisplay(Instrument& in) {
  in.tap("OCTAVE +");  // no part switch held: the transpose
  sleepMs(100);
  in.tap("OCTAVE +");
  // The transpose field: the octave, '/', the key (+2 is D).
  EXPECT_TRUE(in.waitForField("Measure", "0/D", 2000)) << "transpose field " << in.field("Measure");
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
  EXPECT_TRUE(in.waitForField("Measure", "0/C", 2000)) << "transpose field " << in.field("Measure");
}

Instrument::Options keyboardSetBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    presetfix::CKeyboardSetFile sets = presetfix::MakeKeyboardSetFile(3);
    std::array<presetfix::STrack, 4>& tracks = sets.sets[0].pxs.tracks;  // Lower, Upper1-3
    tracks[1].volume = 50;
    tracks[1].pan = 110;
    tracks[1].reverbSend = 0;
    tracks[2].flags |= 1u << 26;  // Upper2 and Upper3 muted: the key plays Upper1 alone
    tracks[3].flags |= 1u << 26;
    presetfix::WriteBytes(board + "/home/root/tmp/TM-62_KeyboardSetAll.bin", sets.Encode());
  };
  return options;
}

void keyboardSetChangeKeepsHeldNotes(Instrument& in) {
  // Keyboard set 1 (keyboardSetBoard) plays Upper1 alone, softer and to the right. A note held
  // under it keeps its volume and pan when the style's own set-up (number 0) comes back, while
  // new notes take the new set-up.
  in.tap("KEYBOARD SET");
  sleepMs(100);
  in.dial(1);
  EXPECT_TRUE(in.waitForField("Lower number", "001", 2000)) << in.screen().text;
  sleepMs(300);
  in.key(72);
  const Stereo before = in.audio(in.audioMark() + 4410, 300);
  in.dial(-1);
  EXPECT_TRUE(in.waitForField("Lower number", "PXS", 2000)) << in.screen().text;
  sleepMs(300);
  const Stereo after = in.listen(300);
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
  const double beat = 60.0 / shownTempo(in);
  auto expectClicks = [&](const char* how) {
    SCOPED_TRACE(how);
    const Stereo heard = in.listen(int(beat * 4500));
    const std::vector<double> clicks = onsets(heard.left, -50.0, beat / 2);
    ASSERT_GE(clicks.size(), 4u) << "no clicks";
    // One on every beat, and at the tempo: the slope of a line through their times, which a
    // loaded machine's late click or two moves little.
    for (size_t i = 1; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i] - clicks[i - 1], beat, beat / 4) << "click " << i;
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    const double n = double(clicks.size());
    for (size_t i = 0; i < clicks.size(); ++i) {
      sumX += double(i), sumY += clicks[i], sumXX += double(i) * double(i), sumXY += double(i) * clicks[i];
    }
    EXPECT_NEAR((n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX), beat, 0.03 * beat) << "seconds a click";
  };
  in.tap("METRONOME");
  EXPECT_TRUE(in.waitForLit("METRONOME", true)) << "the LED";
  expectClicks("from the switch");
  in.tap("METRONOME");
  EXPECT_TRUE(in.waitForLit("METRONOME", false)) << "the LED";
  sleepMs(300);
  EXPECT_LT(levelDb(in.listen(int(beat * 2000)).left), -70.0) << "still clicking";
  // The script turns the click on without the switch: the LED stays as it is.
  EXPECT_EQ(in.lua("pkbdShell.setMetronomeOffOn(1)"), "OK");
  expectClicks("from the script");
  EXPECT_FALSE(in.lit("METRONOME"));
  EXPECT_EQ(in.lua("return pkbdShell.isMetronomeOn()"), "OK\ttrue");
  EXPECT_EQ(in.lua("pkbdShell.setMetronomeOffOn(0)"), "OK");
}

void demoModePlaysAndIgnoresKeys(Instrument& in) {
  const size_t midi = in.midiMark();
  in.press("SHIFT");
  sleepMs(50);
  in.tap("SONG");
  in.letGo("SHIFT");
  EXPECT_TRUE(in.waitForField("Upper line", "[ Demo Song ]", 2000)) << in.screen().text;
  // The first demo song: C major, then F major on channel 1 with a bass on channel 2.
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return isNoteOn(m, 0, 64); }, midi, 4000))
      << "the demo song does not play";
  EXPECT_EQ(in.field("Lower line"), "Demo One");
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

}  // namespace instrument
