#pragma once
// The hub's routers and the ensemble generator behind the application's seams.
#include "app/Services.h"

namespace app {
namespace hub {

MidiHub& midiHubService();
KeyboardRouter& keyboardRouterService();
Ensemble& ensembleService();

}  // namespace hub
}  // namespace app
