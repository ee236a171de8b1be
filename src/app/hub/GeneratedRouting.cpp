// The router of generated MIDI: the arranger, the song player, the ensemble generator, the
// script and the diagnosis.
#include "Utility/ByteSpinLock.h"
#include "app/Services.h"
#include "app/Startup.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiHub.h"
#include "app/midi/SysExRouter.h"
#include "tonegen/ToneGenerator.h"

namespace app {
namespace hub {
namespace {

using namespace api::midi;

// The tone generator and MIDI out get the message at once, while the recorder is left out until
// the application is ready. nLength counts for MIDI out alone; the other two work out the length
// from the status byte.
void forward(const uint8_t* pkbyMessage, int nLength, bool bRecorder, bool bTg, bool bOut) {
  if (bTg) toToneGenerator(pkbyMessage);
  if (bRecorder && isApplicationReady()) toRecorder(pkbyMessage);
  if (bOut) toMidiOut(pkbyMessage, nLength);
}

// A note through one note list: the sounding note, or -1 when the message stops here.
int throughList(CNoteList& roList, bool bMuted, int nShift, const uint8_t* pkbyMessage) {
  // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
  const bool bOn = (pkbyMessage[0] & 0xF0) == 0x90 && pkbyMessage[2] > 0;
  CByteSpinGuard oLock(hubState().noteListLock);
  if (bOn) {
    // Muting stops new notes but not note-offs, so a note begun before the mute can still be
    // ended.
    if (bMuted) return -1;
    const int nSound = foldIntoRange(pkbyMessage[1] + nShift);
    // The list stores the incoming key with the sounding note. The matching note-off then finds
    // what was really started, even if the shift has changed since. With a shift of 12, key 60 is
    // stored with 72, and its note-off returns 72.
    return roList.append(pkbyMessage[1], nSound) ? nSound : -1;
  }
  return roList.take(pkbyMessage[1]);
}

// The tone-generator part on the channel, its sound bookkeeping and the panel part's sound.
void soundBookkeeping(int nChannel, int nProgram, bool bStore) {
  SHubState& rt = hubState();
  const int nMsb = rt.bankMsb[nChannel], nLsb = rt.bankLsb[nChannel];
  tonegen::CToneGenerator* poTg = toneGenerator();
  const int nPart = poTg ? poTg->findPartByChannel(nChannel) : -1;
  // The peer is told even when no part listens on the channel (nPart is -1); the sound number is
  // read afterwards, so a number set during the call is the one used.
  hubPeers().setTrackSoundNumFromProgramChange(nPart, nMsb, nLsb, nProgram);
  if (nPart < 0) return;
  // The first track that uses the part takes the sound, and the search ends there.
  for (int i = 0; i < TrackIndexNum; ++i)
    if (rt.partChannel[i] == nPart) {
      if (bStore) hubPeers().storePartSound(i, rt.soundNumber[nPart]);
      else hubPeers().setPartSoundUnlessMusicStyle(i, rt.soundNumber[nPart]);
      return;
    }
}

// Handles one arranger message on a private copy, since velocity and key may be rewritten before
// it goes on to all three outputs. acceptMessage has already checked that the data bytes are
// there.
void routeArranger(const uint8_t* pkbyMessage, int nLength) {
  SHubState& rt = hubState();
  const uint8_t byKind = pkbyMessage[0] & 0xF0;
  const int nChannel = pkbyMessage[0] & 0x0F;
  uint8_t aby[3] = {pkbyMessage[0], pkbyMessage[1], nLength > 2 ? pkbyMessage[2] : uint8_t(0)};
  if (byKind == 0x90 || byKind == 0x80) {
    for (int i = 0; i < StyleTrackNum; ++i) {
      SStylePart& roPart = rt.style[i];
      if (roPart.channel != nChannel) continue;
      // Controller 85 sets this flag for a style part. While it is non-zero a note-on at velocity
      // 100 leaves with 50.
      if (rt.velocityHalving[i] != 0 && byKind == 0x90) aby[2] = uint8_t(aby[2] >> 1);
      const int nSound = throughList(roPart.notes, roPart.mute != 0, roPart.octaveShift, aby);
      if (nSound < 0) return;
      aby[1] = uint8_t(nSound);
    }
    forward(aby, 3, true, true, true);
  } else if (byKind == 0xB0) {
    const uint8_t byController = aby[1];
    if (byController == 0 || byController == 32) {
      // While the block is set, bank selects are neither stored nor sent on, so the banks
      // remembered before the block stay in force for later program changes.
      if (rt.styleProgramChangeBlock.load(std::memory_order_relaxed) != 0) return;
      (byController == 0 ? rt.bankMsb : rt.bankLsb)[nChannel] = aby[2];
    } else if (byController == 81 || byController == 82 || byController == 83 || byController == 84 ||
               byController == 86 || byController == 87) {
      // These controllers end here: no output receives them.
      return;
    } else if (byController == 85) {
      // Channels below 8 carry no style part setting here and the message is dropped. From 8 up,
      // the value is kept for the first style part on the channel and the controller is still
      // forwarded.
      if (nChannel < 8) return;
      for (int i = 0; i < StyleTrackNum; ++i)
        if (rt.style[i].channel == nChannel) {
          rt.velocityHalving[i] = aby[2];
          break;
        }
    }
    forward(aby, 3, true, true, true);
  } else if (byKind == 0xC0) {
    // Program changes on channel 5 are a signal and not a sound choice: program 0 tells the user
    // interface that a style was activated, and other programs are swallowed.
    if (nChannel == 5) {
      if (aby[1] == 0) hubPeers().postUiMessage(12 /* Message_StyleActivated */, 0);
      return;
    }
    if (nChannel < 8 || rt.styleProgramChangeBlock.load(std::memory_order_relaxed) != 0) return;
    // The banks come from earlier bank selects on this channel, so those must arrive before the
    // program change. Outside these banks the message is still forwarded, but no sound number is
    // recorded.
    if ((rt.bankMsb[nChannel] == 120 || rt.bankMsb[nChannel] == 121) && rt.bankLsb[nChannel] <= 66)
      soundBookkeeping(nChannel, aby[1], true);
    forward(aby, 2, true, true, true);
  } else {
    forward(aby, messageLength(aby[0]), true, true, true);
  }
}

// Song player messages skip the recorder in forward, unlike the arranger's. Notes also pass the
// note lists, so that mutes apply and a later release knows what is sounding.
void routeSequencer(const uint8_t* pkbyMessage, int nLength) {
  SHubState& rt = hubState();
  if (pkbyMessage[0] == 0xFF) {
    // FF 51 carries the tempo in its third byte. Other FF messages are dropped, and none of them
    // reaches MIDI out.
    if (nLength >= 3 && pkbyMessage[1] == 0x51) hubPeers().setTempoFromSequencer(pkbyMessage[2]);
    return;
  }
  if (pkbyMessage[0] >= 0xF0) {
    // In the special boot mode a system message is taken as an answer for the diagnosis and not as
    // ordinary SysEx; both cases still send it to MIDI out.
    if (isSpecialBootMode()) {
      services().diagnosis->markJigReply();
      parseSysExByte(pkbyMessage, size_t(nLength));
    } else {
      api::midi::inSysEx(Source_Sequencer, pkbyMessage, size_t(nLength));
    }
    toMidiOut(pkbyMessage, nLength);
    return;
  }
  const uint8_t byKind = pkbyMessage[0] & 0xF0;
  const int nChannel = pkbyMessage[0] & 0x0F;
  const int n = messageLength(pkbyMessage[0]);
  if (byKind == 0x90 || byKind == 0x80) {
    // In song mode each channel has its own track list. Otherwise the keyboard and style parts on
    // that channel are asked in turn, and the first one that refuses stops the note. The shift is
    // 0, so the original bytes can be forwarded.
    if (rt.songMode != 0) {
      SMidiTrack& roTrack = rt.track[nChannel];
      if (throughList(roTrack.notes, roTrack.mute != 0, 0, pkbyMessage) < 0) return;
    } else {
      for (SRtPart& roPart : rt.rt)
        if (roPart.channel == nChannel && throughList(roPart.notes, roPart.mute != 0, 0, pkbyMessage) < 0) return;
      for (SStylePart& roPart : rt.style)
        if (roPart.channel == nChannel && throughList(roPart.notes, roPart.mute != 0, 0, pkbyMessage) < 0) return;
    }
  } else if (byKind == 0xB0) {
    if (pkbyMessage[1] == 0) rt.bankMsb[nChannel] = pkbyMessage[2];
    if (pkbyMessage[1] == 32) rt.bankLsb[nChannel] = pkbyMessage[2];
  } else if (byKind == 0xC0) {
    const int nMsb = rt.bankMsb[nChannel], nLsb = rt.bankLsb[nChannel], nProgram = pkbyMessage[1];
    const bool bGlobal = nChannel == rt.globalChannel;
    HubPeers& roPeers = hubPeers();
    bool bSelection = true;
    // On the global channel, bank 32 or 33 selects instead of changing a sound. Bank 32/2 with
    // program 5 gives style 2 * 16 + 5 = 37; bank 32/25 with program 0 gives music style 25 * 16 -
    // 400 = 0, and 32/28 with program 15 gives 63.
    if (bGlobal && nMsb == 32 && nLsb <= 18 && nProgram <= 15) roPeers.changeStyleFromMidi(nLsb * 16 + nProgram);
    else if (bGlobal && nMsb == 32 && nLsb >= 25 && nLsb <= 28 && nProgram <= 15)
      roPeers.selectMusicStyleFromMidi(nLsb * 16 + nProgram - 400);
    else if (bGlobal && nMsb == 33 && nLsb <= 19 && nProgram <= 9) roPeers.selectNextKeyboardSet(nLsb * 10 + nProgram);
    else if (bGlobal && nMsb == 33 && nLsb == 127) roPeers.selectNextKeyboardSet(-1);
    else bSelection = false;
    // A selection is passed to MIDI out but kept from the tone generator, where it would act as a
    // sound change.
    if (bSelection) {
      toMidiOut(pkbyMessage, 2);
      return;
    }
    if ((nMsb == 120 || nMsb == 121) && nLsb <= 66) soundBookkeeping(nChannel, nProgram, false);
  }
  forward(pkbyMessage, n, false, true, true);
}

// Plays a generated note on the upper parts that belong to the ensemble. Each part has its own
// list, shift and velocity range, so one part's refusal must not stop the others.
void routeEnsemble(const uint8_t* pkbyMessage) {
  SHubState& rt = hubState();
  const uint8_t byKind = pkbyMessage[0] & 0xF0;
  if (byKind != 0x90 && byKind != 0x80) return;
  const bool bOff = byKind == 0x80 || pkbyMessage[2] == 0;
  // Each pair holds the index into the keyboard part array and the index into partChannel for the
  // same part; the two arrays are numbered differently.
  constexpr int kParts[3][2] = {{RtUpper1, Upper1}, {RtUpper2, Upper2}, {RtUpper3, Upper3}};
  for (const auto& rk : kParts) {
    SRtPart& roPart = rt.rt[rk[0]];
    if (roPart.ensemblePart == 0) continue;
    const int nVelocity = pkbyMessage[2];
    // Mute and velocity range are tested on note-ons alone. A note-off carries an unrelated
    // velocity, and filtering it would leave the note sounding.
    if (!bOff && (roPart.mute != 0 || nVelocity < roPart.velocityLow || nVelocity > roPart.velocityHigh)) continue;
    // Mute was tested above, hence false here.
    const int nSound = throughList(roPart.notes, false, roPart.octaveShift, pkbyMessage);
    if (nSound < 0) continue;
    const uint8_t aby[3] = {pkbyMessage[0], uint8_t(nSound), pkbyMessage[2]};
    sendPartMessage(aby, rt.partChannel[rk[1]]);
  }
}

}  // namespace
}  // namespace hub
}  // namespace app

