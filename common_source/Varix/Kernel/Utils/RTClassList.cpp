/*
 * Maps class ids to class descriptions through one shared list, created by the first Register and
 * searched linearly. The list owns its pointer array but not the descriptions, which must outlive
 * it. Before the first registration and after Destroy, Find gives null and GetCount zero.
 */
#include "Varix/Kernel/Utils/RTClassList.h"

#include <cstring>

CRTClassList* CRTClassList::sm_poInstance = nullptr;

CRTClassList::CRTClassList() : m_papoInfos(new const SRTClassInfo*[kwInitialCapacity]) {}

CRTClassList::~CRTClassList() { delete[] m_papoInfos; }

BOOL CRTClassList::Register(const SRTClassInfo* poInfo) {
  if (sm_poInstance == nullptr) sm_poInstance = new CRTClassList;
  return sm_poInstance->Add(poInfo);
}

const SRTClassInfo* CRTClassList::Find(WORD wClassId) {
  return sm_poInstance ? sm_poInstance->Lookup(wClassId) : nullptr;
}

WORD CRTClassList::GetCount() { return sm_poInstance ? sm_poInstance->m_wCount : 0; }

void CRTClassList::Destroy() {
  delete sm_poInstance;
  sm_poInstance = nullptr;
}

BOOL CRTClassList::Add(const SRTClassInfo* poInfo) {
  // The first description registered for an id stays; a second one is refused.
  if (Lookup(poInfo->m_wClassId) != nullptr) return FALSE;
  if (m_wCount == m_wCapacity) {
    const DWORD dwNewCapacity = static_cast<DWORD>(m_wCapacity) + m_wGrowthStep;
    // Keeps the capacity within a WORD: 65500 plus a step of 40 would be 65540, so the list stays
    // as it was.
    if (dwNewCapacity >= 0xFFFF) return FALSE;
    const SRTClassInfo** papoGrown = new const SRTClassInfo*[dwNewCapacity];
    std::memcpy(papoGrown, m_papoInfos, m_wCount * sizeof(*m_papoInfos));
    delete[] m_papoInfos;
    m_papoInfos = papoGrown;
    m_wCapacity = static_cast<WORD>(dwNewCapacity);
  }
  m_papoInfos[m_wCount++] = poInfo;
  return TRUE;
}

const SRTClassInfo* CRTClassList::Lookup(WORD wClassId) const {
  for (WORD w = 0; w < m_wCount; ++w) {
    if (m_papoInfos[w]->m_wClassId == wClassId) return m_papoInfos[w];
  }
  return nullptr;
}
