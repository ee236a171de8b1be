#pragma once
// The translator's out-links: arranger commands (the chord link's message id) and
// chord-recognition configuration items.
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Modules/ChordRec/ChordOut.h"

class COutLinkArrCmdRT : public CChordOut {
 public:
  explicit COutLinkArrCmdRT(CTask* poOwner) : CChordOut(poOwner, "ToArrRTCmd") {}
};

class COutLinkChoRecCfg : public COutLinkMono {
 public:
  static constexpr WORD MSG_ID = 0x8012;
  explicit COutLinkChoRecCfg(CTask* poOwner) : COutLinkMono(poOwner, "ConfigIfc", 0, MSG_ID) {}
};
