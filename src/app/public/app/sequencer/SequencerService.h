#pragma once
// The song sequencer behind the application's seam (the engine pump and the hub's recorder
// input).
#include "app/Services.h"

namespace app {
namespace sequencer {

app::SongSequencer& songSequencerService();

}  // namespace sequencer
}  // namespace app
