// Selection messages to MIDI out (bank select and program change in the numbering MIDI in
// accepts) and the numbering queries.
#include "Utility/ByteSpinLock.h"
#include "app/Startup.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiApi.h"
#include "app/hub/SoundNumbering.h"
#include "tonegen/ToneGenerator.h"

namespace api {
namespace midi {
namespace {

using namespace app::hub;

// The send functions build a bank select and program change from a style, keyboard set or sound
// number, and each message leaves through here, while the numbering queries only compute the same
// bytes. The lock is held for one message at a time, so the three messages of a selection take it
// three times. The recorder gets its copy only once the application is ready; MIDI out gets the
// message regardless.
void Send(const uint8_t* pkby, int nCount) {
  CByteSpinGuard oLock(hubState().generatedLocks[Source_MidiApiGenerated_toSeqMidiOut]);
  if (isApplicationReady()) toRecorder(pkby);
  toMidiOut(pkby, nCount);
}

// Controllers 0 and 32 carry the bank and must precede the program change, since a receiver
// applies the bank when the program arrives. The channel is ORed into the status byte, so it has
// to be 0 to 15.
void SendSelection(int nChannel, int nMsb, int nLsb, int nProgram) {
  const uint8_t byStatus = uint8_t(nChannel);
  const uint8_t abyMsb[3] = {uint8_t(0xB0 | byStatus), 0, uint8_t(nMsb)};
  const uint8_t abyLsb[3] = {uint8_t(0xB0 | byStatus), 32, uint8_t(nLsb)};
  const uint8_t abyProgram[2] = {uint8_t(0xC0 | byStatus), uint8_t(nProgram)};
  Send(abyMsb, 3);
  Send(abyLsb, 3);
  Send(abyProgram, 2);
}

int PartChannel(int nTrack) {
  const tonegen::CToneGenerator* pkoTg = toneGenerator();
  if (!pkoTg) return -1;
  // An out-of-range track is clamped to the first or last one, which keeps the table lookup inside
  // its bounds.
  nTrack = nTrack < 0 ? 0 : nTrack >= TrackIndexNum ? TrackIndexNum - 1 : nTrack;
  return pkoTg->receiveChannel[hubState().partChannel[nTrack]];
}

}  // namespace

void sendStyleChangeToMidiOut(int n) {
  // Sixteen programs to a bank: n = 37 gives LSB 2, program 5.
  if (n >= 0 && n < hubState().stylePerformanceCount) SendSelection(0, 32, n / 16, n % 16);
}

// Only for music styles that exist: n / 16 + 25 stays a data byte.
void sendMusicStyleChangeToMidiOut(int n) {
  // n = 20 gives LSB 26, program 4; the last index that fits is 1647, with LSB 127.
  if (n >= 0 && n < hubPeers().musicStyleCount() && n / 16 + 25 <= 127) SendSelection(0, 32, n / 16 + 25, n % 16);
}

void sendKeyboardSetChangeToMidiOut(int n) {
  // Ten programs to a bank here: n = 47 gives LSB 4, program 7.
  if (n >= 0 && n < hubPeers().keyboardSetCount() && n / 10 <= 127) SendSelection(0, 33, n / 10, n % 10);
}

void sendKeyboardSetPXSToToMidiOut() { SendSelection(hubState().globalChannel, 33, 127, 0); }

void sendSoundChangeToMidiOut(int trackIndex, int soundNumber) {
  const tonegen::CToneGenerator* pkoTg = toneGenerator();
  const int nChannel = PartChannel(trackIndex);
  if (!pkoTg || nChannel < 0 || nChannel >= 16) return;
  SSoundSelection t;
  // A number outside every list leaves 121/0/0 in t, and that selection is then sent.
  soundSelection(pkoTg->soundData(), soundNumber, &t);
  if (t.program >= 128) return;
  SendSelection(nChannel, t.msb, t.lsb, t.program);
}

void getMidiBankAndPcFromStylePerfIndex(int n, BankProgramNumber* out) {
  // Unlike the send functions, the index queries check no range, and the casts keep only the low
  // eight bits.
  if (out) *out = {32, uint8_t(n >> 4), uint8_t(n & 15)};
}
void getMidiBankAndPcFromMusicStylePerfIndex(int n, BankProgramNumber* out) {
  if (out) *out = {32, uint8_t((n >> 4) + 25), uint8_t(n & 15)};
}
void getMidiBankAndPcFromRTPerfIndex(int n, BankProgramNumber* out) {
  if (out) *out = {33, uint8_t(n / 10), uint8_t(n % 10)};
}
void getMidiBankAndPcFromSoundNum(int soundNumber, BankProgramNumber* out) {
  if (!out) return;
  SSoundSelection t{121, 0, 0};
  if (const tonegen::CToneGenerator* pkoTg = toneGenerator()) soundSelection(pkoTg->soundData(), soundNumber, &t);
  *out = {t.msb, t.lsb, t.program};
}
void getMidiBankAndPcFromSoundPart(int trackIndex, BankProgramNumber* out) {
  if (!out) return;
  *out = {0, 0, 0};
  const tonegen::CToneGenerator* pkoTg = toneGenerator();
  const int nChannel = PartChannel(trackIndex);
  if (!pkoTg || nChannel < 0 || nChannel >= tonegen::kTgParts) return;
  // Controllers are indexed by channel but programs by part, hence this lookup; program 0 is
  // reported when no part is found.
  const int nPart = pkoTg->findPartByChannel(nChannel);
  *out = {pkoTg->controllers[nChannel][0], pkoTg->controllers[nChannel][32],
          uint8_t(nPart >= 0 ? int(pkoTg->program[nPart]) : 0)};
}

}  // namespace midi
}  // namespace api
