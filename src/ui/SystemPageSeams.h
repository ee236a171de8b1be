#pragma once
// What the small pages call of services that other parts own: the factory reset of the user
// data and the set list's third recall stage. One table of the real functions
// (SystemPageSeams.cpp); tests install recorders. Install before the UI thread starts; null
// entries keep the stand-ins.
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
void installSystemPageSeams(const SystemPageSeams& seams);
void resetSystemPageSeams();

}  // namespace ui
}  // namespace m52600
