#pragma once
// The registry of serialisable classes: descriptors by class id, in registration order.
// Created by the first registration; Destroy (at the end of the kernel's shut-down) frees it,
// so a kernel created again in the same process finds no classes.
#include "Varix/Kernel/Utils/RTClassInfo.h"

class CRTClassList {
 public:
  static constexpr WORD kwInitialCapacity = 16;
  static constexpr WORD kwGrowthStep = 8;

  // FALSE when the id is registered already (the first stays) or the list is full.
  static BOOL Register(const SRTClassInfo* poInfo);
  static const SRTClassInfo* Find(WORD wClassId);
  static WORD GetCount();
  static void Destroy();

 private:
  CRTClassList();
  ~CRTClassList();
  BOOL Add(const SRTClassInfo* poInfo);
  const SRTClassInfo* Lookup(WORD wClassId) const;

  static CRTClassList* sm_poInstance;

  const SRTClassInfo** m_papoInfos;
  WORD m_wCapacity = kwInitialCapacity;
  WORD m_wGrowthStep = kwGrowthStep;
  WORD m_wCount = 0;
};
