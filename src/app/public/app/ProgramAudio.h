#pragma once
// The options the program's audio thread runs with: the board root for its preset files, the
// boot mode, and the player, test signal, energizer, diagnosis gain and audio-in level of the
// neighbouring subsystems.
#include "audio/AudioThread.h"

namespace app {

audio::SAudioThreadOptions programAudioThreadOptions();

}  // namespace app
