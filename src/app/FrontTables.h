#pragma once
// The program's functions in the user interface's two interfaces: the front controller's
// (ui/FrontCalls.h: the song sequencer, the metronome, power and battery, the set-list keys,
// USB media, the speaker EQ presets, the beat clock, the pages' functions and the song and
// style transports' sequencer, player and LED calls) and the runtime's and system pages'
// (ui/SystemCalls.h: the page builder, the ensemble's chord input, the factory reset, the set
// list's third stage and the media page's actions). installProgramSeams installs each once,
// before any thread starts.
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"

namespace app {

m52600::ui::FrontCalls programFrontCalls();
m52600::ui::SystemCalls programSystemCalls();
// Both, each installed.
void installFrontTables();

}  // namespace app
