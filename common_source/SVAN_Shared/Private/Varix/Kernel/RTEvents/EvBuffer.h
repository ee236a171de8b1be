#pragma once
// Reference-counted data buffers of SysEx and long meta events. 256 blocks of 16 bytes and
// 128 blocks of 128 bytes are kept in free lists; larger requests, and requests that find
// their lists empty, come from the heap. The data address handed out is preceded by a
// 4-byte header: block id, then lock bit (7), count-fault bit (6) and reference count
// (bits 0-5), then, for heap blocks, the 16-bit capacity.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CEvBuffersPool {
 public:
  static constexpr int HDRSIZE = 4;
  static constexpr BYTE SMALL_BLOCK_ID = 0;
  static constexpr BYTE LARGE_BLOCK_ID = 1;
  static constexpr BYTE NEW_BLOCK_ID = 2;
  static constexpr int kiSmallSize = 16;
  static constexpr int kiLargeSize = 128;
  static constexpr int kiSmallCount = 256;
  static constexpr int kiLargeCount = 128;
  static constexpr BYTE LOCK_FLAG = 0x80;
  static constexpr BYTE MASK_TEST = 0x40;
  static constexpr BYTE MASK_REFCOUNT = 0x3F;

  // A locked buffer with one reference and room for at least iLen bytes.
  static BYTE* Alloc(int iLen);
  // Drops one reference; the last one returns the block.
  static void Free(void* pvData);
  // A buffer that only the caller references, locked for writing (copy on write).
  static BYTE* Lock(void* pvData);
  static void Unlock(void* pvData);
  static void NewReference(void* pvData);
  static bool IsLocked(const void* pvData);
  static int GetBufferSize(const void* pvData);
  static int GetRefCount(const void* pvData);
  static BYTE GetBlockId(const void* pvData);
  // Free blocks of SMALL_BLOCK_ID or LARGE_BLOCK_ID.
  static int GetFreeCount(BYTE byBlockId);

  CEvBuffersPool(const CEvBuffersPool&) = delete;
  CEvBuffersPool& operator=(const CEvBuffersPool&) = delete;

 private:
  template <int kiSize>
  struct SBlock {
    BYTE abyHeader[HDRSIZE];
    BYTE abyData[kiSize];
    SBlock* poNext;
  };
  typedef SBlock<kiSmallSize> SSmallBlock;
  typedef SBlock<kiLargeSize> SLargeBlock;

  CEvBuffersPool();
  static CEvBuffersPool& Instance();
  static BYTE* Header(const void* pvData) {
    return const_cast<BYTE*>(static_cast<const BYTE*>(pvData)) - HDRSIZE;
  }
  BYTE* PopSmall();
  BYTE* PopLarge();
  void Push(BYTE* pbyHeader);

  SSmallBlock m_aoSmall[kiSmallCount];
  SSmallBlock* m_poSmallFree = nullptr;
  int m_iSmallFree = 0;
  SLargeBlock m_aoLarge[kiLargeCount];
  SLargeBlock* m_poLargeFree = nullptr;
  int m_iLargeFree = 0;

  friend class CEventPool;
};
