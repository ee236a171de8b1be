#pragma once
// What the UI runtime calls of the application core and the device services: the ensemble
// harmony generator's chord input and the USB media state. The composition root installs the
// real ones (uiServiceFunctions) before the UI thread starts; no entry has a default. Tests
// install their own table.
namespace application {
namespace chord {
struct ChordData;
}
}  // namespace application

namespace m52600 {
namespace ui {

struct UiServices {
  // Hands a new chord to the ensemble engine (every Message_Chord, on the UI thread).
  void (*ensembleChordChange)(const application::chord::ChordData& chord);
  // The USB media state; 2 is ready.
  int (*getUsbMediaState)();
};

const UiServices& uiServices();
// The application core's and the USB media service's own functions.
UiServices uiServiceFunctions();
void installUiServices(const UiServices& services);
// Prints "[Start] UiServices.<entry> is not installed" for each entry left out; their count.
int reportMissingUiServices();

}  // namespace ui
}  // namespace m52600
