// api::midi part functions: the hub's settings, mutes, octaves, modes and releases.
#include <cstring>

#include "Utility/ByteSpinLock.h"
#include "app/Services.h"
#include "app/hub/Ensemble.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiApi.h"
#include "app/Startup.h"
#include "tonegen/ToneGenerator.h"

namespace app {
namespace hub {
namespace {

using namespace api::midi;

// Indexed by track: the four keyboard parts first, then the eight style parts, which share
// channels 8 to 15 among them.
constexpr uint8_t kDefaultChannels[TrackIndexNum] = {0, 1, 2, 3, 9, 10, 8, 11, 12, 13, 14, 15};

int Clamp(int n, int nLow, int nHigh) { return n < nLow ? nLow : n > nHigh ? nHigh : n; }
int ClampTrack(int n) { return Clamp(n, 0, TrackIndexNum - 1); }

// Points at the settings that keyboard and style parts have in common, so the code below can treat
// both alike. The pointers lead into the hub state, which is not deleted.
struct SPart {
  CNoteList* list;
  TRelaxed<uint8_t>* channel;
  TRelaxed<uint8_t>* mute;
  TRelaxed<int8_t>* octave;
};

// An out-of-range track is clamped to the nearest one and not refused. Tracks list the lower part
// last but the keyboard array has it first, hence the shift by one for the upper parts.
SPart PartOf(int nTrack) {
  SHubState& rt = hubState();
  nTrack = ClampTrack(nTrack);
  if (nTrack <= Lower) {
    SRtPart& ro = rt.rt[nTrack == Lower ? RtLower : nTrack + 1];
    return {&ro.notes, &ro.channel, &ro.mute, &ro.octaveShift};
  }
  SStylePart& ro = rt.style[nTrack - Drum];
  return {&ro.notes, &ro.channel, &ro.mute, &ro.octaveShift};
}

void ToTgOnChannel(uint8_t byStatus, int nChannel, uint8_t byData1, uint8_t byData2) {
  if (tonegen::CToneGenerator* poTg = toneGenerator()) poTg->putMidiMessage(byStatus, nChannel, byData1, byData2, 0);
}

// Channel messages 0-15 under the lock of a generated source, 16-19 without it.
void ToTgLocked(int nSource, uint8_t byStatus, int nChannel, uint8_t byData1, uint8_t byData2) {
  if (nChannel < 16) {
    CByteSpinGuard oLock(hubState().generatedLocks[nSource]);
    ToTgOnChannel(byStatus, nChannel, byData1, byData2);
  } else {
    ToTgOnChannel(byStatus, nChannel, byData1, byData2);
  }
}

}  // namespace

// Takes the entries out under the note-list lock and sends their note-offs after it.
void releaseNotes(CNoteList& roList, int nChannel, bool bAllSoundOff, bool bRecording) {
  if (bAllSoundOff) ToTgOnChannel(0xB0, nChannel, 120, 0);
  // Sized to the list's capacity, so drain can empty a full list into it.
  SNoteEntry atEntries[CNoteList::kCapacity];
  int nCount;
  {
    CByteSpinGuard oLock(hubState().noteListLock);
    nCount = roList.drain(atEntries);
  }
  // Numbers from 16 up cannot be put in a status byte; their list is emptied, but no note-offs are
  // built for it.
  if (nChannel >= 16) return;
  // The source chosen names the lock that guards these outputs, with the recorder among them or
  // not.
  const int nSource = bRecording ? Source_MidiApiGenerated_toSeqTgMidiOut : Source_MidiApiGenerated_toTgMidiOut;
  for (int i = 0; i < nCount; ++i) {
    const uint8_t aby[3] = {uint8_t(0x80 | nChannel), uint8_t(atEntries[i].sound), 64};
    // Taken anew for each note, after the note-list lock is released, so that the two are not
    // nested the wrong way round.
    CByteSpinGuard oLock(hubState().generatedLocks[nSource]);
    toToneGenerator(aby);
    if (bRecording && isApplicationReady()) toRecorder(aby);
    toMidiOut(aby, 3);
  }
}

namespace {

void ReleasePart(int nTrack, bool bAllSoundOff, bool bRecording) {
  const SPart t = PartOf(nTrack);
  releaseNotes(*t.list, *t.channel, bAllSoundOff, bRecording);
}

// The all-sound-off goes to the tone generator, and the note-offs leave the recorder out.
void ReleaseKeyboardParts() {
  for (int nTrack = Upper1; nTrack <= Lower; ++nTrack) ReleasePart(nTrack, true, false);
}

// Every held key that feeds the engine gets a generated note-off through the keyboard routing;
// the caller holds the held-key locks.
void ReleaseHeldKeysLocked() {
  SHubState& rt = hubState();
  // Under these conditions routeKeyboardLocked would ignore the note-offs, so the walk over the
  // keys is spared.
  if (isSpecialBootMode() || hubPeers().isDemoMode() || !toneGenerator()) return;
  for (int nKey = 0; nKey < 128; ++nKey) {
    bool bFeeds;
    {
      CByteSpinGuard oLock(rt.noteListLock);
      // Zones 1 and 2 are the ones dispatchToParts passes to the engine; keys in the upper zone of
      // a split keyboard stay held.
      bFeeds = rt.held[nKey].note >= 0 && (rt.held[nKey].zone == 1 || rt.held[nKey].zone == 2);
    }
    if (!bFeeds) continue;
    // Carries the physical key, not the sounding note, because keyboardNoteOff looks up the note
    // and zone itself.
    const uint8_t aby[3] = {uint8_t(0x80 | rt.globalChannel), uint8_t(nKey), 64};
    // Uses the variant without locking, since the caller already holds the source locks and they
    // are not re-entrant.
    routeKeyboardLocked(Source_MidiApiGenerated_KeyboardNoteOff, aby, 3);
  }
}

void ClearHeldKeys() {
  SHubState& rt = hubState();
  // Entries and counts are reset under one lock because keyboardNoteOff takes one off the count
  // for each entry it finds held.
  CByteSpinGuard oLock(rt.noteListLock);
  for (SHeldKey& r : rt.held) r = SHeldKey();
  rt.upperCount = rt.lowerCount = 0;
}

// Both copies must agree: partChannel is where sendPartMessage plays a note, and the part's own
// channel is where releaseNotes ends it.
void SetKeyboardChannels(const uint8_t (&rkaby)[4]) {
  SHubState& rt = hubState();
  for (int nTrack = Upper1; nTrack <= Lower; ++nTrack) {
    rt.partChannel[nTrack] = rkaby[nTrack];
    *PartOf(nTrack).channel = rkaby[nTrack];
  }
}

// Sends a controller value to the part behind a track, limited to 0 to 127. The track's number is
// first translated through the tone generator's receive channels; a channel outside the parts'
// range is ignored.
void SendToParts(int nController, int nValue, int nTrack) {
  tonegen::CToneGenerator* poTg = toneGenerator();
  if (!poTg) return;
  const int nTable = hubState().partChannel[ClampTrack(nTrack)];
  const int nChannel = poTg->receiveChannel[nTable];
  if (nChannel < 0 || nChannel >= tonegen::kTgParts) return;
  const uint8_t byValue = uint8_t(Clamp(nValue, 0, 127));
  ToTgOnChannel(0xB0, nChannel, uint8_t(nController), byValue);
  // Channels 16 and up end at the tone generator. Lower ones also go to the recorder, if the
  // application is ready, and to MIDI out.
  if (nChannel >= 16) return;
  const uint8_t aby[3] = {uint8_t(0xB0 | nChannel), uint8_t(nController), byValue};
  CByteSpinGuard oLock(hubState().generatedLocks[Source_MidiApiGenerated_toSeqMidiOut]);
  if (isApplicationReady()) toRecorder(aby);
  toMidiOut(aby, 3);
}

void ToAllChannels(uint8_t byController) {
  // Covers the 16 MIDI channels and the internal channels 16 to 19.
  for (int c = 0; c < 20; ++c) ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, c, byController, 0);
}

uint32_t Word(const uint8_t* pkby) {
  uint32_t u;
  // The words in the parameter block need not be aligned, so they are copied and not read through
  // a cast pointer. The byte order is the machine's own.
  std::memcpy(&u, pkby, 4);
  return u;
}

constexpr int kTrackParamsSize = 37;
// Offset of the first track record in the block given to setRtTrackParam. With records of 37 bytes
// the second starts at 113 + 37 = 150.
constexpr int kPxsTrackParams = 113;

}  // namespace
}  // namespace hub
}  // namespace app

