/*
 * Keeps a static table that gives each input channel an optional extra out-link to a task.
 * SetTheOut changes an entry by releasing the old link and then finding or making the new one.
 * Channels with the same target share one link, which is taken down when the last of them lets go.
 */
#include "Varix/Modules/MidiIn/FreekOutput.h"

#include <cstdio>

#include "Varix/Kernel/ModBase/ConnectionResult.h"
#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CMidiInRouterTASK::CFreekOutput::SEntry CMidiInRouterTASK::CFreekOutput::sm_aoEntries[kuChannels];

CTask* CMidiInRouterTASK::CFreekOutput::TargetOf(const COutLinkMono* pkoOut) {
  return pkoOut && pkoOut->GetLink() ? pkoOut->GetLink()->GetDestination() : nullptr;
}

int CMidiInRouterTASK::CFreekOutput::SetTheOut(unsigned uChannel, CTask* poTask) {
  if (uChannel >= kuChannels) return 0;
  COutLinkMono* poPresent = sm_aoEntries[uChannel].m_poFreekOutput;
  // Returns 0 when nothing would change. Setting task A on a free channel gives 1, setting A again
  // gives 0, and null then gives 1.
  if (poPresent ? TargetOf(poPresent) == poTask : poTask == nullptr) return 0;
  if (poPresent) Release(uChannel);
  if (poTask) sm_aoEntries[uChannel].m_poFreekOutput = LinkTo(uChannel, poTask);
  return 1;
}

// Expects a link in the entry: two empty entries would compare equal and count as shared.
bool CMidiInRouterTASK::CFreekOutput::SharedWithOtherChannel(unsigned uChannel) {
  for (unsigned u = 0; u < kuChannels; ++u)
    if (u != uChannel && sm_aoEntries[u].m_poFreekOutput == sm_aoEntries[uChannel].m_poFreekOutput) return true;
  return false;
}

void CMidiInRouterTASK::CFreekOutput::Release(unsigned uChannel) {
  COutLinkMono* poOut = sm_aoEntries[uChannel].m_poFreekOutput;
  if (!SharedWithOtherChannel(uChannel)) {
    VARIX_ASSERT(poOut->GetLinks().GetCount() == 1);
    const BOOL bRes = CSysApiInstance::Instance().Disconnect(poOut, TargetOf(poOut), 0);
    VARIX_ASSERT(bRes == 1);
    // LinkTo added the link to its target task, so it is removed through that owner.
    poOut->GetOwner()->Remove(poOut);
  }
  sm_aoEntries[uChannel].m_poFreekOutput = nullptr;
}

COutLinkMono* CMidiInRouterTASK::CFreekOutput::LinkTo(unsigned uChannel, CTask* poTask) {
  // A shared link keeps the name it got from the channel that created it.
  for (const SEntry& ro : sm_aoEntries)
    if (ro.m_poFreekOutput && TargetOf(ro.m_poFreekOutput) == poTask) return ro.m_poFreekOutput;
  char szName[24];
  // Channel 0 gives "AlternateOutp01".
  if (sm_aoEntries[uChannel].m_byNumberedName)
    std::snprintf(szName, sizeof szName, "AlternateOutp%02u", uChannel + 1);
  else
    std::snprintf(szName, sizeof szName, "AlternateOutp");
  COutLinkMono* poOut = new COutLinkMono(poTask, szName, 0, kwMsgId);
  poTask->Add(poOut);
  const int eConnectionType = CSysApiInstance::Instance().Connect(poOut, poTask, 0);
  VARIX_ASSERT(eConnectionType == CON_DIRECT);
  return poOut;
}

void CMidiInRouterTASK::CFreekOutput::SetNumberedName(unsigned uChannel, BYTE byOn) {
  if (uChannel < kuChannels) sm_aoEntries[uChannel].m_byNumberedName = byOn ? 1 : 0;
}

COutLinkMono* CMidiInRouterTASK::CFreekOutput::GetOut(unsigned uChannel) {
  return uChannel < kuChannels ? sm_aoEntries[uChannel].m_poFreekOutput : nullptr;
}

void CMidiInRouterTASK::CFreekOutput::Forget() {
  // Drops the pointers without disconnecting, since the links belong to their target tasks; the
  // naming flags stay.
  for (SEntry& ro : sm_aoEntries) ro.m_poFreekOutput = nullptr;
}
