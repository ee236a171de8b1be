/*
 * Holds one global record of performance settings and passes changes on to the sound side. The
 * store functions only limit a value and write it; most set functions store first and then send
 * the result to the MIDI, synth or chord calls. Track volumes and octaves are combined from
 * several stored settings, so changing a shared one recomputes each track that depends on it.
 * Fields are accessed one by one with relaxed atomics: a single value is never torn, but several
 * fields read together need not belong to the same moment.
 */
#include "app/state/AppState.h"

#include <cstddef>
#include <limits>

#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/state/PerformanceCalls.h"

namespace {

// The values are matched to the members of AppState by position, so a change in the order of the
// struct must be repeated here.
const AppState kDefaultAppState = {
    {'T', 'E', 'M', 'P'},
    0,
    0,
    {0, 0, 0, 0, 0, 0, 0},
    127,
    127,
    127,
    100,
    {100, 100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0},
    0,
    0,
    {0, 0, 0, 0},
    -1,
    {127, 127, 127, 127},
    -1,
    {127, 127, 127, 127},
    0,
    120,
    0,
    1,
    60,
    0,
    0,
    5,
    100,
    {50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {'T', 'P', 'E', 'D'},
};

// The defaults from the start, so that the special boot modes, which skip the reset, read
// values in range.
AppState g_tAppState = kDefaultAppState;

}  // namespace

// A read-only view of the live record: later stores show through it.
const AppState& appState = g_tAppState;

namespace {

// Each field is read and written whole with a relaxed atomic access of its own width.
template <class T>
int Load(const T& rField) {
  return __atomic_load_n(&rField, __ATOMIC_RELAXED);
}
template <class T>
void Put(T& rField, int nValue) {
  // The cast narrows without a check, so the value must already fit the field; the overloads below
  // see to that.
  __atomic_store_n(&rField, T(nValue), __ATOMIC_RELAXED);
}
// Limited to lo..hi.
template <class T>
void Put(T& rField, int nValue, int nLo, int nHi) {
  Put(rField, nValue < nLo ? nLo : nValue > nHi ? nHi : nValue);
}
// Limited to the field's type.
template <class T>
void PutWhole(T& rField, int nValue) {
  // Saturates instead of wrapping: 300 put into an int8_t field becomes 127, not 44.
  Put(rField, nValue, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}
template <class T, size_t N>
void CopyArray(T (&rTo)[N], const T (&rkFrom)[N]) {
  // Each element is atomic by itself, so a reader during the copy can meet old and new elements
  // side by side.
  for (size_t i = 0; i < N; ++i) Put(rTo[i], rkFrom[i]);
}

// A negative index turns into a huge unsigned number, so the one comparison rejects both ends.
bool Below(int nIndex, unsigned uCount) { return unsigned(nIndex) < uCount; }
int Level(int n) { return n < 0 ? 0 : n > 127 ? 127 : n; }

AppState& S() { return g_tAppState; }

}  // namespace

// Restores the stored values only and sends nothing to the sound side. It goes field by field to
// keep each write atomic, so a field added to AppState needs its line here too.
void resetAppState() {
  AppState& r = S();
  const AppState& k = kDefaultAppState;
  CopyArray(r.name, k.name);
  Put(r.styleNumber, k.styleNumber);
  Put(r.keyboardSetNumber, k.keyboardSetNumber);
  CopyArray(r.partSound, k.partSound);
  Put(r.styleVolume, k.styleVolume);
  Put(r.songLevel, k.songLevel);
  Put(r.keyboardSetVolume, k.keyboardSetVolume);
  Put(r.otherPartsVolume, k.otherPartsVolume);
  CopyArray(r.partVolume, k.partVolume);
  Put(r.partMuteBits, k.partMuteBits);
  Put(r.upperPartsOctave, k.upperPartsOctave);
  CopyArray(r.partOctave, k.partOctave);
  Put(r.effect1Variation, k.effect1Variation);
  CopyArray(r.effect1Send, k.effect1Send);
  Put(r.effect2Variation, k.effect2Variation);
  CopyArray(r.effect2Send, k.effect2Send);
  Put(r.styleSoundChange, k.styleSoundChange);
  Put(r.tempo, k.tempo);
  Put(r.transpose, k.transpose);
  Put(r.split, k.split);
  Put(r.splitPoint, k.splitPoint);
  Put(r.ensemble, k.ensemble);
  Put(r.speakerEq, k.speakerEq);
  Put(r.metronomeTimeSignature, k.metronomeTimeSignature);
  Put(r.metronomeLevel, k.metronomeLevel);
  CopyArray(r.unread, k.unread);
  CopyArray(r.endTag, k.endTag);
}

// The pointer leads to the live record, not to a copy.
const AppState* getAppState() { return &g_tAppState; }

int getStyleNumber() { return Load(S().styleNumber); }
void setStyleNumber(int n) { PutWhole(S().styleNumber, n); }
int getKeyboardSetNumber() { return Load(S().keyboardSetNumber); }
void setKeyboardSetNumber(int n) { PutWhole(S().keyboardSetNumber, n); }

int getPartSoundSetting(int part) { return Below(part, 7) ? Load(S().partSound[part]) : 0; }
void storePartSoundSetting(int part, int sound) {
  if (Below(part, 7)) PutWhole(S().partSound[part], sound);
}
void setPartSoundSetting(int part, int sound) {
  if (!Below(part, 7)) return;
  storePartSoundSetting(part, sound);
  // Sends the value read back, so the synth gets the sound number as limited by the field's type.
  app::synthCalls().setSoundToTrack(part, getPartSoundSetting(part), 0);
}

int getStyleVolume() { return Load(S().styleVolume); }
void storeStyleVolume(int level) { Put(S().styleVolume, level, 0, 127); }
// Parts 4 to 6 are scaled by the style volume alone, parts 7 to 11 by the other-parts volume as
// well. Adding 1 makes 127 a factor of 128/128, which changes nothing, while level 0 still gives
// silence. With style 63, other parts 100 and part volume 100: (101 * 100) >> 7 = 78, then (64 *
// 78) >> 7 = 39.
void setStyleVolume(int level) {
  storeStyleVolume(level);
  const int nLevel = getStyleVolume() + 1;
  const int nOther = getOtherPartsVolume() + 1;
  for (int i = 4; i <= 6; ++i) api::midi::setTrackVolume(i, (nLevel * getPartVolumeSetting(i)) >> 7);
  for (int i = 7; i <= 11; ++i)
    api::midi::setTrackVolume(i, (nLevel * ((nOther * getPartVolumeSetting(i)) >> 7)) >> 7);
}

int getSongLevel() { return Load(S().songLevel); }
void storeSongLevel(int level) { Put(S().songLevel, level, 0, 127); }

int getKeyboardSetVolume() { return Load(S().keyboardSetVolume); }
void storeKeyboardSetVolume(int level) { Put(S().keyboardSetVolume, level, 0, 127); }
// The same scaling for parts 0 to 3, which setStyleVolume() leaves alone.
void setKeyboardSetVolume(int level) {
  storeKeyboardSetVolume(level);
  const int nLevel = getKeyboardSetVolume() + 1;
  for (int i = 0; i <= 3; ++i) api::midi::setTrackVolume(i, (nLevel * getPartVolumeSetting(i)) >> 7);
}

int getOtherPartsVolume() { return Load(S().otherPartsVolume); }
void storeOtherPartsVolume(int level) { Put(S().otherPartsVolume, level, 0, 127); }
// The product and its order of rounding match those in setStyleVolume(), so for equal settings
// both send the same volumes to tracks 7 to 11. A change to one formula belongs in the other too.
void setOtherPartsVolume(int level) {
  storeOtherPartsVolume(level);
  const int nStyle = getStyleVolume() + 1;
  const int nOther = getOtherPartsVolume() + 1;
  for (int i = 7; i <= 11; ++i)
    api::midi::setTrackVolume(i, (nStyle * ((nOther * getPartVolumeSetting(i)) >> 7)) >> 7);
}

int getPartVolumeSetting(int part) { return Below(part, 12) ? Load(S().partVolume[part]) : 0; }
void storePartVolumeSetting(int part, int volume) {
  if (Below(part, 12)) Put(S().partVolume[part], volume, 0, 127);
}
void setPartVolumeSetting(int part, int volume) {
  storePartVolumeSetting(part, volume);
  api::midi::setTrackVolume(part, (Level(volume) * (getStyleVolume() + 1)) >> 7);
}

// One byte holds a mute bit for each of the parts 0 to 7; other part numbers read as not muted.
int getPartMuteSetting(int part) { return Below(part, 8) ? (Load(S().partMuteBits) >> part) & 1 : 0; }
void storePartMuteSetting(int part, int on) {
  if (!Below(part, 8)) return;
  // The bit is changed with an atomic or/and, so threads muting different parts at once do not
  // undo each other's change.
  const uint8_t byBit = uint8_t(1u << part);
  if (on)
    __atomic_fetch_or(&S().partMuteBits, byBit, __ATOMIC_RELAXED);
  else
    __atomic_fetch_and(&S().partMuteBits, uint8_t(~byBit), __ATOMIC_RELAXED);
}
void setPartMuteSetting(int part, int on) {
  if (!Below(part, 8)) return;
  storePartMuteSetting(part, on);
  const int nOn = on != 0;
  if (part <= 6) {
    api::midi::setTrackMute(part, nOn);
    return;
  }
  // Part 7 stands for the whole group of tracks 7 to 11, which share this one bit.
  for (int i = 7; i <= 11; ++i) api::midi::setTrackMute(i, nOn);
}

int getUpperPartsOctave() { return Load(S().upperPartsOctave); }
void storeUpperPartsOctave(int octaves) { PutWhole(S().upperPartsOctave, octaves); }
void setUpperPartsOctave(int octaves) {
  storeUpperPartsOctave(octaves);
  const int nUpper = getUpperPartsOctave();
  // Parts 0 to 2 get their own octave plus the shared one: own -1 and shared +1 send 0. Part 3 is
  // left out.
  for (int i = 0; i <= 2; ++i) api::midi::setTrackOctave(i, getPartOctaveSetting(i) + nUpper);
}

int getPartOctaveSetting(int part) { return Below(part, 4) ? Load(S().partOctave[part]) : 0; }
void storePartOctaveSetting(int part, int octaves) {
  if (Below(part, 4)) PutWhole(S().partOctave[part], octaves);
}
void setPartOctaveSetting(int part, int octaves) {
  storePartOctaveSetting(part, octaves);
  // Part 3 does not follow the upper-parts octave, in step with setUpperPartsOctave().
  if (part == 3)
    api::midi::setTrackOctave(3, octaves);
  else
    api::midi::setTrackOctave(part, getUpperPartsOctave() + octaves);
}

int getEffect1Variation() { return Load(S().effect1Variation); }
void storeEffect1Variation(int variation) { PutWhole(S().effect1Variation, variation); }
void setEffect1Variation(int variation) {
  storeEffect1Variation(variation);
  app::synthCalls().setEffectVariation(2, getEffect1Variation());
}
int getEffect1Send(int part) { return Below(part, 4) ? Load(S().effect1Send[part]) : 0; }
void storeEffect1Send(int part, int send) {
  if (Below(part, 4)) Put(S().effect1Send[part], send, 0, 127);
}
void setEffect1Send(int part, int send) {
  storeEffect1Send(part, send);
  // Level() repeats the limit of the store, so for parts 0 to 3 the value sent equals the value
  // kept.
  api::midi::setReverbSend(part, Level(send));
}

int getEffect2Variation() { return Load(S().effect2Variation); }
void storeEffect2Variation(int variation) { PutWhole(S().effect2Variation, variation); }
void setEffect2Variation(int variation) {
  storeEffect2Variation(variation);
  app::synthCalls().setEffectVariation(3, getEffect2Variation());
}
int getEffect2Send(int part) { return Below(part, 4) ? Load(S().effect2Send[part]) : 0; }
void storeEffect2Send(int part, int send) {
  if (Below(part, 4)) Put(S().effect2Send[part], send, 0, 127);
}
void setEffect2Send(int part, int send) {
  storeEffect2Send(part, send);
  api::midi::setChorusSend(part, Level(send));
}

int getStyleSoundChange() { return Load(S().styleSoundChange); }
void storeStyleSoundChange(int on) { PutWhole(S().styleSoundChange, on); }
void setStyleSoundChange(int on) {
  // One exchange, so two threads setting 1 at once send the command once.
  int8_t byOld = int8_t(getStyleSoundChange());
  // Limited to the range of int8_t as PutWhole() does, since the exchange below writes the field
  // directly.
  const int8_t byNew = int8_t(on < -128 ? -128 : on > 127 ? 127 : on);
  do {
    // A failed exchange loads the current value into byOld, so each round checks again whether
    // another thread has already set the same value; then nothing is left to do.
    if (byOld == byNew) return;
  } while (!__atomic_compare_exchange_n(&S().styleSoundChange, &byOld, byNew, true, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED));
  // Only a change to 1 sends the command; a change to any other value is just stored.
  if (byNew == 1) api::chordVariation::inhibitArrangerProgram(1);
}

int getTempoSetting() { return Load(S().tempo); }
void storeTempoSetting(int bpm) { Put(S().tempo, bpm, 30, 240); }

int getTransposeSetting() { return Load(S().transpose); }
void storeTransposeSetting(int semitones) { PutWhole(S().transpose, semitones); }
void setTransposeSetting(int semitones) {
  storeTransposeSetting(semitones);
  // Read back after the store, so the transpose sent is the one limited to the field.
  api::midi::setTranspose(getTransposeSetting());
}

int getSplitSetting() { return Load(S().split); }
// Any positive value becomes 1, and a negative one becomes 0.
void storeSplitSetting(int on) { Put(S().split, on, 0, 1); }
// With the split off the chord recognition mode is 2. With it on, the mode comes from the user
// setting: 0 to 2 are taken as they are and higher ones move down by one, so 2 and 3 both give
// mode 2 and 4 gives 3. The arranger program switch gets the opposite of the split.
void setSplitSetting(int on) {
  storeSplitSetting(on);
  const int nSplit = getSplitSetting();
  api::midi::splitSw(nSplit);
  int nMode = 2;
  if (nSplit) {
    const int nDetection = app::performanceUiCalls().userSetting(10);
    nMode = nDetection <= 2 ? nDetection : nDetection - 1;
  }
  api::chordVariation::chordRecognition(nMode);
  sendArrangerProgramSwitch(nSplit ? 0 : 1);
}
int getSplitPointSetting() { return Load(S().splitPoint); }
void storeSplitPointSetting(int note) { Put(S().splitPoint, note, 0, 127); }

int getEnsembleSetting() { return Load(S().ensemble); }
void storeEnsembleSetting(int on) { PutWhole(S().ensemble, on); }
void setEnsembleSetting(int on) {
  storeEnsembleSetting(on);
  api::midi::setEnsembleSw(getEnsembleSetting());
}

int getSpeakerEqSetting() { return Load(S().speakerEq); }
void storeSpeakerEqSetting(int eq) { PutWhole(S().speakerEq, eq); }
void setSpeakerEqSetting(int eq) {
  storeSpeakerEqSetting(eq);
  // Passes on the stored value, already limited to the field's type.
  app::performanceUiCalls().applySpeakerEq(getSpeakerEqSetting());
}

int getMetronomeTimeSignatureSetting() { return Load(S().metronomeTimeSignature); }
// Keeps the index within 0 to 10, so readers can expect one of eleven values.
void storeMetronomeTimeSignatureSetting(int index) { Put(S().metronomeTimeSignature, index, 0, 10); }
int getMetronomeLevelSetting() { return Load(S().metronomeLevel); }
void storeMetronomeLevelSetting(int level) { Put(S().metronomeLevel, level, 0, 127); }