namespace api {
namespace midi {

using namespace app::hub;

// Puts the hub back to its defaults: split on at note 60, no transpose, keyboard mode, all lists
// and held keys empty. It clears the lists without sending note-offs, so notes that are sounding
// are not ended by it.
void init() {
  SHubState& rt = hubState();
  rt.globalChannel = 0;
  rt.splitSwitch = 1;
  rt.splitPoint = 60;
  rt.effectiveSplitPoint = 60;
  rt.transpose = 0;
  rt.ensembleSwitch = 0;
  rt.localControl = 1;
  rt.quarterTonePedal = 0;
  rt.fixedVelocity = 0;
  rt.songMode = 0;
  rt.lastNote = 0;
  for (int i = 0; i < TrackIndexNum; ++i) rt.partChannel[i] = kDefaultChannels[i];
  const tonegen::CToneGenerator* pkoTg = toneGenerator();
  const auto ReceiveChannel = [&](int nTrack) {
    // Without a tone generator the default number itself serves as the channel.
    return pkoTg ? uint8_t(pkoTg->receiveChannel[kDefaultChannels[nTrack]]) : kDefaultChannels[nTrack];
  };
  CByteSpinGuard oLock(rt.noteListLock);
  for (int nTrack = 0; nTrack < TrackIndexNum; ++nTrack) {
    const SPart t = PartOf(nTrack);
    *t.channel = ReceiveChannel(nTrack);
    *t.mute = 0;
    *t.octave = 0;
    t.list->clear();
  }
  for (SRtPart& ro : rt.rt) {
    // The range starts at 1 because velocity 0 means note-off.
    ro.velocityLow = 1;
    ro.velocityHigh = 127;
    ro.ensemblePart = 0;
    ro.pitchBendEnable = ro.modulationEnable = ro.damperEnable = ro.expressionEnable = 1;
  }
  for (int i = 0; i < kMidiTrackNum; ++i) {
    rt.track[i].channel = uint8_t(i);
    rt.track[i].mute = 0;
    rt.track[i].notes.clear();
  }
  for (SHeldKey& r : rt.held) r = SHeldKey();
  rt.upperCount = rt.lowerCount = 0;
  // Starting banks for program changes that arrive before a bank select: 32/0 on channel 0, 120/0
  // on channel 9 and 121/3 on the others.
  for (int c = 0; c < 20; ++c) {
    rt.bankMsb[c] = c == 0 ? 32 : c == 9 ? 120 : 121;
    rt.bankLsb[c] = c == 0 || c == 9 ? 0 : 3;
    rt.soundNumber[c] = 0;
  }
  for (auto& r : rt.velocityHalving) r = 0;
  rt.styleProgramChangeBlock.store(0, std::memory_order_relaxed);
  // Counts entries up to the first missing one; MIDI in uses the result as the limit for style
  // selections.
  int nStyles = 0;
  while (app::services().presets->stylePerformanceAt(nStyles)) ++nStyles;
  rt.stylePerformanceCount = nStyles;
}

void setEnsembleSw(int on) {
  hubState().ensembleSwitch = on != 0;
  ensembleSetSwitch(on);
}
int getEnsembleSw() { return hubState().ensembleSwitch; }
int getTrackNumber(int trackIndex) { return hubState().partChannel[ClampTrack(trackIndex)]; }

// Keeps the split as set and, apart from it, the transposed one that notes are compared with:
// split 60 with transpose 2 gives 62. The ensemble is given the transposed value.
void setSplitPoint(int note) {
  SHubState& rt = hubState();
  rt.splitPoint = uint8_t(Clamp(note, 0, 127));
  rt.effectiveSplitPoint = rt.splitPoint + rt.transpose;
  ensembleSetSplit(rt.effectiveSplitPoint);
}
int getSplitPoint() { return hubState().splitPoint; }
// Moves the effective split along with the notes and returns it. Held keys keep the note they were
// started with.
int setTranspose(int semitones) {
  SHubState& rt = hubState();
  rt.transpose = semitones;
  rt.effectiveSplitPoint = rt.splitPoint + semitones;
  return rt.effectiveSplitPoint;
}
int getTranspose() { return hubState().transpose; }
void splitSw(int on) { hubState().splitSwitch = on != 0; }
int getSplitSw() { return hubState().splitSwitch; }

void setTrackMute(int trackIndex, int on) {
  // Muting also ends what the part is sounding, and the note-offs are recorded; unmuting starts
  // nothing.
  if (on != 0) ReleasePart(trackIndex, true, true);
  *PartOf(trackIndex).mute = on != 0;
}
int getTrackMute(int trackIndex) { return *PartOf(trackIndex).mute; }

void setSmfTrackMute(int track, int on) {
  SMidiTrack& ro = hubState().track[Clamp(track, 0, kMidiTrackNum - 1)];
  // Song tracks have their own lists, apart from the parts, so they are released through
  // releaseNotes directly.
  if (on != 0) releaseNotes(ro.notes, ro.channel, true, true);
  ro.mute = on != 0;
}
int getSmfTrackMute(int track) { return hubState().track[Clamp(track, 0, kMidiTrackNum - 1)].mute; }

static void AllTracks(bool bAllSoundOff) {
  SHubState& rt = hubState();
  // Picks the same lists routeSequencer fills: the song tracks in song mode, the keyboard and
  // style parts otherwise.
  if (rt.songMode != 0) {
    for (SMidiTrack& ro : rt.track) releaseNotes(ro.notes, ro.channel, bAllSoundOff, false);
  } else {
    for (int nTrack = 0; nTrack < TrackIndexNum; ++nTrack) ReleasePart(nTrack, bAllSoundOff, false);
  }
}
void sequencerTrackAllNoteOff() { AllTracks(false); }
void sequencerTrackAllSoundOff() { AllTracks(true); }

void sequencerTrackControllerReset() {
  SHubState& rt = hubState();
  const auto Reset = [](int nChannel) {
    // Channels from 16 up are left as they are.
    if (nChannel >= 16) return;
    ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, nChannel, 64, 0);
    ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, nChannel, 66, 0);
    ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, nChannel, 1, 0);
    // Pitch bend sends its low seven bits first, so 0 and 0x40 make 0x40 * 128 = 8192, the centre
    // position.
    ToTgLocked(Source_MidiApiGenerated_toTg, 0xE0, nChannel, 0, 0x40);
  };
  if (rt.songMode != 0) {
    for (SMidiTrack& ro : rt.track) Reset(ro.channel);
  } else {
    for (int nTrack = 0; nTrack < TrackIndexNum; ++nTrack) Reset(*PartOf(nTrack).channel);
  }
}

