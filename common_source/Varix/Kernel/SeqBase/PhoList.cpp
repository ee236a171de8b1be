/*
 * Captures the state of registered objects in one byte buffer and plays it back. TakePhoto adds up
 * the sizes, then lets each object write in list order; RestorePhoto reads in the same order. The
 * buffer has no tags, so a photo fits only the list and mode it was taken with. CPhotosList
 * therefore drops its kept photos whenever an object is added or removed.
 */
#include "Varix/Kernel/SeqBase/PhoList.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CPhoto::~CPhoto() { delete[] m_pbyData; }

void CPhoto::CreateData(int iSize) {
  if (iSize <= 0) {
    CSystemApi::Print("CPhoto::CreateData - Photo size not greater than 0\n");
    return;
  }
  m_pbyData = new BYTE[iSize]();
  m_iSize = iSize;
}

// Room is counted from the cursor: in a 16-byte photo with 12 bytes used, at most 4 more may pass.
void CPhoto::CheckRoom(int iLength) const {
  VARIX_ASSERT(m_pbyCursor != nullptr && iLength >= 0);
  VARIX_ASSERT(iLength <= m_iSize - static_cast<int>(m_pbyCursor - m_pbyData));
}

void CPhoto::Put(const void* pvData, int iLength) {
  CheckRoom(iLength);
  std::memcpy(m_pbyCursor, pvData, static_cast<size_t>(iLength));
  m_pbyCursor += iLength;
}

void CPhoto::Get(void* pvData, int iLength) {
  CheckRoom(iLength);
  std::memcpy(pvData, m_pbyCursor, static_cast<size_t>(iLength));
  m_pbyCursor += iLength;
}

CPhotosListBase::~CPhotosListBase() {
  // Objects must be removed before the list dies; the list owns its nodes, not the objects.
  VARIX_ASSERT(m_poHeadPhotogenic == NULL);
  DestroyChain();
}

void CPhotosListBase::DestroyChain() {
  while (m_poPhotoChain != nullptr) {
    CPhoto* poNext = m_poPhotoChain->GetNext();
    delete m_poPhotoChain;
    m_poPhotoChain = poNext;
  }
}

BOOL CPhotosListBase::AddPhotogenic(CPhotogenic* poObject) {
  m_poHeadPhotogenic = new SNode{poObject, m_poHeadPhotogenic};
  return TRUE;
}

BOOL CPhotosListBase::RemovePhotogenic(CPhotogenic* poObject) {
  if (poObject == nullptr) return FALSE;
  // Walking the links rather than the nodes lets the head be unlinked like any other entry. One
  // call removes one entry, even if the object was added twice.
  for (SNode** ppoLink = &m_poHeadPhotogenic; *ppoLink != nullptr; ppoLink = &(*ppoLink)->m_poNext) {
    if ((*ppoLink)->m_kpoObject != poObject) continue;
    SNode* poNode = *ppoLink;
    *ppoLink = poNode->m_poNext;
    delete poNode;
    return TRUE;
  }
  return FALSE;
}

// Takes ownership: DestroyChain deletes the photo later.
void CPhotosListBase::KeepPhoto(CPhoto* poPhoto) {
  VARIX_ASSERT(poPhoto != nullptr && poPhoto->GetNext() == nullptr);
  poPhoto->SetNext(m_poPhotoChain);
  m_poPhotoChain = poPhoto;
}

// The caller owns the returned photo. One object that cannot be saved now, or whose write fails,
// cancels the whole photo.
CPhoto* CPhotosListBase::TakePhoto(TTICK tTick) {
  int iSize = 0;
  for (SNode* poNode = m_poHeadPhotogenic; poNode != nullptr; poNode = poNode->m_poNext) {
    if (!poNode->m_kpoObject->IsSaveable()) return nullptr;
    iSize += poNode->m_kpoObject->GetPhotoSize(m_iMode);
  }
  if (iSize < 0) return nullptr;
  CPhoto* poPhoto = new CPhoto(tTick);
  poPhoto->CreateData(iSize);
  poPhoto->BeginTransfer();
  for (SNode* poPhotogenic = m_poHeadPhotogenic; poPhotogenic != nullptr; poPhotogenic = poPhotogenic->m_poNext) {
    VARIX_ASSERT(poPhotogenic->m_kpoObject->IsSaveable());
    if (!poPhotogenic->m_kpoObject->WritePhoto(*poPhoto, m_iMode)) {
      delete poPhoto;
      return nullptr;
    }
  }
  poPhoto->EndTransfer();
  return poPhoto;
}

BOOL CPhotosListBase::RestorePhoto(CPhoto* poPhoto) {
  if (poPhoto == nullptr || !poPhoto->HasData()) return FALSE;
  poPhoto->BeginTransfer();
  for (SNode* poNode = m_poHeadPhotogenic; poNode != nullptr; poNode = poNode->m_poNext) {
    // A failure stops here without undoing the objects already restored.
    if (!poNode->m_kpoObject->ReadPhoto(*poPhoto, m_iMode)) {
      poPhoto->EndTransfer();
      return FALSE;
    }
  }
  poPhoto->EndTransfer();
  return TRUE;
}

// Does not unlink the photo, so it must not be used on one that is still in the kept chain.
void CPhotosListBase::FreePhoto(CPhoto** ppoPhoto) {
  delete *ppoPhoto;
  *ppoPhoto = nullptr;
}

BOOL CPhotosList::AddPhotogenic(CPhotogenic* poObject) {
  CPhotosListBase::AddPhotogenic(poObject);
  DestroyChain();
  return TRUE;
}

BOOL CPhotosList::RemovePhotogenic(CPhotogenic* poObject) {
  if (!CPhotosListBase::RemovePhotogenic(poObject)) return FALSE;
  DestroyChain();
  return TRUE;
}
