#pragma once
// A task's limiters; registered by every task as its ILimiterNotify interface.
#include "Varix/Kernel/ModBase/LimiterNotify.h"
#include "Varix/Kernel/Utils/Vector.h"

class CTask;
class CLimiterBase;

class CLimiterMan : public ILimiterNotify {
 public:
  explicit CLimiterMan(CTask& roOwner) : m_roOwner(roOwner) {}
  void Notify(DWORD dwKey) override;
  void Add(CLimiterBase* poLimiter) { m_vLimiters.PushBack(poLimiter); }
  CTask& GetOwner() const { return m_roOwner; }

 private:
  CTask& m_roOwner;
  TVector<CLimiterBase*, 1> m_vLimiters;
};
