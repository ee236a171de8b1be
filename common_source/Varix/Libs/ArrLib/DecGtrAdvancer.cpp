/*
 * Plays a guitar pattern by letting a look-ahead drain an embedded chord decoder and handing on
 * the lists it releases. Prepare has to come first, since it rewinds the look-ahead; after that
 * OnExtractEvents takes the head list, marks it if it is late, and answers with the ticks to the
 * next head. Serialisation goes through the embedded decoder, followed by the look-ahead's id
 * byte.
 */
#include "Varix/Libs/ArrLib/DecGtrAdvancer.h"

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

const SRTClassInfo CDecGtrAdvancer::sm_oClassInfo = {
    CDecGtrAdvancer::kwClassId, &TRTClassFactory<CDecGtrAdvancer>::Create, &TRTClassFactory<CDecGtrAdvancer>::Destroy};

namespace {
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CDecGtrAdvancer::sm_oClassInfo);
constexpr DWORD kdwMaxLateness = 0x01000000u;
}  // namespace

CPool& CDecGtrAdvancer::Pool() {
  static CPool s_oPool(sizeof(CDecGtrAdvancer), kiPoolCount);
  return s_oPool;
}

namespace {
// Built before main, so a running kernel's exit teardown runs before the pool is destroyed.
const bool s_bPoolBuiltBeforeMain = (CDecGtrAdvancer::Pool(), true);
}  // namespace
void* CDecGtrAdvancer::operator new(size_t uSize) {
  VARIX_ASSERT(uSize == sizeof(CDecGtrAdvancer));
  return Pool().Alloc();
}
void CDecGtrAdvancer::operator delete(void* pvObject) { Pool().Free(pvObject); }

TTICK CDecGtrAdvancer::Prepare() {
  m_oAdvancer.Rewind();
  return m_oAdvancer.TicksToHead();
}

TTICK CDecGtrAdvancer::OnExtractEvents(CLinkedEvent*& rpoList) {
  if (m_oAdvancer.IsFinished()) {
    CSystemApi::Print("CDecGtrAdvancer::OnExtractEvents - No events left\n");
    rpoList = nullptr;
    return TTICK_MAX;
  }
  DWORD dwLateness = 0;
  rpoList = m_oAdvancer.ExtractHead(dwLateness);
  ApplyLateness(rpoList, dwLateness);
  return m_oAdvancer.TicksToHead();
}

void CDecGtrAdvancer::ApplyLateness(CLinkedEvent* poList, DWORD dwLateness) {
  // With lateness 5, a note-on becomes a note with duration 5 and velocity off 0x41, a note-off
  // the same with 0x40; other codes in the list pass unchanged.
  if (dwLateness == 0) return;
  for (CLinkedEvent* poEvent = poList; poEvent != nullptr; poEvent = poEvent->Next()) {
    const BYTE byCode = poEvent->GetRawCode();
    if (byCode != EVSC_NOTEOFF && byCode != EVSC_NOTEON) continue;
    VARIX_ASSERT(dwLateness < kdwMaxLateness);
    // Key and velocity stay; the duration word takes the lateness.
    poEvent->ModifyCode(EVSC_NOTE);
    poEvent->ModifyDuration(dwLateness);
    poEvent->ModifyVelocityOff(byCode == EVSC_NOTEON ? kbyLateNoteOn : kbyLateNoteOff);
  }
}

BOOL CDecGtrAdvancer::Read(CMStream& roStream) {
  if (CDMSerial::ReadObject(&m_oDecoder, roStream) == nullptr) return FALSE;
  uint8_t byId = 0;
  roStream.GetUInt8(byId);
  if (roStream.GetError() != 0) return FALSE;
  // Set after the error check, so a stream that ends before the id byte leaves the old id; the
  // decoder has already been read by then.
  m_oAdvancer.SetDirectKeyLayout(byId);
  return TRUE;
}

BOOL CDecGtrAdvancer::Write(CMStream& roStream) {
  if (!m_oDecoder.WriteObject(roStream)) return FALSE;
  roStream.PutUInt8(m_oAdvancer.GetDirectKeyLayout());
  return roStream.GetError() == 0;
}

BOOL CDecGtrAdvancer::RefreshPosition(CMStream& roStream) {
  if (!m_oDecoder.ReadObjectInto(roStream)) return FALSE;
  // The id byte does not depend on where the stream lies, so it is stepped over.
  roStream.Skip(1);
  return roStream.GetError() == 0;
}
