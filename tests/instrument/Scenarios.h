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

}  // namespace instrument
