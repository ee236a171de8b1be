#pragma once
// The set lists on the front panel: ten banks (A-J in the bank field) of four slots. BANK
// steps the shown bank on its release (back with SHIFT); SET LIST 1-4 recall their slot of the
// shown bank, or store the current set-up into it while BANK is held. The selection drives the
// bank field and LEDs 30-33.
//
// A recall runs in three stages (SetListFiles.h): stage 1 on the trigger's thread, stage 2
// when the arranger activates the recalled style (engine pump), stage 3 when the style page
// gets the activation message (UI thread). Both pending flags are set before stage 1; a style
// chosen by hand clears them. The later stages apply the file that stage 1 recalled, whatever
// was selected or stored meanwhile. Selection and flags are atomics: any thread may read them.
//
// The state these functions keep is one object's, CSetListSelection (SetListSelection.h).

namespace app {
struct CorePeers;
}

// Bank A, slot 1 selected; makes the set-list folder. main, normal boot modes.
void initSetList();
// No slot selected, both banks A (after a restore); also clears both pending stages.
void resetSetListSelection();

// The selected file index (bank * 4 + slot), -1 when no slot is selected.
int setListSelectedIndex();
int setListShownBank();  // 0..9

bool isSetListStage2Pending();
bool isSetListStage3Pending();
void clearSetListPending();
// Advance a recall; each clears its own flag, also when no slot is selected.
void applySetListStage2();
void applySetListStage3();

// The panel handler, for every switch message on the UI thread (state 0 release, 1 press).
void setListPanelKey(int id, int state);

void showSetListIndicators();
void clearSetListIndicators();
void markStoredSetListSlot();

// Once, on the engine pump's thread before its loop: recalls the selection, or applies
// appState when no slot is selected.
void recallCurrentSetList();
void applyAppState();
void changeStyleFromAppState();
void applySetupPanelState();

// Fills the application core's peers with the recall stages and indicators that style
// selection calls; the composition root installs them, hands the front controller
// setListPanelKey, and start-up calls initSetList and recallCurrentSetList through its
// set-list service.
void addSetListEntries(app::CorePeers& rPeers);

// Selection, flags and latch back to their start (tests).
void resetSetListControl();
