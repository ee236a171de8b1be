#pragma once
// Per-class pools of fixed-size blocks for the objects that come and go while styles play
// (pattern decoders and players): the class's operator new takes from its static CPool and
// its operator delete gives back, so that after the first objects the engine's path never
// reaches the heap. A pool never shrinks; when its buffers are used up it takes one more,
// as large as all before it together.
//
// Each element is a header (the owning pool, then a link word) followed by the object. The
// link word is 0 while the element is in use and names the next free element while it is
// on the free list; the list ends in a marker that is never 0, so that freeing an element
// twice is caught even when it was the only free one.
#include <cstddef>
#include <cstdint>

#include "Varix/Kernel/Utils/VarixTypes.h"

class CPool {
 public:
  static constexpr int kiMaxBuffers = 40;
  static constexpr int kiHeaderSize = 2 * static_cast<int>(sizeof(void*));
  static constexpr int kiAlign = static_cast<int>(sizeof(void*));

  struct SPool {
    BYTE* m_pBuffer = nullptr;
    DWORD m_dwSize = 0;
    DWORD m_dwFreeOffset = 0;  // first element not yet carved
  };

  CPool(int iElementSize, int iCount);
  ~CPool();
  CPool(const CPool&) = delete;
  CPool& operator=(const CPool&) = delete;

  void* Alloc();
  void Free(void* pvObject);
  // End of the kernel's shut-down: frees every buffer. The pool must not be used after it.
  int OnKernelDestroyed(int iReserved);

  int GetStride() const { return m_iStride; }
  DWORD GetTotalSize() const { return m_dwTotalSize; }
  int GetBufferCount() const { return m_iPools; }
  const SPool& GetBuffer(int iIndex) const;

 private:
  struct SElement {
    CPool* m_poOwner;
    uintptr_t m_uLink;
  };
  static constexpr uintptr_t kuEndOfFreeList = 1;

  SElement* CarveFromBuffers();
  void Expand();
  void AppendBuffer(BYTE* pBuffer, DWORD dwSize);
  static SElement* ElementOf(void* pvObject) {
    return reinterpret_cast<SElement*>(static_cast<BYTE*>(pvObject) - kiHeaderSize);
  }

  int m_iStride;
  uintptr_t m_uFreeList = kuEndOfFreeList;
  DWORD m_dwTotalSize = 0;
  SPool m_oPools[kiMaxBuffers];
  int m_iPools = 0;
  SPool* m_tCurrPool = nullptr;
};