// Reads the four keyboard part records out of a parameter block, which must reach at least to the
// end of the fourth one. A null block changes nothing. Records are in the order of the keyboard
// part array, lower part first.
void setRtTrackParam(const uint8_t* pxs) {
  if (!pxs) return;
  SHubState& rt = hubState();
  for (int i = 0; i < RtTrackNum; ++i) {
    const uint8_t* pkby = pxs + kPxsTrackParams + i * kTrackParamsSize;
    SRtPart& ro = rt.rt[i];
    const uint32_t uFlags = Word(pkby), uEnables = Word(pkby + 32);
    // Sounding notes are not released here; their note-offs still get through, as mute stops
    // note-ons alone.
    ro.mute = (uFlags >> 26) & 1;
    ro.velocityLow = int8_t(pkby[4]);
    ro.velocityHigh = int8_t(pkby[5]);
    ro.pitchBendEnable = (uEnables >> 24) & 1;
    ro.modulationEnable = (uEnables >> 25) & 1;
    ro.damperEnable = (uEnables >> 22) & 1;
    // This bit is stored the other way round: set means that the part ignores expression.
    ro.expressionEnable = !((uEnables >> 23) & 1);
  }
  rt.rt[RtUpper1].ensemblePart = pxs[12];
  rt.rt[RtUpper2].ensemblePart = pxs[14];
  rt.rt[RtUpper3].ensemblePart = pxs[16];
  // The lower part has no ensemble setting in the block and is kept out of the ensemble.
  rt.rt[RtLower].ensemblePart = 0;
}

