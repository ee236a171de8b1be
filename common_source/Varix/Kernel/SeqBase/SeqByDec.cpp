/*
 * A sequence that owns one decoder and loads or stores it through a stream. Read refills the
 * present decoder if there is one, otherwise it adopts a newly created object. Replacing,
 * releasing or destroying goes through DetachDecoder, which releases the decoder's resources
 * before deleting it.
 */
#include "Varix/Kernel/SeqBase/SeqByDec.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CSeqByDecoder::~CSeqByDecoder() { DetachDecoder(); }

// Takes over the object: it is deleted if it is not a decoder, so the caller must not touch it
// after a null result.
CDecBase* CSeqByDecoder::AsDecoder(CDMSerial* poObject) {
  if (poObject == nullptr) return nullptr;
  CDecBase* poDecoder = dynamic_cast<CDecBase*>(poObject);
  if (poDecoder == nullptr) {
    CSystemApi::Print("CSeqByDecoder::Read - Object of class id %u is not a decoder\n",
                      static_cast<unsigned>(poObject->GetClassInfo()->m_wClassId));
    delete poObject;  // pooled classes go back to their pool
  }
  return poDecoder;
}

BOOL CSeqByDecoder::SetDecoder(CDecBase* poDecoder) {
  // Setting the same decoder again must not delete it.
  if (poDecoder != m_poDecoder) DetachDecoder();
  m_poDecoder = poDecoder;
  return TRUE;
}

void CSeqByDecoder::DetachDecoder() {
  if (m_poDecoder == nullptr) return;
  CDecBase* poDecoder = m_poDecoder;
  // Cleared first, so a nested call during ReleaseResource finds nothing left to detach.
  m_poDecoder = nullptr;
  poDecoder->ReleaseResource();
  delete poDecoder;
}

BOOL CSeqByDecoder::ReleaseResource() {
  VARIX_ASSERT(!IsPlaying());
  DetachDecoder();
  return TRUE;
}

BOOL CSeqByDecoder::Read(CMStream& roStream) {
  CDMSerial* poObject = CDMSerial::ReadObject(m_poDecoder, roStream);
  if (poObject == nullptr) return FALSE;
  // The decoder was refilled in place, so ownership does not change.
  if (poObject == m_poDecoder) return TRUE;
  CDecBase* poDecoder = AsDecoder(poObject);
  if (poDecoder == nullptr) return FALSE;
  return SetDecoder(poDecoder);
}

BOOL CSeqByDecoder::Write(CMStream& roStream) {
  if (m_poDecoder == nullptr || m_poDecoder->GetClassInfo() == nullptr) {
    CSystemApi::Print("CSeqByDecoder::Write - No decoder, or it's not serializable\n");
    return FALSE;
  }
  return m_poDecoder->WriteObject(roStream);
}

BOOL CSeqByDecoder::RefreshPosition(CMStream& roStream) {
  if (m_poDecoder == nullptr) return FALSE;
  return m_poDecoder->ReadObjectInto(roStream);
}

BOOL CSeqByDecoder::ReadHeader(CMStream& roStream) {
  if (!CDMSerial::ReadHeader(roStream)) return FALSE;
  // The embedded object is read completely into a temporary, which moves the stream past it and
  // leaves m_poDecoder untouched.
  CDMSerial* poEmbedded = CDMSerial::ReadObject(nullptr, roStream);
  if (poEmbedded == nullptr) return FALSE;
  delete poEmbedded;
  return TRUE;
}
