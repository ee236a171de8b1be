#pragma once
// What the UI runtime calls of the application core and the device services: the ensemble
// harmony generator's chord input and the USB media state, the real ones from the start
// (UiServices.cpp); tests install their own table.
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
void installUiServices(const UiServices& services);

}  // namespace ui
}  // namespace m52600
