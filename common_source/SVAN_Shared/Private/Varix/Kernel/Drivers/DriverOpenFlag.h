#pragma once
// The open state of a port that needs no set-up: Open and Close only report the change.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CDriverOpenFlag {
 public:
  BOOL Open() {
    if (m_byOpen) return FALSE;
    m_byOpen = 1;
    return TRUE;
  }
  BOOL Close() {
    if (!m_byOpen) return FALSE;
    m_byOpen = 0;
    return TRUE;
  }
  bool IsOpen() const { return m_byOpen != 0; }

 private:
  BYTE m_byOpen = 0;
};
