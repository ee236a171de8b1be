/*
 * Keeps a router's outputs in one array, the enabled ones before m_uFirstDisabled and the disabled
 * ones from there on, so that a sender can loop over the first part alone. An output has a
 * null-terminated track list ordered by priority. Outputs can change slots when one is enabled,
 * disabled or removed or when the array grows, so a pointer to one must not be kept across such
 * calls. Assignment moves the track list between slots, which leaves it a single owner.
 */
#include "Varix/Kernel/RTEvents/OutArray.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

// ---- CProgrammableOutput

CProgrammableOutput::~CProgrammableOutput() { VARIX_ASSERT(!m_ppoTracksToGoOut); }

// The source gives up its track list, which is why it is not const; otherwise two outputs would
// free the same list. The target must hold none, or that list would leak.
CProgrammableOutput& CProgrammableOutput::operator=(CProgrammableOutput& roSource) {
  if (&roSource == this) return *this;
  VARIX_ASSERT(!m_ppoTracksToGoOut);
  m_poReceiver = roSource.m_poReceiver;
  m_poOutLink = roSource.m_poOutLink;
  m_uNumTracks = roSource.m_uNumTracks;
  m_ppoTracksToGoOut = roSource.m_ppoTracksToGoOut;
  roSource.m_ppoTracksToGoOut = nullptr;
  return *this;
}

void CProgrammableOutput::Init(unsigned uNumTracks, COutLinkMono* poOutLink, CRTRouter* poReceiver) {
  VARIX_ASSERT(!m_ppoTracksToGoOut);
  // One extra slot holds the terminating null when uNumTracks tracks are linked.
  m_ppoTracksToGoOut = new CTrackBase*[uNumTracks + 1];
  m_ppoTracksToGoOut[0] = nullptr;
  m_uNumTracks = uNumTracks;
  m_poOutLink = poOutLink;
  m_poReceiver = poReceiver;
}

void CProgrammableOutput::FreeTracks() {
  delete[] m_ppoTracksToGoOut;
  m_ppoTracksToGoOut = nullptr;
}

bool CProgrammableOutput::HasTrack(const CTrackBase* pkoTrack) const {
  for (CTrackBase* const* ppo = m_ppoTracksToGoOut; *ppo; ++ppo)
    if (*ppo == pkoTrack) return true;
  return false;
}

bool CProgrammableOutput::AddTrack(CTrackBase* poTrack) {
  VARIX_ASSERT(m_ppoTracksToGoOut && poTrack);
  if (HasTrack(poTrack)) {
    CSystemApi::Print("CProgrammableOutput::AddTrack - Track %u is already linked to this output, ignored\n",
                      poTrack->GetTrackNumber());
    return false;
  }
  unsigned uCount = 0;
  while (m_ppoTracksToGoOut[uCount]) ++uCount;
  VARIX_ASSERT(uCount < m_uNumTracks);
  // The new track goes behind those of equal priority: with priorities 1, 3, 3, 5 a further 3
  // lands at index 3.
  unsigned uAt = 0;
  while (uAt < uCount && m_ppoTracksToGoOut[uAt]->GetPriority() <= poTrack->GetPriority()) ++uAt;
  // Shifts from the terminator downwards, so no entry is overwritten before it is copied.
  for (unsigned u = uCount + 1; u > uAt; --u) m_ppoTracksToGoOut[u] = m_ppoTracksToGoOut[u - 1];
  m_ppoTracksToGoOut[uAt] = poTrack;
  return true;
}

void CProgrammableOutput::RemoveTrack(CTrackBase* poTrack) {
  VARIX_ASSERT(m_ppoTracksToGoOut);
  CTrackBase** ppo = m_ppoTracksToGoOut;
  while (*ppo && *ppo != poTrack) ++ppo;
  if (!*ppo) VARIX_ASSERT(FALSE);  // not linked to this output
  for (; *ppo; ++ppo) ppo[0] = ppo[1];
}

// ---- COutputArray

COutputArray::COutputArray(unsigned uTracksPerOutput)
    : m_paoOutputs(new CProgrammableOutput[kuGrowBy]), m_kuTracksPerOutput(uTracksPerOutput) {}

