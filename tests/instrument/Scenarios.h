#pragma once
// The scenarios of the acceptance table (AcceptanceTest.cpp): each plays one thing a player
// does and checks, with gtest's EXPECT/ASSERT, what must be seen and heard.
#include "instrument/Instrument.h"

namespace instrument {

// Playing and the accompaniment.
void keyFrameThenRelease(Instrument& in);
void styleFollowsChordsThroughIntroAndFill(Instrument& in);
Instrument::Options barLineStyleBoard();
void variationsAndFillFollowTheBarLines(Instrument& in);
void styleNameBlinksUntilActive(Instrument& in);
void styleChosenWithDigits(Instrument& in);
void midiInOnPerformanceAndSettingPages(Instrument& in);
void transposeShiftsNotesAndDisplay(Instrument& in);
Instrument::Options keyboardSetBoard();
void keyboardSetChangeKeepsHeldNotes(Instrument& in);
void metronomeFromSwitchAndScript(Instrument& in);
void demoModePlaysAndIgnoresKeys(Instrument& in);

// Settings and devices.
Instrument::Options speakerEqBoard();
void speakerEqFromPopupAndSetList(Instrument& in);
void touchCurvesReachTheKeyScanner(Instrument& in);
void powerOffFrame(Instrument& in);

// Songs.
void recordedSongPlaysBack(Instrument& in);
Instrument::Options userSongsBoard();
void songPageNumberLoopAndMute(Instrument& in);
Instrument::Options foreignSongBoard();
void foreignSongPlaysAsWritten(Instrument& in);

// Set lists.
Instrument::Options setListBoard();
void setListRecallAndStore(Instrument& in);
Instrument::Options setListFilesBoard();
void setListBackupAndRestore(Instrument& in);

// The parts' sounds.
void setListKeepsTheStylesKits(Instrument& in);

// The script.
Instrument::Options scriptBoard();
void scriptCallsAcrossTheAreas(Instrument& in);

// Effects.
void effectVariationSetsTheTail(Instrument& in);

// The USB stick.
Instrument::Options stickSongsBoard();
void stickSongsPlayAndExport(Instrument& in);
Instrument::Options systemBinBoard();
void systemBinInstalls(Instrument& in);
Instrument::Options updateBinBoard();
void updateBinInstalls(Instrument& in);

}  // namespace instrument
