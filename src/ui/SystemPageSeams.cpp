#include "ui/SystemPageSeams.h"

#include "app/SeamEntry.h"
#include "services/SetListControl.h"
#include "services/UserDataFiles.h"

namespace m52600 {
namespace ui {
namespace {

SystemPageSeams standIns() {
  SystemPageSeams t{};
  t.factoryResetUserData = &::factoryResetUserData;
  t.clearFactoryResetDone = &::clearFactoryResetDone;
  t.isFactoryResetDone = &::isFactoryResetDone;
  t.isSetListStage3Pending = &::isSetListStage3Pending;
  t.applySetListStage3 = &::applySetListStage3;
  return t;
}

SystemPageSeams g_seams = standIns();

}  // namespace

const SystemPageSeams& systemPageSeams() { return g_seams; }

void installSystemPageSeams(const SystemPageSeams& seams) {
  const SystemPageSeams t = standIns();
  app::takeSeamEntry(g_seams.factoryResetUserData, t.factoryResetUserData, seams.factoryResetUserData);
  app::takeSeamEntry(g_seams.clearFactoryResetDone, t.clearFactoryResetDone, seams.clearFactoryResetDone);
  app::takeSeamEntry(g_seams.isFactoryResetDone, t.isFactoryResetDone, seams.isFactoryResetDone);
  app::takeSeamEntry(g_seams.isSetListStage3Pending, t.isSetListStage3Pending, seams.isSetListStage3Pending);
  app::takeSeamEntry(g_seams.applySetListStage3, t.applySetListStage3, seams.applySetListStage3);
}

void resetSystemPageSeams() { g_seams = standIns(); }

}  // namespace ui
}  // namespace m52600
