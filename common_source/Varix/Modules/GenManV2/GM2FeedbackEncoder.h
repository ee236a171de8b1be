#pragma once
// Turns the arranger's signals, the metronome position and recognised chords into the
// feedback controllers of channel 6.
#include "Varix/Kernel/Utils/VarixTypes.h"

class IGM2FeedbackSink {
 public:
  virtual ~IGM2FeedbackSink() = default;
  // One channel event of the feedback list (code, data 1, data 2; all 7-bit).
  virtual void PutEvent(BYTE byCode, BYTE byData1, BYTE byData2) = 0;
  // The feedback of one message is complete.
  virtual void Flush() = 0;
};

class CGM2FeedbackEncoder {
 public:
  // Message ids of the links the feedback comes through.
  static constexpr WORD kwMsgIdSignals = 0x800F;
  static constexpr WORD kwMsgIdMetro = 0x8011;
  static constexpr WORD kwMsgIdChord = 0x8015;

  // Kinds of "OutSignals".
  enum ESignalKind : BYTE {
    sigStyleActivated = 0,
    sigStyleStarted = 2,
    sigStyleStopped = 3,
    sigTempo = 4,
    sigTimeSignature = 5,
    sigElementState = 6
  };
  static constexpr BYTE kbyMetroPosition = 0;
  static constexpr BYTE kbyChordKind = 0;
  static constexpr WORD kwChordPayload = 6;

  // A one-value signal. Values that do not fit the controllers are refused with a
  // diagnostic. Answers the number of events sent.
  static int EncodeSignal(BYTE byKind, DWORD dwValue, IGM2FeedbackSink& rSink);
  static int EncodePosition(WORD wMeasure, WORD wBeat, IGM2FeedbackSink& rSink);
  // The chord message's payload: word, velocity, transposition.
  static int EncodeChord(const BYTE* pkbyPayload, WORD wLength, IGM2FeedbackSink& rSink);
};
