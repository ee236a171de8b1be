#include "ui/UiServices.h"

#include "Utility/EntryTable.h"
#include "app/hub/Ensemble.h"
#include "services/UsbMedia.h"

namespace m52600 {
namespace ui {
namespace {
// The ensemble harmony generator takes the chord as its own chord input.
void ensembleChord(const application::chord::ChordData& chord) {
  app::hub::ensembleChordChange(application::chord::makeEnsembleChord(chord));
}
UiServices g_services = {};
const SEntryName kUiServicesNames[] = {
    ENTRY_NAME(UiServices, ensembleChordChange),
    ENTRY_NAME(UiServices, getUsbMediaState),
};
}  // namespace

const UiServices& uiServices() { return g_services; }
UiServices uiServiceFunctions() { return {&ensembleChord, &api::usbMedia::getUsbMediaState}; }
void installUiServices(const UiServices& services) { g_services = services; }
int reportMissingUiServices() { return reportMissingEntries("UiServices", g_services, kUiServicesNames); }

}  // namespace ui
}  // namespace m52600