void setStyleTrackParam(const uint8_t* trackParams) {
  if (!trackParams) return;
  for (int i = 0; i < StyleTrackNum; ++i) {
    const bool bMute = (Word(trackParams + i * kTrackParamsSize) >> 26) & 1;
    hubState().style[i].mute = bMute;
    // A style part that is muted has its notes ended at once, with the note-offs recorded.
    if (bMute) ReleasePart(Drum + i, true, true);
  }
}

// Moves the keyboard parts between their normal channels and those used beside a song. Held keys
// are released through the normal routing first, then whatever the part lists still hold, and only
// then do mode and channels change, so the note-offs reach the channels where the notes were
// started.
static void SwitchMode(bool bSong) {
  SHubState& rt = hubState();
  // Held through the whole change, so that no key event is routed with half the settings switched.
  CHeldKeyLocks oLocks;
  // Tested under the locks, so a second request for the same mode does nothing.
  if ((rt.songMode != 0) == bSong) return;
  ReleaseHeldKeysLocked();
  ReleaseKeyboardParts();
  rt.songMode = bSong;
  // Keys still down are forgotten; their later key-ups find no entry and send nothing.
  ClearHeldKeys();
  static constexpr uint8_t kSong[4] = {Upper1Smf, Upper2Smf, Upper3Smf, LowerSmf};
  static constexpr uint8_t kDefault[4] = {Upper1Default, Upper2Default, Upper3Default, LowerDefault};
  SetKeyboardChannels(bSong ? kSong : kDefault);
  tonegen::CToneGenerator* poTg = toneGenerator();
  if (bSong && poTg) {
    // The song's own parts play as their programs say, on the main bus.
    for (int j = 0; j < 16; ++j) {
      poTg->partPolyMode[j] = 255;
      poTg->partToMainBus[j] = 1;
    }
  }
  if (hubPeers().userSetting(6) == 3) hubPeers().setQuarterToneScaleOnParts();
}
void setRtTrackNumToSmfMode() { SwitchMode(true); }
void setRtTrackNumToDefault() { SwitchMode(false); }

