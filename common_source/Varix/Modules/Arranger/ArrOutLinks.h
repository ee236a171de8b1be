#pragma once
// The arranger's own out-links: its signals to the translator, and the background command
// link that nothing sends on.
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/OutLinkMulti.h"

// One-value signals of the style handler (message id 0x800F).
class COutLinkArrSignalRT : public COutLinkMulti {
 public:
  static constexpr WORD MSG_ID = 0x800F;
  enum EKind : BYTE {
    sigStyleActivated = 0,
    sigElemTimeSign = 1,
    sigStarted = 2,
    sigStopped = 3,
    sigTempo = 4,
    sigTimeSign = 5,
    sigElemLamp = 6
  };
  explicit COutLinkArrSignalRT(CTask* poOwner) : COutLinkMulti(poOwner, "OutSignals", 0, MSG_ID) {}
};

// The style handler's own kinds on "MetroOut" (one value each), beside the sequence
// handler's position and metronome kinds (COutLinkMetro::EKind).
enum EArrMetroKind : BYTE {
  metroStylePaused = 2,    // value 0: the style paused or ended
  metroStyleTimeSign = 7,  // value: the metronome's packed signature, after every activation
};

class COutLinkArrCmdBG : public COutLinkMono {
 public:
  static constexpr WORD MSG_ID = 0x800A;
  explicit COutLinkArrCmdBG(CTask* poOwner) : COutLinkMono(poOwner, "ToArrCmdBG", 0, MSG_ID) {}
};
