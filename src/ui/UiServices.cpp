#include "ui/UiServices.h"

#include "app/hub/Ensemble.h"
#include "services/UsbMedia.h"

namespace m52600 {
namespace ui {
namespace {
// The ensemble harmony generator takes the chord as its own chord input.
void ensembleChord(const application::chord::ChordData& chord) {
  app::hub::ensembleChordChange(application::chord::makeEnsembleChord(chord));
}
UiServices g_services = {&ensembleChord, &api::usbMedia::getUsbMediaState};
}  // namespace

const UiServices& uiServices() { return g_services; }
void installUiServices(const UiServices& services) { g_services = services; }

}  // namespace ui
}  // namespace m52600
