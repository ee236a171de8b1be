#include "ui/SystemPageSeams.h"

#include <atomic>
#include <cstdio>

#include "app/SeamEntry.h"

namespace m52600 {
namespace ui {
namespace {

std::atomic<unsigned char> g_standInResetDone{0};

SystemPageSeams standIns() {
  SystemPageSeams t{};
  t.factoryResetUserData = [] {
    std::printf("[FactoryReset] no user-data reset on this build\n");
    g_standInResetDone = 1;
    return 0;
  };
  t.clearFactoryResetDone = [] { g_standInResetDone = 0; };
  t.isFactoryResetDone = [] { return g_standInResetDone.load(); };
  t.isSetListStage3Pending = [] { return false; };
  t.applySetListStage3 = [] {};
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
