/*
 * Holds the hub's shared state and the last step of each route: the message check, the two
 * held-key locks and the functions that hand a message to the tone generator, recorder, engine or
 * MIDI out. Routers check a message with acceptMessage first, because the senders read data bytes
 * by status without a length. sendPartMessage combines the outputs for a keyboard part.
 */
#include "app/hub/MidiHub.h"

#include "Drivers/MIDIDriver/MidiCallLayer.h"
#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "app/Startup.h"
#include "app/midi/RawMidi.h"
#include "tonegen/ToneGenerator.h"

namespace app {
namespace hub {

// The state is created on first use and not deleted, so threads still running at exit can use it.
SHubState& hubState() {
  static SHubState* s_pt = new SHubState();
  return *s_pt;
}

tonegen::CToneGenerator* toneGenerator() { return tonegen::g_pToneGenerator.load(std::memory_order_acquire); }

// Locks the keyboard source first and the generated note-off source second. Keeping this order
// everywhere prevents two threads from waiting for each other.
CHeldKeyLocks::CHeldKeyLocks() {
  hubState().keyboardLocks[api::midi::Source_Keyboard].lock();
  hubState().keyboardLocks[api::midi::Source_MidiApiGenerated_KeyboardNoteOff].lock();
}
CHeldKeyLocks::~CHeldKeyLocks() {
  hubState().keyboardLocks[api::midi::Source_MidiApiGenerated_KeyboardNoteOff].unlock();
  hubState().keyboardLocks[api::midi::Source_Keyboard].unlock();
}

int messageLength(uint8_t byStatus) {
  switch (byStatus & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: return 3;
    case 0xC0: case 0xD0: return 2;
    // System messages have no fixed length here, so callers must supply it.
    default: return 0;
  }
}

// Requires a status byte first, so running status is refused, and data bytes below 0x80: 90 3C 40
// passes, 90 3C alone does not. Extra bytes are tolerated and refusals are counted.
bool acceptMessage(int nSource, const uint8_t* pkbyMessage, int nLength, bool bAllowSystem) {
  SHubState& rt = hubState();
  if (nSource < 0 || nSource >= api::midi::kSourceCount || !pkbyMessage || nLength < 1 || pkbyMessage[0] < 0x80) {
    rt.refusedMessages.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (pkbyMessage[0] >= 0xF0) {
    if (bAllowSystem) return true;
    rt.refusedMessages.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const int nNeeded = messageLength(pkbyMessage[0]);
  bool bGood = nLength >= nNeeded;
  for (int i = 1; bGood && i < nNeeded; ++i) bGood = pkbyMessage[i] < 0x80;
  if (!bGood) rt.refusedMessages.fetch_add(1, std::memory_order_relaxed);
  return bGood;
}

void toToneGenerator(const uint8_t* pkbyMessage) {
  if (tonegen::CToneGenerator* poTg = toneGenerator()) {
    const int n = messageLength(pkbyMessage[0]);
    poTg->putMidiMessage(pkbyMessage[0] & 0xF0, pkbyMessage[0] & 0x0F, pkbyMessage[1], n == 3 ? pkbyMessage[2] : 0,
                         0);
  }
}

// The part channels 16-19 reach only the tone generator.
static void toToneGeneratorOnChannel(const uint8_t* pkbyMessage, int nChannel) {
  if (tonegen::CToneGenerator* poTg = toneGenerator()) {
    const int n = messageLength(pkbyMessage[0]);
    poTg->putMidiMessage(pkbyMessage[0] & 0xF0, nChannel, pkbyMessage[1], n == 3 ? pkbyMessage[2] : 0, 0);
  }
}

void toMidiOut(const uint8_t* pkbyMessage, int nLength) { writeMidiOutput(pkbyMessage, nLength); }

void toRecorder(const uint8_t* pkbyMessage) {
  // Two-byte messages get a zero third byte, so nothing is read past their end.
  const uint8_t aby[3] = {pkbyMessage[0], pkbyMessage[1], messageLength(pkbyMessage[0]) == 3 ? pkbyMessage[2] : uint8_t(0)};
  seqMidiInDataCallback(MIM_DATA, aby);
}

void toEngine(const uint8_t* pkbyMessage) {
  const uint8_t aby[3] = {pkbyMessage[0], pkbyMessage[1], messageLength(pkbyMessage[0]) == 3 ? pkbyMessage[2] : uint8_t(0)};
  midiInDataCallback(MIM_DATA, aby);
}

// With local control off the part is silent in the instrument, except in song mode, yet still goes
// to MIDI out.
void sendPartMessage(const uint8_t* pkbyMessage, int nChannel) {
  SHubState& rt = hubState();
  const bool bLocal = rt.localControl != 0;
  if (bLocal || rt.songMode != 0) toToneGeneratorOnChannel(pkbyMessage, nChannel);
  // Channels from 16 up do not fit the status byte's four channel bits.
  if (isApplicationReady() && nChannel < 16) {
    const int n = messageLength(pkbyMessage[0]);
    const uint8_t aby[3] = {uint8_t((pkbyMessage[0] & 0xF0) | nChannel), pkbyMessage[1], n == 3 ? pkbyMessage[2] : uint8_t(0)};
    if (bLocal) toRecorder(aby);
    toMidiOut(aby, n);
  }
}

}  // namespace hub
}  // namespace app
