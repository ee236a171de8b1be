#pragma once
// What the UI runtime and its system and media pages call of the program: the page builder,
// the ensemble harmony generator's chord input, the factory reset of the user data, the set
// list's third recall stage and the media page's USB media and system update steps. One
// interface, filled and installed once by the composition root (app::installProgramSeams)
// before the UI thread starts; no entry has a default, and tests install theirs the same way.
// Every entry is called on the UI thread.
namespace application {
namespace chord {
struct ChordData;
}
}  // namespace application

namespace m52600 {
namespace ui {

class ProductController;

struct SystemPageCalls {
  // The number of failed steps; sets the done flag when it ends.
  int (*factoryResetUserData)();
  void (*clearFactoryResetDone)();
  unsigned char (*isFactoryResetDone)();
  bool (*isSetListStage3Pending)();
  void (*applySetListStage3)();
};

// The media page's machines: the USB media service's and the system update's checks and runs.
struct MediaActions {
  int (*checkSetListBackUp)();
  int (*runSetListBackUp)();
  int (*checkSetListRestore)();
  int (*runSetListRestore)();
  int (*checkSongConvert)();
  int (*runSongConvertAll)();
  int (*runSongConvertCurrent)();
  int (*checkMediaFormat)();
  int (*runMediaFormat)();
  int (*checkSystemUpdate)();
  int (*runSystemUpdate)();
};

using PageFactory = ProductController* (*)(int id);

struct SystemCalls {
  // Builds the page of an id (null: none); the page manager's (ui/PageManager.h).
  PageFactory buildPage;
  // Hands a new chord to the ensemble engine (every Message_Chord).
  void (*ensembleChordChange)(const application::chord::ChordData& chord);
  SystemPageCalls systemPages;
  MediaActions media;
};

const SystemCalls& systemCalls();
// Takes the whole interface as it is given.
void installSystemCalls(const SystemCalls& calls);
// Prints "[Start] SystemCalls.<entry> is not installed" (and "SystemCalls.<part>.<entry>")
// for each entry left null; their count.
int reportMissingSystemCalls();

// The parts, as their callers name them.
inline const SystemPageCalls& systemPageCalls() { return systemCalls().systemPages; }
inline const MediaActions& mediaActions() { return systemCalls().media; }

}  // namespace ui
}  // namespace m52600