namespace api {
namespace midi {

// Checks the message first, since the source indexes the lock array and the routers read data
// bytes without testing the length. Messages of one source are then handled one at a time, while
// different sources may run side by side.
void routeGeneratedMidi(int source, const uint8_t* message, int length) {
  using namespace app::hub;
  // System messages: the song player's (SysEx, FF 51 tempo), the diagnosis's, and the
  // engine's real-time bytes, which go nowhere; the other sources send channel messages.
  const bool bSystem = source == Source_Sequencer || source == Source_ProductSpecific || source == Source_Arranger;
  if (!acceptMessage(source, message, length, bSystem)) return;
  // An FF message shorter than three bytes has no value byte, so it is dropped before the lock is
  // taken.
  if (bSystem && message[0] == 0xFF && length < 3) return;
  CByteSpinGuard oLock(hubState().generatedLocks[source]);
  switch (source) {
    // The arranger's system bytes pass acceptMessage, which keeps them out of the refused count,
    // and are dropped here.
    case Source_Arranger: if (message[0] < 0xF0) routeArranger(message, length); break;
    case Source_Sequencer: routeSequencer(message, length); break;
    case Source_Ensemble: routeEnsemble(message); break;
    case Source_MidiApiGenerated_toSeqTgMidiOut: forward(message, messageLength(message[0]), true, true, true); break;
    case Source_MidiApiGenerated_toSeqMidiOut: forward(message, messageLength(message[0]), true, false, true); break;
    case Source_MidiApiGenerated_toTgMidiOut: forward(message, messageLength(message[0]), false, true, true); break;
    case Source_MidiApiGenerated_toTg: forward(message, messageLength(message[0]), false, true, false); break;
    case Source_ProductSpecific:
      // messageLength is 0 for system messages, so these go out with the length the caller gave.
      toMidiOut(message, message[0] >= 0xF0 ? length : messageLength(message[0]));
      break;
    default: break;
  }
}

}  // namespace midi
}  // namespace api
