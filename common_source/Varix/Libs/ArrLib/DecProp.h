#pragma once
// The stream decoder. It points into the loaded pool block (nothing is copied) and keeps the
// first event of the next list pending, so that it can tell that list's tick and class.
// Every read is bounded by the stream length: a stream that runs off its end, or ends inside a
// pack, ends as if by an end-of-track event (which it hands out), with a message.
//
// Serialised body: N (32-bit) | pattern length (32-bit) | N stream bytes
//   (CDecPropChord: then the reference chord word).
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/Utils/Prealloc.h"

struct SPack;

class CDecProp : public CDecBase {
 public:
  static constexpr WORD kwClassId = 0;
  static const SRTClassInfo sm_oClassInfo;
  static const BYTE sm_kbyTypeKey;  // run-time type key
  static constexpr int kiPhotoMode = 1;

  CDecProp() = default;
  ~CDecProp() override;
  CDecProp(const CDecProp&) = delete;
  CDecProp& operator=(const CDecProp&) = delete;

  int GetPhotoSize(int iMode) override;
  BOOL WritePhoto(CPhoto& roPhoto, int iMode) override;
  BOOL ReadPhoto(CPhoto& roPhoto, int iMode) override;

  EEventClass GetNextEventClass() override;
  BOOL IsFinished() override { return m_poPending == nullptr && m_bIsTerminated; }
  TTICK GetLength() override { return m_dwPatternLength; }
  CDecPropChord* GetChordDecoder() override { return nullptr; }
  BOOL ReadPosition(CMStream& roStream) override;
  BOOL WritePosition(CMStream& roStream) override;
  TTICK OnExtractEvents(CLinkedEvent*& rpoList) override { return Extract(rpoList, false); }
  TTICK Prepare() override;
  void SavePosition() override;
  void RestorePosition() override;

  void* QueryType(const void* pvTypeKey) override;
  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL RefreshPosition(CMStream& roStream) override;
  BOOL SkipBody(CMStream& roStream) override;
  BOOL ReadHeader(CMStream& roStream) override;

  // Takes the other decoder's stream and position; the pending event is copied (a data buffer
  // is shared). Photos stay with their owner: the copy starts without any.
  void CopyFrom(const CDecProp& rkoOther);
  // Code-30 packs: TRUE when handled here; the default refuses them and they are skipped.
  virtual BOOL OnExtensionPack(const SPack& rtPack);
  // As OnExtractEvents, with every event offered to the accept operation of its class first;
  // a refused pending event is handed out as the null event.
  TTICK OnExtractEventsWithFilter(CLinkedEvent*& rpoList) { return Extract(rpoList, true); }
  virtual BOOL AcceptChannelEvent(const CEvent&) { return TRUE; }
  virtual BOOL AcceptMetaEvent(const CEvent&) { return TRUE; }
  virtual BOOL AcceptSysExEvent(const CEvent&) { return TRUE; }

  // Decodes the pack at the cursor into one event with its delta. Null when terminated (delta
  // untouched) or for a stop mark (its delta).
  CLinkedEvent* ExtractEvent(TTICK& rtDelta);

  // A list boundary, as the pattern players' seek points record it: where the pending list's
  // first pack starts, and the running track before it.
  DWORD GetLastPackOffset() const { return LastPackOffset(); }
  BYTE GetTrackAtLastPack() const { return m_byTrackAtLastPack; }
  // Back to a recorded list boundary: the pending event decoded again from its pack, and the
  // current tick of the list handed out before it; as a replay from the start leaves it.
  void GoToListBoundary(DWORD dwPackOffset, BYTE byTrack, TTICK tCurrTick);

  const BYTE* GetStartData() const { return m_pbyStartData; }
  DWORD GetDataLength() const { return m_dwDataLength; }
  BYTE GetRunningTrack() const { return m_byRunningTrack; }

 protected:
  // Reads the chord after the body (CDecPropChord); nothing here.
  virtual BOOL ReadTail(CMStream&) { return TRUE; }
  virtual BOOL WriteTail(CMStream&) { return TRUE; }
  virtual DWORD TailSize() const { return 0; }

 private:
  static constexpr int kiPhotoSize = 12;

  TTICK Extract(CLinkedEvent*& rpoList, bool bFilter);
  bool Accept(const CEvent& rkoEvent);
  static bool IsBuildable(const SPack& rtPack);
  CLinkedEvent* BuildEvent(const SPack& rtPack);
  CLinkedEvent* EndOfData(int iRead);
  void FreePending();
  void Reposition(DWORD dwOffset, BYTE byTrack);
  DWORD LastPackOffset() const;
  const BYTE* End() const { return m_pbyStartData + m_dwDataLength; }

  const BYTE* m_pbyCursor = nullptr;
  DWORD m_dwDataLength = 0;
  DWORD m_dwPatternLength = 0xFFFFFFFFu;
  const BYTE* m_pbyStartData = nullptr;
  BYTE m_byRunningTrack = 0;
  BOOL m_bIsTerminated = TRUE;
  EEventClass m_ePendingClass = EC_INVALID;
  CLinkedEvent* m_poPending = nullptr;
  const BYTE* m_pbyLastPackStart = nullptr;
  BYTE m_byTrackAtLastPack = 0;
  CPhotosList* m_poPhotoList = nullptr;
  CPhoto* m_poPhoto = nullptr;
};

// The same decoder in its own preallocated pool.
class CDecProp2 : public CDecProp {
 public:
  static constexpr WORD kwClassId = 9;
  static constexpr int kiPoolCount = 16;
  static const SRTClassInfo sm_oClassInfo;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  static void* operator new(size_t);
  static void operator delete(void* pvObject);
  static CPool& Pool();
};

// A decoder that also carries the chord its pattern was recorded in.
class CDecPropChord : public CDecProp2 {
 public:
  static constexpr WORD kwClassId = 1;
  static constexpr int kiPoolCount = 48;
  static const SRTClassInfo sm_oClassInfo;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  CDecPropChord* GetChordDecoder() override { return this; }
  DWORD GetChord() const { return m_dwChord; }
  static void* operator new(size_t);
  static void operator delete(void* pvObject);
  static CPool& Pool();

 protected:
  BOOL ReadTail(CMStream& roStream) override;
  BOOL WriteTail(CMStream& roStream) override;
  DWORD TailSize() const override { return 4; }

 private:
  DWORD m_dwChord = 0xFF000000u;
};
