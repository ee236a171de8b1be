#pragma once
// What the small pages call of services that other parts own: the factory reset of the user
// data and the set list's third recall stage. The composition root installs the services' own
// functions (systemPageFunctions) before the UI thread starts; no entry has a default. Tests
// install recorders.
namespace m52600 {
namespace ui {

struct SystemPageSeams {
  // The number of failed steps; sets the done flag when it ends.
  int (*factoryResetUserData)();
  void (*clearFactoryResetDone)();
  unsigned char (*isFactoryResetDone)();
  bool (*isSetListStage3Pending)();
  void (*applySetListStage3)();
};

const SystemPageSeams& systemPageSeams();
SystemPageSeams systemPageFunctions();
void installSystemPageSeams(const SystemPageSeams& seams);
// Prints "[Start] SystemPageSeams.<entry> is not installed" for each entry left out; their count.
int reportMissingSystemPageSeams();

}  // namespace ui
}  // namespace m52600