COutputArray::~COutputArray() {
  for (unsigned u = 0; u < m_uNumOutputs; ++u) m_paoOutputs[u].FreeTracks();
  delete[] m_paoOutputs;
}

unsigned COutputArray::IndexOf(const CProgrammableOutput* pkoOutput) const {
  VARIX_ASSERT((pkoOutput >= m_paoOutputs) && (pkoOutput < &m_paoOutputs[m_uNumOutputs]));
  return static_cast<unsigned>(pkoOutput - m_paoOutputs);
}

void COutputArray::Grow() {
  CProgrammableOutput* paoNew = new CProgrammableOutput[m_uCapacity + kuGrowBy];
  for (unsigned u = 0; u < m_uNumOutputs; ++u) paoNew[u] = m_paoOutputs[u];
  delete[] m_paoOutputs;
  m_paoOutputs = paoNew;
  m_uCapacity += kuGrowBy;
}

CProgrammableOutput* COutputArray::Add(CRTRouter* poReceiver, COutLinkMono* poOutLink, BOOL bEnable) {
  if (m_uNumOutputs == m_uCapacity) Grow();
  CProgrammableOutput* poOutput = &m_paoOutputs[m_uNumOutputs++];
  poOutput->Init(m_kuTracksPerOutput, poOutLink, poReceiver);
  if (bEnable) Enable(poOutput);
  return poOutput;
}

bool COutputArray::IsEnabled(const CProgrammableOutput* pkoProgOut) const {
  return IndexOf(pkoProgOut) < m_uFirstDisabled;
}

// Swaps the output with the first disabled one and moves the boundary past it. With the boundary
// at 1, enabling slot 2 exchanges slots 1 and 2, sets the boundary to 2 and leaves the caller's
// pointer at slot 1.
void COutputArray::Enable(CProgrammableOutput*& rpoProgOut) {
  VARIX_ASSERT(!IsEnabled(rpoProgOut));
  CProgrammableOutput* poFirstDisabled = &m_paoOutputs[m_uFirstDisabled];
  if (rpoProgOut != poFirstDisabled) {
    CProgrammableOutput oTemp;
    oTemp = *poFirstDisabled;
    *poFirstDisabled = *rpoProgOut;
    *rpoProgOut = oTemp;
    rpoProgOut = poFirstDisabled;
  }
  ++m_uFirstDisabled;
}

void COutputArray::Disable(CProgrammableOutput*& rpoProgOut) {
  VARIX_ASSERT(IsEnabled(rpoProgOut));
  // The boundary moves first, because it then indexes the last enabled output.
  --m_uFirstDisabled;
  CProgrammableOutput* poLastEnabled = &m_paoOutputs[m_uFirstDisabled];
  if (rpoProgOut != poLastEnabled) {
    CProgrammableOutput oTemp;
    oTemp = *poLastEnabled;
    *poLastEnabled = *rpoProgOut;
    *rpoProgOut = oTemp;
    rpoProgOut = poLastEnabled;
  }
}

void COutputArray::Remove(CProgrammableOutput* poProgOut) {
  const unsigned uAt = IndexOf(poProgOut);
  const unsigned uLast = m_uNumOutputs - 1;
  poProgOut->FreeTracks();
  if (uAt >= m_uFirstDisabled) {
    m_paoOutputs[uAt] = m_paoOutputs[uLast];
  } else {
    // Two moves keep both parts free of gaps: the last enabled output fills the hole, then the
    // last output of the array fills the slot that one left.
    const unsigned uLastEnabled = m_uFirstDisabled - 1;
    m_paoOutputs[uAt] = m_paoOutputs[uLastEnabled];
    --m_uFirstDisabled;
    m_paoOutputs[uLastEnabled] = m_paoOutputs[uLast];
  }
  --m_uNumOutputs;
}

CProgrammableOutput* COutputArray::Find(const CRTRouter* pkoReceiver) const {
  for (unsigned u = 0; u < m_uNumOutputs; ++u)
    if (m_paoOutputs[u].GetReceiver() == pkoReceiver) return &m_paoOutputs[u];
  return nullptr;
}
