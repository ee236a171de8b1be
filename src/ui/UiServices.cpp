#include "ui/UiServices.h"

namespace m52600 {
namespace ui {
namespace {
void noEnsemble(const application::chord::ChordData&) {}
int noUsbMedia() { return 0; }
UiServices g_services = {&noEnsemble, &noUsbMedia};
}  // namespace

const UiServices& uiServices() { return g_services; }
void installUiServices(const UiServices& services) { g_services = services; }

}  // namespace ui
}  // namespace m52600
