/*
 * Holds the style page and set-list groups of function pointers as two zeroed globals, which the
 * install functions overwrite and the getters expose by const reference. An entry is null until
 * installed, so both installs must come before style selection runs.
 */
#include "app/style/StyleSeams.h"

#include "Utility/EntryTable.h"

namespace app {
namespace {

StylePageSeam g_tPage{};
SetListStageSeam g_tSetList{};

#define PAGE(name) ENTRY_NAME(StylePageSeam, name)
// Has to list the entries of StylePageSeam in full, since the report learns their names only from
// here.
const SEntryName kPageNames[] = {
    PAGE(showCurrentStyle),  PAGE(resetStylePageState), PAGE(applyStyleTempo),       PAGE(applyMusicStyleTempo),
    PAGE(loadUpperPartSounds), PAGE(loadPartMutes),     PAGE(loadPartOctaves),       PAGE(showSelectedPartSound),
    PAGE(showUpperPartLeds), PAGE(setEnsembleLed),      PAGE(refreshTransportMarks), PAGE(panelMode),
    PAGE(setPanelMode),      PAGE(showPanelModeMarks),  PAGE(selectedPart),          PAGE(clearSelectedPart),
    PAGE(isSongRecording),   PAGE(resetSongMixer),
};
#undef PAGE
#define STAGE(name) ENTRY_NAME(SetListStageSeam, name)
const SEntryName kSetListNames[] = {
    STAGE(isSetListStage2Pending), STAGE(applySetListStage2),    STAGE(clearSetListPending),
    STAGE(isSetListStage3Pending), STAGE(applySetListStage3),    STAGE(showSetListIndicators),
    STAGE(clearSetListIndicators),
};
#undef STAGE

}  // namespace

const StylePageSeam& stylePageSeam() { return g_tPage; }
const SetListStageSeam& setListStageSeam() { return g_tSetList; }
// Copies all entries at once, nulls included, so a partly filled argument does not keep earlier
// entries.
void installStylePageSeam(const StylePageSeam& rk) { g_tPage = rk; }
void installSetListStageSeam(const SetListStageSeam& rk) { g_tSetList = rk; }

// Checks both groups even if the first has gaps and returns the sum.
int reportUninstalledStyleSeams() {
  int nMissing = 0;
  nMissing += reportMissingEntries("StylePageSeam", g_tPage, kPageNames);
  nMissing += reportMissingEntries("SetListStageSeam", g_tSetList, kSetListNames);
  return nMissing;
}

}  // namespace app
