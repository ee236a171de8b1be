#pragma once
// What the fuzz harnesses and the corruption sweep play with a style: a selection, a start,
// chords and their changes, an element press and a stop, in 2 ms pump steps through the
// host port.
#include <cstdint>

#include "support/StylePlayRig.h"

namespace fuzz {

// Plays the style of entry uEntry of the rig for about dwMs of host time.
void PlayStyle(rig::CStylePlayRig& roRig, uint8_t byEntry, uint32_t dwMs);

}  // namespace fuzz
