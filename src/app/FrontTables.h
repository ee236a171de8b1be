#pragma once
// The program's functions in the front controller's tables (ui/FrontSeams.h): the song
// sequencer, the metronome, power and battery, the speaker EQ presets, the beat clock and the
// page functions of the style transport and the song list. installProgramSeams installs them
// before the style and song pages add theirs; the set-list keys and USB media are the
// services' (installServiceTables).
#include "ui/FrontSeams.h"

namespace app {

m52600::ui::SongSequencerSeam programSongSequencerSeam();
m52600::ui::MetronomeSeam programMetronomeSeam();
m52600::ui::PowerSeam programPowerSeam();
m52600::ui::SpeakerEqSeam programSpeakerEqSeam();
m52600::ui::BeatClockSeam programBeatClockSeam();
// Only the style transport's and the song list's entries; the style and song pages fill the rest.
m52600::ui::PageFunctionsSeam programPageFunctionsSeam();
// The six tables above, each installed.
void installFrontTables();

}  // namespace app
