// The sound set as a SoundFont 2 file: the same PCM, loops, root keys and tunings, for
// running another synthesizer beside the tone generator.
#pragma once

#include <cstdint>
#include <vector>

#include "soundfix/SoundSet.h"

namespace soundfix {

// Presets: factory programs in bank = variation, kits in bank 128, user banks 1 and 2 in
// banks 64 and 65 (the user drum bank is left out: SF2 has one drum bank).
std::vector<uint8_t> writeSf2(const SoundSet& set);

}  // namespace soundfix
