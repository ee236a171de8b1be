#pragma once
// Snapshots ("photos") of groups of objects: a CPhotosList holds the objects that belong
// together and takes one CPhoto of all of them at once, so that they can be put back exactly
// as they were, e.g. to read a decoder ahead and return to where it stood. Each object writes
// its part at the photo's cursor and reads it back in the same list order.
#include "Varix/Kernel/SeqBase/TimeSign.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CPhoto;

class CPhotogenic {
 public:
  // Bytes the object writes into a photo.
  virtual int GetPhotoSize(int /*iMode*/) { return 0; }
  virtual BOOL WritePhoto(CPhoto& /*roPhoto*/, int /*iMode*/) { return TRUE; }
  virtual BOOL ReadPhoto(CPhoto& /*roPhoto*/, int /*iMode*/) { return TRUE; }
  virtual BOOL IsSaveable() = 0;

 protected:
  ~CPhotogenic() = default;
};

class CPhoto {
 public:
  explicit CPhoto(TTICK tTick) : m_tTick(tTick) {}
  virtual ~CPhoto();
  CPhoto(const CPhoto&) = delete;
  CPhoto& operator=(const CPhoto&) = delete;

  TTICK GetTick() const { return m_tTick; }
  CPhoto* GetNext() const { return m_poNext; }
  void SetNext(CPhoto* poNext) { m_poNext = poNext; }
  // Allocates the data block; a size of 0 or less leaves the photo without data, with a message.
  void CreateData(int iSize);
  bool HasData() const { return m_pbyData != nullptr; }
  int GetSize() const { return m_iSize; }

  // The transfer window: objects write or read their parts between Begin and End. Every move
  // stays inside the data block (asserted).
  void BeginTransfer() { m_pbyCursor = m_pbyData; }
  void EndTransfer() { m_pbyCursor = nullptr; }
  void Put(const void* pvData, int iLength);
  void Get(void* pvData, int iLength);

 private:
  void CheckRoom(int iLength) const;

  TTICK m_tTick;
  CPhoto* m_poNext = nullptr;
  BYTE* m_pbyData = nullptr;
  int m_iSize = 0;
  BYTE* m_pbyCursor = nullptr;
};

class CPhotosListBase {
 public:
  explicit CPhotosListBase(int iMode) : m_iMode(iMode) {}
  // The list must hold no object any more ("m_poHeadPhotogenic == NULL"); its photos go.
  virtual ~CPhotosListBase();
  CPhotosListBase(const CPhotosListBase&) = delete;
  CPhotosListBase& operator=(const CPhotosListBase&) = delete;

  // New objects go to the front of the list.
  virtual BOOL AddPhotogenic(CPhotogenic* poObject);
  // FALSE for null or an object not in the list.
  virtual BOOL RemovePhotogenic(CPhotogenic* poObject);

  // A photo of every object, owned by the caller; null when an object is not saveable, the
  // size is negative or a write fails.
  CPhoto* TakePhoto(TTICK tTick);
  // FALSE for no photo, a photo without data, or a failed read (earlier objects are restored).
  BOOL RestorePhoto(CPhoto* poPhoto);
  static void FreePhoto(CPhoto** ppoPhoto);

  // Photos the list keeps for its owner, newest first; destroyed with the list.
  void KeepPhoto(CPhoto* poPhoto);
  CPhoto* GetPhotoChain() const { return m_poPhotoChain; }

 protected:
  void DestroyChain();

 private:
  struct SNode {
    CPhotogenic* m_kpoObject;
    SNode* m_poNext;
  };

  int m_iMode;
  CPhoto* m_poPhotoChain = nullptr;
  SNode* m_poHeadPhotogenic = nullptr;
};

// A list whose kept photos stop describing the group when its membership changes: every
// change discards them.
class CPhotosList : public CPhotosListBase {
 public:
  explicit CPhotosList(int iMode) : CPhotosListBase(iMode) {}
  BOOL AddPhotogenic(CPhotogenic* poObject) override;
  BOOL RemovePhotogenic(CPhotogenic* poObject) override;
};
