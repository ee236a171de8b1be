/*
 * Encodes each message as one or more channel events on the sink and then flushes once to mark the
 * group complete. Where a value is checked, this happens before the first event is put, so a
 * refused message sends nothing and needs no flush. The answer is the number of events put, 0 for
 * a refused or unknown message.
 */
#include "Varix/Modules/GenManV2/GM2FeedbackEncoder.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/Event.h"
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Modules/GenManV2/ArrControlCodes.h"

namespace {

// The first value too large for a 7-bit data byte.
constexpr DWORD kdw7Bit = 0x80;
constexpr BYTE kbyOffFirstBeat = 64;
constexpr BYTE kbyMeasureMask = 63;
constexpr BYTE kbyRootBase = 32;
constexpr BYTE kbyBassBase = 48;
constexpr BYTE kbyTensionBase = 64;
constexpr DWORD kdwMaxElement = 15;
// Together with element 15 this gives 15 + 16 * 7 = 127, the highest controller value.
constexpr DWORD kdwMaxLampState = 7;

void Ctrl(IGM2FeedbackSink& rSink, BYTE byCtrl, DWORD dwValue) { rSink.PutEvent(EVSC_CTRL_CHANGE, byCtrl, BYTE(dwValue)); }

int Refuse(const char* pszWhat, DWORD dwValue) {
  CSystemApi::Print("CGM2TaskSignal::Exec - %s %u does not fit a controller, not sent\n", pszWhat,
               static_cast<unsigned>(dwValue));
  return 0;
}

}  // namespace

int CGM2FeedbackEncoder::EncodeSignal(BYTE byKind, DWORD dwValue, IGM2FeedbackSink& rSink) {
  int nEvents = 0;
  switch (byKind) {
    case sigStyleActivated:
      rSink.PutEvent(EVSC_PRG_CHANGE, 0, 0);
      nEvents = 1;
      break;
    case sigStyleStarted:
    case sigStyleStopped:
      Ctrl(rSink, afcTransport, byKind == sigStyleStarted ? kbyFeedbackStarted : kbyFeedbackStopped);
      nEvents = 1;
      break;
    case sigTempo:
      // Tempo 140 goes out as 12 here and then 17 on the transport controller, which stands for
      // 128 + 12.
      Ctrl(rSink, afcTempoLow, dwValue % 128);
      Ctrl(rSink, afcTransport, dwValue < 128 ? accTempoHighFirst : accTempoHighFirst + 1);
      nEvents = 2;
      break;
    case sigTimeSignature:
      if ((dwValue & 0xFF) >= kdw7Bit) return Refuse("time signature", dwValue & 0xFF);
      Ctrl(rSink, afcTimeSignature, dwValue & 0xFF);
      nEvents = 1;
      break;
    case sigElementState: {
      // The low byte is the state and the rest the element: 0x0302 is element 3 in state 2, sent
      // as 3 + 16 * 2 = 35.
      const DWORD dwState = dwValue & 0xFF;
      const DWORD dwElement = (dwValue >> 8) & 0xFFFFFF;
      if (dwElement > kdwMaxElement || dwState > kdwMaxLampState) return Refuse("element state", dwValue);
      Ctrl(rSink, afcElementState, dwElement + 16 * dwState);
      nEvents = 1;
      break;
    }
    default:
      return 0;
  }
  rSink.Flush();
  return nEvents;
}

int CGM2FeedbackEncoder::EncodePosition(WORD wMeasure, WORD wBeat, IGM2FeedbackSink& rSink) {
  // The measure wraps at 64 to leave the next bit for the beat: measure 70 gives 6 on beat 0 and
  // 70 on later beats.
  Ctrl(rSink, afcPosition, (wBeat ? kbyOffFirstBeat : 0) + (wMeasure & kbyMeasureMask));
  rSink.Flush();
  return 1;
}

int CGM2FeedbackEncoder::EncodeChord(const BYTE* pkbyPayload, WORD wLength, IGM2FeedbackSink& rSink) {
  if (!pkbyPayload || wLength < sizeof(DWORD)) {
    CSystemApi::Print("CGM2TaskSignal::Exec - chord message of %u bytes ignored\n", unsigned(wLength));
    return 0;
  }
  DWORD dwWord = 0;
  // Copied rather than cast, as a byte pointer need not be aligned for a DWORD.
  std::memcpy(&dwWord, pkbyPayload, sizeof(dwWord));
  const CChord oChord(dwWord);
  if (oChord.IsNull()) {
    Ctrl(rSink, afcChord, kbyFeedbackNoChord);
    rSink.Flush();
    return 1;
  }
  if (!CChord::IsValidWord(dwWord)) return Refuse("chord word", dwWord);
  Ctrl(rSink, afcChord, oChord.GetType());
  // All parts share one controller and the bases tell them apart: root 5 goes out as 37, bass 5 as
  // 53.
  Ctrl(rSink, afcChord, kbyRootBase + oChord.GetRoot());
  Ctrl(rSink, afcChord, kbyBassBase + oChord.GetBass());
  Ctrl(rSink, afcChord, kbyTensionBase + oChord.GetTension());
  rSink.Flush();
  return 4;
}
