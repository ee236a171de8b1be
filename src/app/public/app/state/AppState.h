#pragma once
// The record of the current performance set-up: style and keyboard set, the panel parts'
// sounds, volumes, mutes and octaves, effect variations and sends, tempo, transpose, split,
// ensemble, speaker EQ and the metronome's time signature and level. One instance, appState,
// lives for the whole run; set lists save and recall it, the pages show and change it.
//
// Every field has a getter, and most a store function (writes only) and a set function
// (writes, then applies through the MIDI hub, the synth or the arranger). Set-list recall and
// style changes use the store functions. Store and set functions limit their values to the
// field's range, so a damaged set list never yields a data byte of 0x80 or more. Index
// arguments outside the field's array read 0 and are not stored (indices count as unsigned).
//
// The UI, script, MIDI-in and pump threads share the record without a lock: the accessors
// read and write each field with a relaxed atomic access of its own width, and no reader
// needs two fields to agree. The record itself stays plain 80-byte data. A set function
// applies on its caller's thread (on the pump's inside updateStyleData), through the hub's
// locks and the tone generator's and effects processor's rings; the audio thread calls none.
#include <cstdint>

// Panel part indices as in api::midi::TrackIndex: Upper1 0 .. Lower 3, Drum 4, Perc 5,
// Bass 6, Acc1 7 .. Acc5 11.
struct AppState {
  char name[4];                    // "TEMP"; never read
  uint16_t styleNumber;            // index in the style performance table
  uint16_t keyboardSetNumber;      // 0 the style's own single-touch setting, n keyboard set n-1
  int16_t partSound[7];            // parts 0-6
  uint8_t styleVolume;             // 0-127, scales parts 4-11
  uint8_t songLevel;               // 0-127
  uint8_t keyboardSetVolume;       // 0-127, scales parts 0-3
  uint8_t otherPartsVolume;        // 0-127, scales parts 7-11 on top of styleVolume
  uint8_t partVolume[12];          // 0-127
  uint8_t partMuteBits;            // bit n part n (0-6); bit 7 parts 7-11 together
  int8_t upperPartsOctave;         // added to parts 0-2
  int8_t partOctave[4];            // parts 0-3
  int16_t effect1Variation;        // effect slot 2; -1 the slot's own set-up
  uint8_t effect1Send[4];          // reverb send of parts 0-3
  int16_t effect2Variation;        // effect slot 3; -1 the slot's own set-up
  uint8_t effect2Send[4];          // chorus send of parts 0-3
  int8_t styleSoundChange;         // 1 keeps the style's program changes off the parts
  uint8_t tempo;                   // 30-240
  int8_t transpose;                // semitones
  uint8_t split;                   // 0 or 1
  uint8_t splitPoint;              // 0-127
  uint8_t ensemble;                // 0 or 1
  uint8_t speakerEq;
  uint8_t metronomeTimeSignature;  // 0-10
  uint8_t metronomeLevel;          // 0-127
  uint8_t unread[11];              // the first holds 50; never read
  char endTag[4];                  // "TPED"; never read
};
static_assert(sizeof(AppState) == 80, "AppState is an 80-byte record");

// The record, to read whole where no other thread writes it (tests, a quiet start-up); it is
// written only through the functions below, and other threads read it through the getters.
extern const AppState& appState;
// The default record over appState.
void resetAppState();
const AppState* getAppState();

int getStyleNumber();
void setStyleNumber(int n);  // stores only
int getKeyboardSetNumber();
void setKeyboardSetNumber(int n);  // stores only

int getPartSoundSetting(int part);  // parts 0-6
void storePartSoundSetting(int part, int sound);
// Stores, then api::synth::setSoundToTrack(part, sound, 0).
void setPartSoundSetting(int part, int sound);

int getStyleVolume();
void storeStyleVolume(int level);
// Parts 4-6 get ((level + 1) * partVolume) >> 7, parts 7-11 that of the other-parts volume
// once more.
void setStyleVolume(int level);

int getSongLevel();
void storeSongLevel(int level);

int getKeyboardSetVolume();
void storeKeyboardSetVolume(int level);
void setKeyboardSetVolume(int level);  // parts 0-3

int getOtherPartsVolume();
void storeOtherPartsVolume(int level);
void setOtherPartsVolume(int level);  // parts 7-11

int getPartVolumeSetting(int part);  // parts 0-11
void storePartVolumeSetting(int part, int volume);
// Stores (parts 0-11), then sends (volume * (styleVolume + 1)) >> 7 to the part.
void setPartVolumeSetting(int part, int volume);

int getPartMuteSetting(int part);  // 0 or 1; part 7 the accompaniment parts
void storePartMuteSetting(int part, int on);
void setPartMuteSetting(int part, int on);  // part 7 mutes parts 7-11; above 7 ignored

int getUpperPartsOctave();
void storeUpperPartsOctave(int octaves);
void setUpperPartsOctave(int octaves);

int getPartOctaveSetting(int part);  // parts 0-3
void storePartOctaveSetting(int part, int octaves);
void setPartOctaveSetting(int part, int octaves);

int getEffect1Variation();
void storeEffect1Variation(int variation);
void setEffect1Variation(int variation);  // api::synth::setEffectVariation(2, v)
int getEffect1Send(int part);             // parts 0-3
void storeEffect1Send(int part, int send);
void setEffect1Send(int part, int send);  // api::midi::setReverbSend

int getEffect2Variation();
void storeEffect2Variation(int variation);
void setEffect2Variation(int variation);  // api::synth::setEffectVariation(3, v)
int getEffect2Send(int part);
void storeEffect2Send(int part, int send);
void setEffect2Send(int part, int send);  // api::midi::setChorusSend

int getStyleSoundChange();
void storeStyleSoundChange(int on);
// Nothing when unchanged; otherwise stores and, for 1, inhibits the arranger's program changes.
void setStyleSoundChange(int on);

int getTempoSetting();
void storeTempoSetting(int bpm);  // 30-240; the global tempo applies it

int getTransposeSetting();
void storeTransposeSetting(int semitones);
void setTransposeSetting(int semitones);  // api::midi::setTranspose

int getSplitSetting();
void storeSplitSetting(int on);
// The hub's split switch, the chord-recognition mode (2 with split off, else from the chord
// detection setting) and the arranger program switch (on with split off).
void setSplitSetting(int on);
int getSplitPointSetting();
void storeSplitPointSetting(int note);

int getEnsembleSetting();
void storeEnsembleSetting(int on);
void setEnsembleSetting(int on);  // api::midi::setEnsembleSw

int getSpeakerEqSetting();
void storeSpeakerEqSetting(int eq);
void setSpeakerEqSetting(int eq);  // selects the speaker EQ curve

int getMetronomeTimeSignatureSetting();
void storeMetronomeTimeSignatureSetting(int index);  // 0-10
int getMetronomeLevelSetting();
void storeMetronomeLevelSetting(int level);
