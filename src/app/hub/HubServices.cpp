/*
 * Gives the rest of the program three service interfaces onto the hub, all served by one object
 * without state of its own. Calls pass straight to the routing and ensemble functions, so checks
 * and locking happen there.
 */
#include "app/hub/HubServices.h"

#include "app/hub/Ensemble.h"
#include "app/hub/MidiHub.h"

namespace app {
namespace hub {
namespace {

class CHubService final : public MidiHub, public KeyboardRouter, public Ensemble {
 public:
  void routeGeneratedMidi(int source, const uint8_t* bytes, int length) override {
    api::midi::routeGeneratedMidi(source, bytes, length);
  }
  void routeKeyboardMidiInput(int source, const uint8_t* bytes, int length) override {
    api::midi::routeKeyboardMidiInput(source, bytes, length);
  }
  void ensembleInitialize() override { hub::ensembleInitialize(); }
};

CHubService g_oService;

}  // namespace

MidiHub& midiHubService() { return g_oService; }
KeyboardRouter& keyboardRouterService() { return g_oService; }
Ensemble& ensembleService() { return g_oService; }

}  // namespace hub
}  // namespace app
