#pragma once
// One configured router connection: the sender's output tracks linked to the receiver's
// input tracks, pair by pair (sender track, receiver track).
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SRouterTrackLink {
  const char* m_pszSender;
  const char* m_pszReceiver;
  DWORD m_dwPairCount;
  const BYTE (*m_pabyPairs)[2];
  // 1: the connection's output starts enabled.
  DWORD m_dwOutputOn;
};
