#pragma once
// A serialisable block of serialised objects with a table of their offsets, read in place:
// after Read, the data view and the offset table point into the caller's buffer (which must
// outlive the pool's use) and an object is built only when its owner asks for it by handle.
//
// Body after the class id (10):
//   N (32-bit) | object block (N bytes) | count (32-bit) | fill to 4 | count x offset (32-bit)
// Each offset is an object's byte offset from the start of the block. Sizes, counts and
// offsets are checked against the data before they are used.
#include <atomic>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/Utils/DMSerial.h"

class CSerializedObjPool : public CDMSerial {
 public:
  typedef WORD HObjHandle;

  static constexpr WORD kwClassId = 10;
  static constexpr DWORD kdwViewGrowthStep = 2048;
  static const SRTClassInfo sm_oClassInfo;

  CSerializedObjPool() : m_oView(kdwViewGrowthStep) {}
  ~CSerializedObjPool() override;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL ReleaseResource() override;
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL ReadHeader(CMStream& roStream) override;

  // The object of handle hObj, read from the data view into poExisting or a new object;
  // null when the handle or its offset do not fit the pool, or the object fails to read.
  CDMSerial* ReadObject(HObjHandle hObj, CDMSerial* poExisting = nullptr);
  // Places the data view's cursor on object hObj; FALSE when it does not fit the pool.
  BOOL SeekToObject(HObjHandle hObj);

  CMStream& GetDataView() { return m_oView; }
  DWORD GetBlockSize() const { return m_dwBlockSize; }
  DWORD GetObjectCount() const { return m_dwObjectCount; }
  const BYTE* GetOffsetTable() const { return m_pbyOffsets; }

  // Set by an owner while it loads the pool's data itself; such an owner allocates the offset
  // table with new BYTE[], and the pool frees it.
  bool IsLoadInProgress() const { return m_pvLoadInProgress != nullptr; }
  void SetLoadInProgress(void* pvMarker) { m_pvLoadInProgress = pvMarker; }

  // Changes whenever any pool is read, released or destroyed, so that what was derived from
  // pool data (the pattern players' seek points) can tell that it may be stale.
  static DWORD GetGeneration() { return sm_dwGeneration.load(std::memory_order_relaxed); }

 private:
  void Clear();
  // Whether the view is open on the object block of a loaded pool.
  bool HoldsBlock() const { return m_oView.IsOpen() && m_oView.GetLength() == m_dwBlockSize; }
  BOOL WriteLoaded(CMStream& roStream);
  BOOL WriteReserved(CMStream& roStream);

  static std::atomic<DWORD> sm_dwGeneration;

  CBufStream m_oView;
  void* m_pvLoadInProgress = nullptr;
  DWORD m_dwBlockSize = 0;
  DWORD m_dwObjectCount = 0;
  BYTE* m_pbyOffsets = nullptr;
};
