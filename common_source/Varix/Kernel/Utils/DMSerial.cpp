/*
 * Stores objects as an even-aligned class id followed by a body that the class reads and writes
 * itself. ReadObject uses the id to create an object through CRTClassList, or to check one it is
 * given. ReadObjectInto and ReadHeader only compare the id with the object's own class before
 * going on.
 */
#include "Varix/Kernel/Utils/DMSerial.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/RTClassList.h"

BOOL CDMSerial::Read(CMStream&) { return TRUE; }
BOOL CDMSerial::Write(CMStream&) { return TRUE; }
BOOL CDMSerial::RefreshPosition(CMStream&) { return TRUE; }
BOOL CDMSerial::SkipBody(CMStream&) { return TRUE; }

BOOL CDMSerial::RegisterClass(const SRTClassInfo* poInfo) { return CRTClassList::Register(poInfo); }

BOOL CDMSerial::SeekEvenInData(CMStream& roStream, const char* pszCaller) {
  // The fill is checked against the remaining data only when reading.
  if (roStream.GetStatus() == CMStream::stOpenRead &&
      roStream.GetAlignFill() > roStream.GetRemaining()) {
    CSystemApi::Print("%s - Data ends inside the alignment fill\n", pszCaller);
    return FALSE;
  }
  roStream.SeekEven();
  return TRUE;
}

BOOL CDMSerial::ReadClassId(CMStream& roStream, WORD& rwClassId, const char* pszCaller) {
  if (!SeekEvenInData(roStream, pszCaller)) return FALSE;
  uint16_t wClassId = 0;
  if (roStream.Read(&wClassId, sizeof(wClassId)) != sizeof(wClassId)) {
    CSystemApi::Print("%s - Data ends inside the class id\n", pszCaller);
    return FALSE;
  }
  rwClassId = wClassId;
  return TRUE;
}

// With poExisting null, the caller owns the new object. Otherwise the given object is refilled and
// returned, provided its class id matches.
CDMSerial* CDMSerial::ReadObject(CDMSerial* poExisting, CMStream& roStream) {
  static const char kszCaller[] = "CDMSerial::ReadObject";
  WORD wClassId = 0;
  if (!ReadClassId(roStream, wClassId, kszCaller)) return nullptr;

  const SRTClassInfo* poInfo = nullptr;
  CDMSerial* poObject = poExisting;
  if (poExisting != nullptr) {
    poInfo = poExisting->GetClassInfo();
    VARIX_ASSERT(poInfo != nullptr);
    if (poInfo->m_wClassId != wClassId) {
      CSystemApi::Print("%s - Class id %u where %u was expected\n", kszCaller,
                        static_cast<unsigned>(wClassId), static_cast<unsigned>(poInfo->m_wClassId));
      return nullptr;
    }
  } else {
    poInfo = CRTClassList::Find(wClassId);
    if (poInfo == nullptr) {
      CSystemApi::Print("%s - Unknown class id %u\n", kszCaller, static_cast<unsigned>(wClassId));
      return nullptr;
    }
    poObject = poInfo->m_pfnCreate();
    if (poObject == nullptr) return nullptr;
  }

  if (!poObject->Read(roStream)) {
    // Only an object created here is destroyed, through its class's own function. An existing one
    // stays with the caller, possibly partly read.
    if (poExisting == nullptr) poInfo->m_pfnDestroy(&poObject);
    return nullptr;
  }
  return poObject;
}

BOOL CDMSerial::ReadObjectInto(CMStream& roStream) {
  const SRTClassInfo* poInfo = GetClassInfo();
  VARIX_ASSERT(poInfo != nullptr);
  WORD wClassId = 0;
  if (!ReadClassId(roStream, wClassId, "CDMSerial::ReadObjectInto")) return FALSE;
  // A mismatch is reported by the result alone, but the id has already been consumed from the
  // stream.
  if (wClassId != poInfo->m_wClassId) return FALSE;
  return RefreshPosition(roStream);
}

BOOL CDMSerial::ReadHeader(CMStream& roStream) {
  const SRTClassInfo* poInfo = GetClassInfo();
  // A class without class info has no id to check, so nothing is read and the header passes.
  if (poInfo == nullptr) return TRUE;
  WORD wClassId = 0;
  if (!ReadClassId(roStream, wClassId, "CDMSerial::ReadHeader")) return FALSE;
  return wClassId == poInfo->m_wClassId;
}

BOOL CDMSerial::WriteObject(CMStream& roStream) {
  const SRTClassInfo* poInfo = GetClassInfo();
  if (poInfo == nullptr) {
    CSystemApi::Print("CDMSerial::WriteObject - Object not serializable\n");
    return FALSE;
  }
  // Aligns as ReadClassId does, so that the reader finds the id at the same place.
  roStream.SeekEven();
  roStream.PutUInt16(poInfo->m_wClassId);
  return Write(roStream);
}
