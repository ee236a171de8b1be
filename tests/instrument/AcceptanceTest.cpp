// The instrument as its player meets it: one row a scenario, each on a board folder of its own
// with the real program beside the host board's simulators, seen and heard only from outside
// (the sound card's files, MIDI out, the panel frames, the key scanner's line, the board's
// files and registers).
#include <gtest/gtest.h>

#include <vector>

#include "instrument/Scenarios.h"

namespace instrument {
namespace {

// One scenario of the table. A row may leave out the last member, which then stays null and gives
// the scenario a board with default options.
struct Row {
  // Becomes the last part of the gtest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* shows;  // what must be seen and heard
  // Gets an instrument that is ready and reports through the gtest macros; a fatal assertion in it
  // ends the scenario but not the test body, which still quits the program.
  void (*scenario)(Instrument&);
  // Called just before the instrument is made; the prepare step it can set edits the board folder
  // before the program starts.
  Instrument::Options (*options)() = nullptr;
};

// Built on the first call and then kept, so it exists whenever gtest asks for the parameters,
// whatever the order in which static objects are set up.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"KeyFrameThenRelease",
       "the note at its pitch on both channels and on MIDI out; released without a click", keyFrameThenRelease},
      {"StyleFollowsChordsThroughIntroAndFill",
       "drums, bass and chord notes on MIDI out and in the audio, following the chords; nothing left sounding; "
       "beat marks",
       styleFollowsChordsThroughIntroAndFill},
      {"VariationsAndFillFollowTheBarLines",
       "the pending lamp flashes, the element changes at its bar line, the lamps follow",
       variationsAndFillFollowTheBarLines, barLineStyleBoard},
      {"StyleNameBlinksUntilActive", "the style name blinks while the choice is pending, not once it is active",
       styleNameBlinksUntilActive},
      {"StyleChosenWithDigits", "the new style's name, tempo and time signature on the display; its pattern on MIDI out",
       styleChosenWithDigits},
      {"MidiInOnPerformanceAndSettingPages", "routed on the performance page, not on a setting page",
       midiInOnPerformanceAndSettingPages},
      {"SpeakerEqFromPopupAndSetList",
       "the amplifier's register writes in the I2C files, decimal preset fields as i2cset takes them",
       speakerEqFromPopupAndSetList, speakerEqBoard},
      {"TouchCurvesReachTheKeyScanner", "the key-scanner command of each touch curve on its line",
       touchCurvesReachTheKeyScanner},
      {"KeyboardSetChangeKeepsHeldNotes", "held notes keep their volume, pan and sends", keyboardSetChangeKeepsHeldNotes,
       keyboardSetBoard},
      {"TransposeShiftsNotesAndDisplay", "the transpose field; notes shifted on MIDI out and in pitch",
       transposeShiftsNotesAndDisplay},
      {"MetronomeFromSwitchAndScript", "clicks at the tempo; the METRONOME LED", metronomeFromSwitchAndScript},
      {"DemoModePlaysAndIgnoresKeys", "the demo song plays; keys do not reach the parts", demoModePlaysAndIgnoresKeys},
      {"PowerOffFrame", "settings saved, audio silent, USB unmounted, both controllers told", powerOffFrame},
      {"RecordedSongPlaysBack",
       "the song saved, listed, current on the song page, played back with the same notes and timing (read by mido too)",
       recordedSongPlaysBack},
      {"SongPageNumberLoopAndMute",
       "the song of the number typed plays; loops of one and two bars repeat them; DRUM mutes the song's drums",
       songPageNumberLoopAndMute, userSongsBoard},
      {"StickSongsPlayAndExport",
       "the stick's WAV, MP3 and MIDI files in the song list, each heard or on MIDI out; Song Convert writes the song "
       "onto the stick",
       stickSongsPlayAndExport, stickSongsBoard},
      {"ForeignSongPlaysAsWritten",
       "a file csvmidi wrote, with another maker's chunk between its tracks, on MIDI out in order and timing as mido "
       "plays it; its last note-off as written",
       foreignSongPlaysAsWritten, foreignSongBoard},
      {"SetListRecallAndStore",
       "style, tempo, sounds, octaves, effect variations and speaker EQ come back; a store writes what the recall read; "
       "an unreadable set list replaced says so in one line",
       setListRecallAndStore, setListBoard},
      {"SetListBackupAndRestore",
       "backup and restore copy every entry with its bits and times, as cp -a would; no set list selected after it",
       setListBackupAndRestore, setListFilesBoard},
      {"SystemBinInstalls", "the update screens with the image's version; the new program file installed, mode 0755",
       systemBinInstalls, systemBinBoard},
      {"UpdateBinInstalls",
       "the update screens with the package's version; its script run with its files, the package gone from the stick",
       updateBinInstalls, updateBinBoard},
      {"EffectVariationSetsTheTail", "the reverb tail as long as the variation chosen on the effect page says",
       effectVariationSetsTheTail},
      {"ScriptCallsAcrossTheAreas",
       "script calls of every area, each on the display, MIDI out, in the sound, the stick's files, the registers or "
       "the tools' logs",
       scriptCallsAcrossTheAreas, scriptBoard},
      {"SetListKeepsTheStylesKits",
       "a set list stored after a style chosen by hand holds its sounds (kits, bass, keyboard parts); recalled, "
       "the kits' program on MIDI out and the drums' noise in the audio",
       setListKeepsTheStylesKits},
  };
  return table;
}

// Gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Holds no state: each test makes its own instrument, so no board, process or recording passes
// from one scenario to the next.
class Acceptance : public testing::TestWithParam<Row> {};

TEST_P(Acceptance, Scenario) {
  const Row& row = GetParam();
  RecordProperty("shows", row.shows);
  Instrument in(row.options ? row.options() : Instrument::Options{});
  ASSERT_TRUE(in.ready()) << in.error();
  row.scenario(in);
  // Taken before the quit, so the text shown with a failure stops at the end of the scenario and
  // leaves the shutdown out.
  const std::string output = in.output();
  // A program that crashes or exits with an error while shutting down fails the scenario even when
  // its own checks have passed.
  EXPECT_EQ(in.quit(), 0) << output;
  // True also for failures that were only expectations inside the scenario. The board has to be
  // marked while the instrument still exists, since its destructor otherwise removes the folder.
  if (HasFailure()) {
    in.keepBoard();
    std::printf("%s\n", output.c_str());
  }
}

// Names each test after its row, as in Instrument/Acceptance.Scenario/KeyFrameThenRelease, so a
// filter can pick it by name; gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Instrument, Acceptance, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace instrument
