// The keyboard router: keys, joystick, pedals and MIDI in.
#include "Utility/ByteSpinLock.h"
#include "app/Services.h"
#include "app/Startup.h"
#include "app/hub/Ensemble.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiHub.h"
#include "tonegen/ToneGenerator.h"

namespace app {
namespace hub {
namespace {

using namespace api::midi;

// While this switch is down, keyboardNoteOn ignores keys from the keyboard.
constexpr int kSplitSwitch = 22;
// Turns an index into the keyboard part array, which starts with the lower part, into the index
// used for partChannel.
constexpr uint8_t kPartTable[RtTrackNum] = {Lower, Upper1, Upper2, Upper3};

void postZone(int nParam) { hubPeers().postUiMessage(13 /* Message_ZoneActivity */, nParam); }

// One keyboard part takes a note (transposed key in pkbyMessage[1]).
void notePart(int nRt, const uint8_t* pkbyMessage) {
  SHubState& rt = hubState();
  SRtPart& roPart = rt.rt[nRt];
  const bool bOn = (pkbyMessage[0] & 0xF0) == 0x90;
  const uint8_t byVelocity = pkbyMessage[2];
  // This filter is for note-ons; note-offs go on to the list, so a part muted while a key is down
  // still releases its note.
  if (bOn && (roPart.mute != 0 || int(byVelocity) < roPart.velocityLow || int(byVelocity) > roPart.velocityHigh))
    return;
  int nSound;
  {
    // The lock covers the list operation alone and is released before sendPartMessage calls out.
    CByteSpinGuard oLock(rt.noteListLock);
    if (bOn && byVelocity > 0) {
      nSound = foldIntoRange(pkbyMessage[1] + roPart.octaveShift);
      if (!roPart.notes.append(pkbyMessage[1], nSound)) return;
    } else {
      // A part that did not start this key has no entry and sends nothing. That is why note-offs
      // can be offered to parts whatever their mute or range was at the time.
      nSound = roPart.notes.take(pkbyMessage[1]);
      if (nSound < 0) return;
    }
  }
  const uint8_t aby[3] = {pkbyMessage[0], uint8_t(nSound), byVelocity};
  sendPartMessage(aby, rt.partChannel[kPartTable[nRt]]);
}

}  // namespace

// Spreads a transposed note over the parts of its zone: 2 is the lower part, 0 the upper parts
// with the split on, 1 the upper parts with the split off. Callers must not hold the note-list
// lock, since notePart takes it.
void dispatchToParts(const uint8_t* pkbyMessage, int nZone) {
  SHubState& rt = hubState();
  const bool bEnsemble = rt.ensembleSwitch != 0;
  if (nZone == 2) {
    notePart(RtLower, pkbyMessage);
  } else {
    // Upper parts that belong to the ensemble are skipped while it is on, because they get their
    // notes from the ensemble's own output instead.
    for (int nRt = RtUpper1; nRt <= RtUpper3; ++nRt)
      if (!(bEnsemble && rt.rt[nRt].ensemblePart != 0)) notePart(nRt, pkbyMessage);
    if (bEnsemble) ensembleNoteEvent(pkbyMessage[0] & 0xF0, pkbyMessage[0] & 0x0F, pkbyMessage[1], pkbyMessage[2]);
  }
  // The engine hears the lower zone, or the whole keyboard when there is no split; the upper zone
  // of a split keyboard is melody alone. Messages on channels other than 0 are kept from it.
  if (nZone != 0 && isApplicationReady() && (pkbyMessage[0] & 0x0F) == 0) toEngine(pkbyMessage);
}

namespace {

void keyboardNoteOff(uint8_t* pbyMessage);

void keyboardNoteOn(int nSource, uint8_t* pbyMessage) {
  SHubState& rt = hubState();
  // Nothing is recorded for such a key, so its later key-up finds no held note and ends without
  // sound.
  if (nSource == Source_Keyboard && (rt.quarterTonePedal != 0 || hubPeers().isSwitchDown(kSplitSwitch))) return;
  // A key reported down twice first sounds off what it started, so nothing hangs.
  bool bHeld;
  {
    // The lock is dropped again before keyboardNoteOff, which takes it itself; the lock is not
    // re-entrant.
    CByteSpinGuard oLock(rt.noteListLock);
    bHeld = rt.held[pbyMessage[1]].note >= 0;
  }
  if (bHeld) {
    uint8_t abyOff[3] = {uint8_t(0x80 | (pbyMessage[0] & 0x0F)), pbyMessage[1], 64};
    keyboardNoteOff(abyOff);
  }
  // Replaced before the parts see the note, so their velocity ranges are tested against the fixed
  // value.
  if (nSource == Source_Keyboard && rt.fixedVelocity != 0) pbyMessage[2] = rt.fixedVelocity;
  const int nKey = pbyMessage[1];
  const int nNote = foldIntoRange(nKey + rt.transpose);
  int nZone;
  // The transposed note is compared with a split point that has been transposed too, so the split
  // stays at the same physical key. With split 60 and transpose 2 the limit is 62: key 59 becomes
  // 61 and plays lower, key 60 becomes 62 and plays upper.
  if (rt.splitSwitch != 0) nZone = nNote < rt.effectiveSplitPoint ? 2 : 0;
  else nZone = 1;
  bool bFromZero;
  {
    CByteSpinGuard oLock(rt.noteListLock);
    int32_t& rnCount = nZone == 2 ? rt.lowerCount : rt.upperCount;
    // The count of its zone and the held entry change under one lock, so a release cannot see one
    // without the other.
    bFromZero = ++rnCount == 1;
    // Keeps the sounding note and the zone under the physical key, because transpose or split may
    // change before the key is let go.
    rt.held[nKey] = {int8_t(nNote), nZone};
  }
  // Posted after the lock is released, when the first key of a zone goes down.
  if (bFromZero) postZone(nZone == 2 ? LowerFromZero : UpperFromZero);
  rt.lastNote = int8_t(nNote);
  pbyMessage[1] = uint8_t(nNote);
  dispatchToParts(pbyMessage, nZone);
}

// Ends what keyboardNoteOn started, using the stored note and zone and not the present settings. A
// key held as note 62 in the lower zone is released there as 62, even if transpose is now 0.
void keyboardNoteOff(uint8_t* pbyMessage) {
  SHubState& rt = hubState();
  const int nKey = pbyMessage[1];
  int nNote, nZone;
  bool bToZero = false;
  {
    CByteSpinGuard oLock(rt.noteListLock);
    SHeldKey& rtHeld = rt.held[nKey];
    nNote = rtHeld.note;
    nZone = rtHeld.zone;
    // A key-up without a held entry, such as one after the held keys were cleared, stops here and
    // leaves the counts alone.
    if (nNote < 0) return;
    rtHeld.note = -1;
    int32_t& rnCount = nZone == 2 ? rt.lowerCount : rt.upperCount;
    bToZero = rnCount == 1;
    // The count stops at 0 and cannot go negative.
    rnCount = rnCount > 0 ? rnCount - 1 : 0;
  }
  if (bToZero) postZone(nZone == 2 ? LowerToZero : UpperToZero);
  pbyMessage[1] = uint8_t(nNote);
  dispatchToParts(pbyMessage, nZone);
}

// Controllers, channel pressure and pitch bend to the keyboard parts that take them.
void keyboardControl(const uint8_t* pkbyMessage) {
  SHubState& rt = hubState();
  const uint8_t byKind = pkbyMessage[0] & 0xF0;
  const tonegen::CToneGenerator* pkoTg = toneGenerator();
  // The lower part takes controls while the split is on; without the split the loop starts at the
  // first upper part.
  for (int nRt = rt.splitSwitch != 0 ? RtLower : RtUpper1; nRt <= RtUpper3; ++nRt) {
    const SRtPart& rkoPart = rt.rt[nRt];
    const int nChannel = rt.partChannel[kPartTable[nRt]];
    bool bTake = true;
    if (byKind == 0xE0) {
      bTake = rkoPart.pitchBendEnable != 0;
    } else if (byKind == 0xB0) {
      switch (pkbyMessage[1]) {
        case 1: bTake = rkoPart.modulationEnable != 0; break;
        case 11: bTake = rkoPart.expressionEnable != 0; break;
        case 64:
          // A part that does not take the damper still gets the pedal-up when the tone generator
          // holds its damper down. Otherwise switching the damper off for a part while the pedal
          // is pressed would leave its notes sustained.
          bTake = rkoPart.damperEnable != 0 ||
                  (pkbyMessage[2] < 64 && pkoTg && nChannel < tonegen::kTgParts && pkoTg->controllers[nChannel][64] > 63);
          break;
        default: break;
      }
    }
    if (bTake) sendPartMessage(pkbyMessage, nChannel);
  }
}

// MIDI in: bank memory, the energizer, selections by program change, the rest as received.
void routeMidiIn(const uint8_t* pkbyMessage) {
  SHubState& rt = hubState();
  HubPeers& roPeers = hubPeers();
  // MIDI in is ignored away from the performance page and during the demo mode.
  if (!roPeers.isPerformancePage() || roPeers.isDemoMode()) return;
  if (isSpecialBootMode()) {
    // During the special boot mode any accepted message counts as a reply for the diagnosis and is
    // not played.
    services().diagnosis->markJigReply();
    return;
  }
  if (!toneGenerator()) return;
  const uint8_t byKind = pkbyMessage[0] & 0xF0;
  const int nChannel = pkbyMessage[0] & 0x0F;
  const bool bGlobal = nChannel == rt.globalChannel;
  bool bForward = true;
  if (byKind == 0xB0) {
    const uint8_t byController = pkbyMessage[1], byValue = pkbyMessage[2];
    // On the global channel these three controllers belong to the energizer and go no further. The
    // switch turns on above 64, so 64 is off and 65 is on.
    if (bGlobal && byController >= 110 && byController <= 112) {
      if (byController == 110) roPeers.energizerSetSw(byValue > 64);
      else if (byController == 111) roPeers.energizerSetGain(byValue);
      else roPeers.energizerSetMix(byValue);
      return;
    }
    // Remembered for the next program change on this channel, and sent on as well.
    if (byController == 0) rt.bankMsb[nChannel] = byValue;
    if (byController == 32) rt.bankLsb[nChannel] = byValue;
    toToneGenerator(pkbyMessage);
  } else if (byKind == 0xC0) {
    const int nMsb = rt.bankMsb[nChannel], nLsb = rt.bankLsb[nChannel], nProgram = pkbyMessage[1];
    if ((nMsb == 32 || nMsb == 33) && !bGlobal) {
      toToneGenerator(pkbyMessage);
      if (isApplicationReady()) toRecorder(pkbyMessage);
    }
    if (nMsb == 32) {
      int nTaken = 0;
      if (nLsb <= 18 && nProgram <= 15) {
        const int nIndex = nLsb * 16 + nProgram;
        // An index at or past the number of styles counted in init is not asked for, so nTaken
        // stays 0 and the message is not forwarded.
        if (nIndex < rt.stylePerformanceCount) nTaken = roPeers.changeStyleFromMidi(nIndex);
      } else if (nLsb >= 25 && nLsb <= 28 && nProgram <= 15) {
        // Bank 25 with program 0 is music style 0, and bank 28 with program 15 is 28 * 16 + 15 -
        // 400 = 63.
        nTaken = roPeers.selectMusicStyleFromMidi(nLsb * 16 + nProgram - 400);
      }
      bForward = nTaken != 0;
    } else if (nMsb == 33) {
      if (nLsb <= 19 && nProgram <= 9) roPeers.selectNextKeyboardSet(nLsb * 10 + nProgram);
      else if (nLsb == 127) roPeers.selectNextKeyboardSet(-1);
      else if (nLsb >= 20 && nLsb <= 126) toToneGenerator(pkbyMessage);
      else bForward = false;
    } else if ((nMsb == 120 || nMsb == 121) && nLsb <= 66) {
      // May be negative when no part listens on the channel. The loop below then does not run, so
      // soundNumber is not indexed with it.
      const int nPart = toneGenerator()->findPartByChannel(nChannel);
      roPeers.setTrackSoundNumFromProgramChange(nPart, nMsb, nLsb, nProgram);
      for (int i = 0; nPart >= 0 && i < TrackIndexNum; ++i)
        if (rt.partChannel[i] == nPart) {
          roPeers.setPartSoundUnlessMusicStyle(i, rt.soundNumber[nPart]);
          break;
        }
      toToneGenerator(pkbyMessage);
    } else {
      toToneGenerator(pkbyMessage);
    }
  } else {
    toToneGenerator(pkbyMessage);
  }
  if (bForward && isApplicationReady()) {
    // The engine follows the global channel, while the recorder takes all channels.
    if (bGlobal) toEngine(pkbyMessage);
    toRecorder(pkbyMessage);
  }
}

}  // namespace

// Does the routing without taking a source lock, so that code already holding the held-key locks
// can send note-offs through it. The caller must hold the lock of its source and pass a checked
// message.
void routeKeyboardLocked(int nSource, const uint8_t* pkbyMessage, int nLength) {
  if (nSource == Source_Midi) {
    routeMidiIn(pkbyMessage);
    return;
  }
  if (nSource != Source_Keyboard && nSource != Source_MidiApiGenerated_KeyboardNoteOff) return;
  if (isSpecialBootMode() || hubPeers().isDemoMode() || !toneGenerator()) return;
  // The handlers rewrite key and velocity in place, so they work on a copy and the caller's bytes
  // stay unchanged.
  uint8_t aby[3] = {pkbyMessage[0], nLength > 1 ? pkbyMessage[1] : uint8_t(0), nLength > 2 ? pkbyMessage[2] : uint8_t(0)};
  switch (aby[0] & 0xF0) {
    case 0x90: keyboardNoteOn(nSource, aby); break;
    case 0x80: keyboardNoteOff(aby); break;
    case 0xB0: case 0xD0: case 0xE0: keyboardControl(aby); break;
    default: break;
  }
}

}  // namespace hub
}  // namespace app

namespace api {
namespace midi {

void routeKeyboardMidiInput(int source, const uint8_t* message, int length) {
  using namespace app::hub;
  if (!acceptMessage(source, message, length, false)) return;
  if (source == Source_MidiApiGenerated_KeyboardNoteOff) {
    // A generated note-off changes the same held keys as the keyboard, so both source locks are
    // taken to keep real key events out meanwhile.
    CHeldKeyLocks oLocks;
    routeKeyboardLocked(source, message, length);
    return;
  }
  CByteSpinGuard oLock(hubState().keyboardLocks[source]);
  routeKeyboardLocked(source, message, length);
}

}  // namespace midi
}  // namespace api
