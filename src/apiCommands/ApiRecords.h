#pragma once
// The two application-core records that scripts see as classes, and the opaque records the
// script only passes on. The records belong to the application core; those not landed yet
// stand here.
#include <cstdint>
#include <string>

#include "app/hub/MidiApi.h"
#include "app/sequencer/SequencerApi.h"

struct SEffectGroup;