void setTrackSoundNum(int part, int soundNumber) { hubState().soundNumber[Clamp(part, 0, 19)] = soundNumber; }
int getTrackSoundNum(int part) { return hubState().soundNumber[Clamp(part, 0, 19)]; }

// Ends the held keys that feed the engine by sending their note-offs through the routing, so the
// engine hears them too.
void rtNoteListForVarixAllNoteOff() {
  CHeldKeyLocks oLocks;
  ReleaseHeldKeysLocked();
}

// Unlike the release above, this silences the parts directly and forgets the held keys without
// telling the engine.
void rtPartAllSoundOff() {
  CHeldKeyLocks oLocks;
  ReleaseKeyboardParts();
  ClearHeldKeys();
}

void sendAllNoteOff() { ToAllChannels(123); }
void sendAllSoundOff() { ToAllChannels(120); }
void sendResetAllControllers() {
  ToAllChannels(121);
  hubPeers().refreshEffectVariationDisplay();
}
void sendResetAllControllersForKeyboardSetTrack() {
  // The keyboard parts' channels come in two groups, 0 to 3 and 16 to 19, and both are reset
  // whatever the mode.
  for (int c = 0; c < 4; ++c) ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, c, 121, 0);
  for (int c = 16; c < 20; ++c) ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, c, 121, 0);
  hubPeers().refreshEffectVariationDisplay();
}
void sendResetAllControllersForStylePart() {
  for (int c = 8; c < 16; ++c) ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, c, 121, 0);
}

