/*
 * Carries an out-link's message to its target through m_poCurrentInput, which is the task itself,
 * the level array's post input or the dummy input. Attach picks the route by comparing levels.
 * Muting swaps the current and alternate inputs, so Deliver needs no test for it.
 */
#include "Varix/Kernel/ModBase/Link.h"

#include "Varix/Kernel/ModBase/DummyMsgInput.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
CMessageInput* DummyInput() {
  CMessageInput* po = CKernel::GetDummyMsgInput();
  VARIX_ASSERT(po);
  return po;
}

CMessageInput* LevelInput() {
  CLevelManagerArray* poLevels = CKernel::GetLevels();
  VARIX_ASSERT(poLevels);
  return poLevels->GetPostInput();
}
}  // namespace

CLink::CLink(COutLink* poOutLink)
    : m_poOutLink(poOutLink),
      m_dwUniqueId(CSystemApi::Get().GetUniqueID()),
      m_poCurrentInput(DummyInput()),
      m_poAlternateInput(m_poCurrentInput) {
  m_oMsg.m_poLink = this;
}

// A muted link has its real input parked in the alternate slot. An unattached link has the dummy
// in both and counts as not muted.
bool CLink::IsMuted() const { return m_poAlternateInput != CKernel::GetDummyMsgInput(); }

int CLink::SetMuted(int nOn) {
  const bool bMuted = IsMuted();
  // Asking for the present state must not swap, or a second mute would undo the first. The result
  // is the state before the call.
  if (nOn ? bMuted : !bMuted) return bMuted ? 1 : 0;
  CMessageInput* po = m_poCurrentInput;
  m_poCurrentInput = m_poAlternateInput;
  m_poAlternateInput = po;
  return bMuted ? 1 : 0;
}

// Going from level 5 to level 2 is immediate, from 2 to 5 buffered, and within one level direct.
// The link must not be muted here, since the current input alone is set.
int CLink::Attach(CTask* poTask, int nMode) {
  m_oMsg.m_poDst = poTask;
  const int32_t nSource = m_poOutLink->GetOwner()->GetLevel();
  const int32_t nTarget = poTask->GetLevel();
  if (nMode == kConnectForceBuffered) {
    m_oMsg.SetDelivery(kMsgBuffered);
    m_poCurrentInput = LevelInput();
    // CON_FORCED_BUFFERED is reported where the levels would have allowed a faster route. From a
    // lower to a higher level, buffering is the normal case.
    return nSource >= nTarget ? CON_FORCED_BUFFERED : CON_BUFFERED;
  }
  if (nSource == nTarget) {
    m_oMsg.SetDelivery(kMsgDirect);
    m_poCurrentInput = poTask;
    return CON_DIRECT;
  }
  m_poCurrentInput = LevelInput();
  if (nSource > nTarget) {
    m_oMsg.SetDelivery(kMsgImmediate);
    return CON_IMMEDIATE;
  }
  m_oMsg.SetDelivery(kMsgBuffered);
  return CON_BUFFERED;
}

int CLink::Deliver() {
  m_nLastResult = m_poCurrentInput->Receive(m_oMsg);
  return m_nLastResult;
}
