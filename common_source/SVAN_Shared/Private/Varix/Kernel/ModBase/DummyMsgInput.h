#pragma once
// Where unconnected and muted links send: accepts any message and does nothing.
#include "Varix/Kernel/ModBase/MessageInput.h"

class CDummyMsgInput : public CMessageInput {
 public:
  int Receive(CMessage&) override { return 0; }
};
