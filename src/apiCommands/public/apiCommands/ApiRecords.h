#pragma once
// The application-core records the script binding sees, from their owners' headers: the two
// that scripts see as classes (MidiApi.h, SequencerApi.h) and the effect group the script only
// passes on.
#include <cstdint>
#include <string>

#include "app/hub/MidiApi.h"
#include "app/sequencer/SequencerApi.h"

struct SEffectGroup;
