/*
 * Keeps a decoder's tick clock: the current tick and the delta to the next events. Rewind sets
 * both, and each ExtractEvents call moves the clock by the delta announced before. Photos hold
 * only the tick, whereas streams and the saved copy hold both values.
 */
#include "Varix/Kernel/SeqBase/DecBase.h"

#include "Varix/Kernel/Utils/VarixAssert.h"

int CDecBase::GetPhotoSize(int) { return kiTickPhotoSize; }

BOOL CDecBase::WritePhoto(CPhoto& roPhoto, int) {
  roPhoto.Put(&m_tCurrTick, kiTickPhotoSize);
  return TRUE;
}

BOOL CDecBase::ReadPhoto(CPhoto& roPhoto, int) {
  roPhoto.Get(&m_tCurrTick, kiTickPhotoSize);
  return TRUE;
}

BOOL CDecBase::ReadPosition(CMStream& roStream) {
  uint32_t dwTick = 0, dwDelta = 0;
  roStream.GetUInt32(dwTick).GetUInt32(dwDelta);
  // Checked before the members are assigned, so a short stream leaves the old position intact.
  if (roStream.GetError() != 0) return FALSE;
  m_tCurrTick = dwTick;
  m_tNextDelta = dwDelta;
  return TRUE;
}

BOOL CDecBase::WritePosition(CMStream& roStream) {
  roStream.PutUInt32(m_tCurrTick).PutUInt32(m_tNextDelta);
  return roStream.GetError() == 0;
}

void CDecBase::SavePosition() {
  m_tSavedNextDelta = m_tNextDelta;
  m_tSavedCurrTick = m_tCurrTick;
}

void CDecBase::RestorePosition() {
  m_tNextDelta = m_tSavedNextDelta;
  m_tCurrTick = m_tSavedCurrTick;
}

TTICK CDecBase::Rewind() {
  m_tCurrTick = 0;
  m_eResult = resOk;
  m_tNextDelta = Prepare();
  VARIX_ASSERT(m_eResult == resOk);
  return m_tNextDelta;
}

TTICK CDecBase::ExtractEvents(CLinkedEvent*& rpoList) {
  // The previous delta is due now. From tick 0 with delta 24 the clock moves to 24; if extraction
  // then fails, the old delta is returned and the next call retries at 24 without advancing.
  if (m_eResult == resOk && m_tNextDelta != TTICK_MAX) m_tCurrTick += m_tNextDelta;
  m_eResult = resOk;
  TTICK tDelta = OnExtractEvents(rpoList);
  if (m_eResult == resOk)
    m_tNextDelta = tDelta;
  else
    tDelta = m_tNextDelta;
  return tDelta;
}
