/*
 * Gives the test classes their factory descriptors, registers them during static initialisation
 * and moves their bodies to and from a stream.
 */
#include "support/SerialTestClasses.h"

namespace test {

const SRTClassInfo CBlob::sm_oClassInfo = {CBlob::kwClassId, &TRTClassFactory<CBlob>::Create,
                                           &TRTClassFactory<CBlob>::Destroy};
const SRTClassInfo CPair::sm_oClassInfo = {CPair::kwClassId, &TRTClassFactory<CPair>::Create,
                                           &TRTClassFactory<CPair>::Destroy};
int CBlob::sm_iLive = 0;

namespace {
// The constant exists for the side effect of its initialiser; CPair is registered only when
// CBlob's registration succeeds.
const BOOL s_bRegistered =
    CDMSerial::RegisterClass(&CBlob::sm_oClassInfo) && CDMSerial::RegisterClass(&CPair::sm_oClassInfo);
}  // namespace

BOOL CBlob::Read(CMStream& roStream) {
  uint32_t dwLength = 0;
  if (roStream.Read(&dwLength, sizeof(dwLength)) != sizeof(dwLength)) return FALSE;
  const BYTE* pbyData = roStream.GetConstDataPointer(dwLength);
  if (pbyData == nullptr) return FALSE;
  roStream.Skip(dwLength);
  // No copy is made, so the blob is usable only while the stream's memory lives. Both members are
  // set last, so a failed read leaves them unchanged.
  m_pbyData = pbyData;
  m_dwLength = dwLength;
  return TRUE;
}

BOOL CBlob::Write(CMStream& roStream) {
  roStream.PutUInt32(m_dwLength);
  return roStream.Write(m_pbyData, m_dwLength) == m_dwLength;
}

BOOL CPair::Read(CMStream& roStream) {
  roStream.GetInt16(m_shFirst).GetUInt32(m_dwSecond);
  return roStream.GetError() == 0;
}

BOOL CPair::Write(CMStream& roStream) {
  roStream.PutInt16(m_shFirst).PutUInt32(m_dwSecond);
  return roStream.GetError() == 0;
}

}  // namespace test