void setLocalControl() {
  // Set before the release, so keys struck afterwards follow the new setting. The release goes
  // straight to the outputs and does not depend on it.
  hubState().localControl = hubPeers().userSetting(15) != 0;
  rtPartAllSoundOff();
}

void setQuarterTonePedalState(int state) { hubState().quarterTonePedal = state != 0; }
int getQuarterTonePedalState() { return hubState().quarterTonePedal; }

void setVelocityCurve() {
  const int nTouch = hubPeers().userSetting(4);
  // Settings from 3 up mean a fixed velocity of the setting less 2: 3 gives 1, 102 gives 100, and
  // the result stops at 127. The key scanner is sent nothing in this case.
  if (nTouch >= 3) {
    hubState().fixedVelocity = uint8_t(Clamp(nTouch - 2, 1, 127));
    return;
  }
  const uint8_t aby[2] = {0xC0, uint8_t(nTouch == 0 ? 6 : nTouch == 1 ? 4 : 3)};
  hubPeers().keyScannerSend(aby, 2);
  // Zero turns the fixed velocity off, so the scanner's own values are used again.
  hubState().fixedVelocity = 0;
}

int getLastGlobalChNoteNo() { return hubState().lastNote; }

// Stored in semitones, so -2 octaves is kept as -24 and read back as -2. The limit of 10 octaves
// makes 120, which still fits a signed byte.
void setTrackOctave(int trackIndex, int octaves) { *PartOf(trackIndex).octave = int8_t(Clamp(octaves, -10, 10) * 12); }
int getTrackOctave(int trackIndex) { return *PartOf(trackIndex).octave / 12; }

void setTrackVolume(int trackIndex, int value) { SendToParts(7, value, trackIndex); }
void setReverbSend(int trackIndex, int value) { SendToParts(91, value, trackIndex); }
void setChorusSend(int trackIndex, int value) { SendToParts(93, value, trackIndex); }

static int StoredController(int trackIndex, int nController) {
  const tonegen::CToneGenerator* pkoTg = toneGenerator();
  if (!pkoTg) return 0;
  // Takes the same translation as SendToParts, so a value is read from the part it was sent to.
  // Without a tone generator or a valid channel the answer is 0.
  const int nChannel = pkoTg->receiveChannel[hubState().partChannel[ClampTrack(trackIndex)]];
  if (nChannel < 0 || nChannel >= tonegen::kTgParts) return 0;
  return pkoTg->controllers[nChannel][nController];
}
int getReverbSend(int trackIndex) { return StoredController(trackIndex, 91); }
int getChorusSend(int trackIndex) { return StoredController(trackIndex, 93); }

static void KeyboardPartsController(uint8_t byController, uint8_t byValue) {
  for (int nTrack = Upper1; nTrack <= Lower; ++nTrack)
    ToTgLocked(Source_MidiApiGenerated_toTg, 0xB0, *PartOf(nTrack).channel, byController, byValue);
}
void rtPartDamperReset() { KeyboardPartsController(64, 0); }
// 127 is full expression, so a part left quiet by a pedal is back at full level.
void rtPartExpressionReset() { KeyboardPartsController(11, 127); }

// While the value is non-zero, routeArranger drops the arranger's bank selects and the program
// changes that would pick sounds. Program changes on channel 5 are handled before that test and
// still work.
void setStyleProgramChangeBlock(int value) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  hubState().styleProgramChangeBlock.store(value, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace midi
}  // namespace api
