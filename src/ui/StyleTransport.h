#pragma once
// The style pages' shared transport: starting and stopping the accompaniment, recording it
// into a new user song, SYNCHRO start and stop, the arranger's element states as the lamps
// show them and the flashes that make the LEDs beat in time. UI thread (a style activation
// resets the pending element and the toggles there, from its message), apart from the state
// readers (any thread: the auto power-off tick and the front controller read them) and
// requestSongTransport, which any thread may call: the request is kept and the UI thread
// applies it before the next messages it handles. What it calls of the program beside the
// arranger commands is FrontCalls.styleTransport (ui/FrontCalls.h).
namespace m52600 {
namespace ui {

enum SongTransportState : int {
  SongTransport_Stopped = 0,
  SongTransport_Playing = 1,
  SongTransport_RecordStandby = 2,
  SongTransport_Recording = 3,
};

enum SynchroState : int {
  Synchro_Off = 0,
  Synchro_StartArmed = 1,
  Synchro_Started = 2,
  Synchro_StartStopArmed = 3,
  Synchro_StopArmed = 4,
};

// The arranger's elements as it numbers them: 0-3 variations, 4-5 intros, 6-7 fills,
// 8-9 endings, 10 break, 11 count-in, 12-14 further elements.
constexpr int kStyleElementCount = 15;

int songTransportState();
bool isSongTransportStopped();
bool isSongRecording();
bool isSongRecordArmed();
bool isSongRecordStandby();
int synchroState();
int currentMeasure();
int currentStyleElement();
int pendingStyleElement();
int lastVariation();
bool isCurrentElementVariation();
bool isPendingElementVariation();
bool isCurrentElementIntro();

// Stores the playing element: the pending one is cleared when equal, a variation becomes the
// last variation. Elements outside 0..14 are refused.
void setCurrentStyleElement(int element);
void setPendingStyleElement(int element);  // -1 none
void setLastVariation(int variation);      // 0..3
// Intro toggle back to intro 1, ending toggle back to ending 1, no pending element.
void resetStyleElementToggles();

// Lights the playing element's lamp (a variation's after VARI LEDs 5-8 go off).
void lightStyleElementLamp();
// The element LEDs 7, 8, 11, 12, 9, 10, 5 and 6 off.
void darkenStyleElementLamps();

void resetSongTransport();
void showStyleTransportMarks();

void pressStartStop();
void pressRec();
void pressSynchro();
void pressVari12();
void pressVari34();
void pressFill();
void pressIntro();
void pressEnding();
void stopStyleTransport();
void synchroStart();
void synchroStop();
void setSynchroState(int state);
void showSynchroLeds();
void clearSynchroLeds();

// The page operations of the two style pages.
void styleTransportArrangerStatus(int element, int state);
void styleTransportBarHead(int measure);
void styleTransportBeat(int beat);
void styleTransportZoneActivity(int code);

// Any thread; only states 0..3 are taken.
void requestSongTransport(int state);
// On the UI thread: carries out a kept request.
void applyRequestedSongTransport();

// Every state back to its start; the front calls stay as installed (tests).
void resetStyleTransport();

}  // namespace ui
}  // namespace m52600
