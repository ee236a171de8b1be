#pragma once
// Decides whether a track follows the master transpose, from its MIDI protocol, bank select
// MSB and drum state. Process-wide strategy: g_poTransposeEvaluator is the one in use.
#include "Varix/Kernel/Utils/VarixTypes.h"

class ITransposeEvaluator {
 public:
  virtual bool Evaluate(BYTE byMIDIProtocol, BYTE byBankMSB, bool bDrumMode) = 0;

 protected:
  ~ITransposeEvaluator() = default;
};

// Transposable unless transposition is disabled for the track.
class CDefTransposeEvaluator : public ITransposeEvaluator {
 public:
  static CDefTransposeEvaluator& Instance();
  bool Evaluate(BYTE, BYTE, bool bDrumMode) override { return !bDrumMode; }
};

extern ITransposeEvaluator* g_poTransposeEvaluator;
