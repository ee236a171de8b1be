#pragma once
// Masks one priority level for the lifetime of the scope (EnableLevel with 0) and unmasks it
// again on every way out, when it was unmasked before.
#include "Varix/Kernel/ModBase/SystemApi.h"

class CLevelMask {
 public:
  explicit CLevelMask(int32_t nLevel) : m_nLevel(nLevel), m_nWasUnlocked(CSystemApi::Get().EnableLevel(nLevel, 0)) {}
  ~CLevelMask() {
    if (m_nWasUnlocked) CSystemApi::Get().EnableLevel(m_nLevel, 1);
  }
  CLevelMask(const CLevelMask&) = delete;
  CLevelMask& operator=(const CLevelMask&) = delete;

 private:
  int32_t m_nLevel;
  int32_t m_nWasUnlocked;
};
