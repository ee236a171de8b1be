#pragma once
// The options the program's audio thread runs with: the board root for its preset files, the
// boot mode, and every entry of the neighbouring subsystems (the player, test signal,
// energizer, diagnosis gain, audio-in level, scheduling and the hub's start values).
#include "audio/AudioThread.h"

namespace app {

audio::SAudioThreadOptions programAudioThreadOptions();

}  // namespace app
