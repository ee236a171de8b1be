#pragma once
// api::midi: what the pages and the script call to change or read the hub: split and
// transpose, part channels and the song mode, mutes, octaves, volumes and sends, local
// control, touch, per-part settings of a PXS, the all-notes-off family and the selection
// messages to MIDI out. Index arguments are limited to their range rather than refused.
// They run on the caller's thread (UI, script, and the pump's inside updateStyleData) and
// share the hub's state through its atomics and byte spin locks (MidiHub.h); init alone also
// runs once on the audio thread, in its set-up.
#include <cstdint>

#include "app/hub/MidiHub.h"

namespace api {
namespace midi {

struct BankProgramNumber {
  uint8_t bankSelectMsb;
  uint8_t bankSelectLsb;
  uint8_t programChange;
};

void init();
void setEnsembleSw(int on);
int getEnsembleSw();
int getTrackNumber(int trackIndex);
void setSplitPoint(int note);
int getSplitPoint();
int setTranspose(int semitones);
int getTranspose();
void splitSw(int on);
int getSplitSw();
void setTrackMute(int trackIndex, int on);
int getTrackMute(int trackIndex);
void setSmfTrackMute(int track, int on);
int getSmfTrackMute(int track);
void sequencerTrackAllNoteOff();
void sequencerTrackAllSoundOff();
void sequencerTrackControllerReset();
// The PXS record (its STrackParams at offset 113).
void setRtTrackParam(const uint8_t* pxs);
// Eight STrackParams records of 37 bytes.
void setStyleTrackParam(const uint8_t* trackParams);
void setRtTrackNumToSmfMode();
void setRtTrackNumToDefault();
void setTrackSoundNum(int part, int soundNumber);
int getTrackSoundNum(int part);
void rtNoteListForVarixAllNoteOff();
void rtPartAllSoundOff();
void sendAllNoteOff();
void sendAllSoundOff();
void sendResetAllControllers();
void sendResetAllControllersForKeyboardSetTrack();
void sendResetAllControllersForStylePart();
void setLocalControl();
void setQuarterTonePedalState(int state);
int getQuarterTonePedalState();
void setVelocityCurve();
int getLastGlobalChNoteNo();
void setTrackOctave(int trackIndex, int octaves);
int getTrackOctave(int trackIndex);
void setTrackVolume(int trackIndex, int value);
void setReverbSend(int trackIndex, int value);
void setChorusSend(int trackIndex, int value);
int getReverbSend(int trackIndex);
int getChorusSend(int trackIndex);
void rtPartDamperReset();
void rtPartExpressionReset();
void setStyleProgramChangeBlock(int value);

// Selection messages and their numbering.
void sendStyleChangeToMidiOut(int n);
void sendMusicStyleChangeToMidiOut(int n);
void sendKeyboardSetChangeToMidiOut(int n);
void sendKeyboardSetPXSToToMidiOut();
void sendSoundChangeToMidiOut(int trackIndex, int soundNumber);
void getMidiBankAndPcFromStylePerfIndex(int n, BankProgramNumber* out);
void getMidiBankAndPcFromMusicStylePerfIndex(int n, BankProgramNumber* out);
void getMidiBankAndPcFromRTPerfIndex(int n, BankProgramNumber* out);
void getMidiBankAndPcFromSoundNum(int soundNumber, BankProgramNumber* out);
void getMidiBankAndPcFromSoundPart(int trackIndex, BankProgramNumber* out);

}  // namespace midi
}  // namespace api
