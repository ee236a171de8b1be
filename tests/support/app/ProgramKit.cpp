/*
 * Composes the application for a test executable: a static initializer installs the test seams
 * before any test runs, and a test may later put its own services over the program's.
 */
#include "support/app/ProgramKit.h"

#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace test {
namespace {

// Null leaves the field alone, so a caller can replace a service but cannot take one away.
template <class Interface>
void Take(Interface*& rpoField, Interface* poGiven) {
  if (poGiven) rpoField = poGiven;
}

[[maybe_unused]] const bool g_bInstalled = [] {
  installTestSeams();
  return true;
}();

}  // namespace

void installServicesOverProgram(const app::Services& rk) {
  // A field added to Services changes the size and stops the build here until it gets its Take
  // line and the count is raised.
  static_assert(sizeof(app::Services) == 21 * sizeof(void*), "every field is taken");
  // Starts from the program's set, not the installed one, so fakes from an earlier call do not
  // carry over.
  app::Services t = app::programServices();
  Take(t.clock, rk.clock);
  Take(t.device, rk.device);
  Take(t.midiDevices, rk.midiDevices);
  Take(t.panel, rk.panel);
  Take(t.keyScanner, rk.keyScanner);
  Take(t.audio, rk.audio);
  Take(t.ui, rk.ui);
  Take(t.script, rk.script);
  Take(t.sequencer, rk.sequencer);
  Take(t.beatClock, rk.beatClock);
  Take(t.clockDetector, rk.clockDetector);
  Take(t.setList, rk.setList);
  Take(t.settings, rk.settings);
  Take(t.versions, rk.versions);
  Take(t.presets, rk.presets);
  Take(t.hub, rk.hub);
  Take(t.keyboardRouter, rk.keyboardRouter);
  Take(t.ensemble, rk.ensemble);
  Take(t.tempo, rk.tempo);
  Take(t.audioVolume, rk.audioVolume);
  Take(t.diagnosis, rk.diagnosis);
  app::installServices(t);
}

}  // namespace test
