// Both pools live in this one file so that their static order is fixed: the buffer pool is
// built before the event pool and outlives it, because the event pool releases the buffers
// that its records still hold when the process ends.
#include "Varix/Kernel/RTEvents/EvBuffer.h"

#include <cstring>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr int kiIdByte = 0;
constexpr int kiCountByte = 1;
constexpr int kiMaxLength = 0xFFFF;  // a heap block stores its capacity in 16 bits
}  // namespace

// ---- CEvBuffersPool ----------------------------------------------------------------------

CEvBuffersPool& CEvBuffersPool::Instance() {
  static CEvBuffersPool s_oPool;
  return s_oPool;
}

CEvBuffersPool::CEvBuffersPool() {
  for (int i = 0; i < kiSmallCount; ++i) {
    std::memset(m_aoSmall[i].abyHeader, 0, HDRSIZE);
    m_aoSmall[i].abyHeader[kiIdByte] = SMALL_BLOCK_ID;
    m_aoSmall[i].poNext = i + 1 < kiSmallCount ? &m_aoSmall[i + 1] : nullptr;
  }
  for (int i = 0; i < kiLargeCount; ++i) {
    std::memset(m_aoLarge[i].abyHeader, 0, HDRSIZE);
    m_aoLarge[i].abyHeader[kiIdByte] = LARGE_BLOCK_ID;
    m_aoLarge[i].poNext = i + 1 < kiLargeCount ? &m_aoLarge[i + 1] : nullptr;
  }
  m_poSmallFree = &m_aoSmall[0];
  m_iSmallFree = kiSmallCount;
  m_poLargeFree = &m_aoLarge[0];
  m_iLargeFree = kiLargeCount;
}

// Both pops run inside the caller's critical section.
BYTE* CEvBuffersPool::PopSmall() {
  SSmallBlock* poBlock = m_poSmallFree;
  if (poBlock == nullptr) return nullptr;
  m_poSmallFree = poBlock->poNext;
  --m_iSmallFree;
  return poBlock->abyHeader;
}

BYTE* CEvBuffersPool::PopLarge() {
  SLargeBlock* poBlock = m_poLargeFree;
  if (poBlock == nullptr) return nullptr;
  m_poLargeFree = poBlock->poNext;
  --m_iLargeFree;
  return poBlock->abyHeader;
}

void CEvBuffersPool::Push(BYTE* pbyHeader) {
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  if (pbyHeader[kiIdByte] == SMALL_BLOCK_ID) {
    SSmallBlock* poBlock = reinterpret_cast<SSmallBlock*>(pbyHeader);
    poBlock->poNext = m_poSmallFree;
    m_poSmallFree = poBlock;
    ++m_iSmallFree;
  } else {
    SLargeBlock* poBlock = reinterpret_cast<SLargeBlock*>(pbyHeader);
    poBlock->poNext = m_poLargeFree;
    m_poLargeFree = poBlock;
    ++m_iLargeFree;
  }
  roHost.EnableInterrupts();
}

BYTE* CEvBuffersPool::Alloc(int iLen) {
  VARIX_ASSERT(iLen >= 0 && iLen <= kiMaxLength);
  CEvBuffersPool& roPool = Instance();
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  BYTE* pbyHeader = nullptr;
  roHost.DisableInterrupts();
  if (iLen <= kiSmallSize) pbyHeader = roPool.PopSmall();
  if (pbyHeader == nullptr && iLen <= kiLargeSize) pbyHeader = roPool.PopLarge();
  roHost.EnableInterrupts();
  if (pbyHeader == nullptr) {
    CSystemApi::Print("CEvBuffersPool::Alloc(): 'new' used for %d bytes buffer\n", iLen + HDRSIZE);
    pbyHeader = new BYTE[static_cast<unsigned>(iLen + HDRSIZE)];
    pbyHeader[kiIdByte] = NEW_BLOCK_ID;
    pbyHeader[2] = static_cast<BYTE>(iLen);
    pbyHeader[3] = static_cast<BYTE>(iLen >> 8);
  }
  pbyHeader[kiCountByte] = LOCK_FLAG | 1;
  return pbyHeader + HDRSIZE;
}

void CEvBuffersPool::Free(void* pvData) {
  VARIX_ASSERT(pvData != nullptr);
  BYTE* pbyHeader = Header(pvData);
  --pbyHeader[kiCountByte];
  VARIX_ASSERT((pbyHeader[kiCountByte] & MASK_TEST) == 0);
  if ((pbyHeader[kiCountByte] & MASK_REFCOUNT) != 0) return;
  switch (pbyHeader[kiIdByte]) {
    case SMALL_BLOCK_ID:
    case LARGE_BLOCK_ID:
      Instance().Push(pbyHeader);
      break;
    case NEW_BLOCK_ID:
      delete[] pbyHeader;
      break;
    default:
      CSystemApi::Print("CEventsHeap::Free - Block ID unknown\n");
      break;
  }
}

BYTE* CEvBuffersPool::Lock(void* pvData) {
  VARIX_ASSERT(pvData != nullptr);
  BYTE* pbyHeader = Header(pvData);
  if ((pbyHeader[kiCountByte] & MASK_REFCOUNT) == 1) {
    pbyHeader[kiCountByte] |= LOCK_FLAG;
    return static_cast<BYTE*>(pvData);
  }
  VARIX_ASSERT(pbyHeader[kiIdByte] <= NEW_BLOCK_ID);
  // Shared: the writer gets its own copy; the others keep the old block.
  const int iSize = GetBufferSize(pvData);
  --pbyHeader[kiCountByte];
  VARIX_ASSERT((pbyHeader[kiCountByte] & MASK_TEST) == 0);
  BYTE* pbyCopy = Alloc(iSize);
  std::memcpy(pbyCopy, pvData, static_cast<unsigned>(iSize));
  return pbyCopy;
}

void CEvBuffersPool::Unlock(void* pvData) { Header(pvData)[kiCountByte] &= static_cast<BYTE>(~LOCK_FLAG); }

void CEvBuffersPool::NewReference(void* pvData) {
  VARIX_ASSERT(pvData != nullptr);
  BYTE* pbyHeader = Header(pvData);
  ++pbyHeader[kiCountByte];
  VARIX_ASSERT((pbyHeader[kiCountByte] & MASK_TEST) == 0);
}

bool CEvBuffersPool::IsLocked(const void* pvData) {
  return (Header(pvData)[kiCountByte] & LOCK_FLAG) != 0;
}

int CEvBuffersPool::GetBufferSize(const void* pvData) {
  const BYTE* pbyHeader = Header(pvData);
  switch (pbyHeader[kiIdByte]) {
    case SMALL_BLOCK_ID:
      return kiSmallSize;
    case LARGE_BLOCK_ID:
      return kiLargeSize;
    default:
      VARIX_ASSERT(pbyHeader[kiIdByte] == NEW_BLOCK_ID);
      return pbyHeader[2] | pbyHeader[3] << 8;
  }
}

int CEvBuffersPool::GetRefCount(const void* pvData) {
  return Header(pvData)[kiCountByte] & MASK_REFCOUNT;
}

BYTE CEvBuffersPool::GetBlockId(const void* pvData) { return Header(pvData)[kiIdByte]; }

int CEvBuffersPool::GetFreeCount(BYTE byBlockId) {
  VARIX_ASSERT(byBlockId == SMALL_BLOCK_ID || byBlockId == LARGE_BLOCK_ID);
  return byBlockId == SMALL_BLOCK_ID ? Instance().m_iSmallFree : Instance().m_iLargeFree;
}

// ---- CEventPool --------------------------------------------------------------------------

struct CEventPool::SGrownBlock {
  SGrownBlock* poNext = nullptr;
  CLinkedEvent aoRecords[kiGrowSize];
};

CEventPool* CEventPool::sm_poInstance = nullptr;

CEventPool& CEventPool::Build() {
  static CEventPool s_oPool;
  return s_oPool;
}

namespace {
// Built before main (the event pool builds the buffer pool first), so the exit teardown of a
// kernel that is still running, registered when it starts, runs before either is destroyed.
const bool s_bPoolsBuiltBeforeMain = (CEventPool::GetCapacity(), true);  // any call builds it
}  // namespace

CEventPool::CEventPool() {
  CEvBuffersPool::Instance();  // built first, so destroyed after this pool
  m_poRecords = new CLinkedEvent[kiPoolSize];
  LinkRecords(m_poRecords, kiPoolSize, nullptr);
  m_poFreeHead = m_poRecords;
  m_iFreeCount = kiPoolSize;
  m_iCapacity = kiPoolSize;
  sm_poInstance = this;
}

CEventPool::~CEventPool() {
  FreeBuffers(m_poRecords, kiPoolSize);
  delete[] m_poRecords;
  while (m_poGrown != nullptr) {
    SGrownBlock* poBlock = m_poGrown;
    m_poGrown = poBlock->poNext;
    FreeBuffers(poBlock->aoRecords, kiGrowSize);
    delete poBlock;
  }
}

void CEventPool::LinkRecords(CLinkedEvent* poFirst, int iCount, CLinkedEvent* poAfterLast) {
  for (int i = 0; i + 1 < iCount; ++i) poFirst[i].SetNext(&poFirst[i + 1]);
  poFirst[iCount - 1].SetNext(poAfterLast);
}

void CEventPool::FreeBuffers(CLinkedEvent* poFirst, int iCount) {
  for (int i = 0; i < iCount; ++i) {
    if (poFirst[i].HasBuffer()) CEvBuffersPool::Free(poFirst[i].GetBuffer());
  }
}

// Callers use the event at once and never check for null, so running dry must still
// yield a record: the pool takes one more block from the heap and keeps it for good.
CLinkedEvent* CEventPool::Grow() {
  CSystemApi::Print("CEventPool::GetNewEvent() - Pool of events is exhausted\n");
  SGrownBlock* poBlock = new SGrownBlock;
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  poBlock->poNext = m_poGrown;
  m_poGrown = poBlock;
  LinkRecords(&poBlock->aoRecords[1], kiGrowSize - 1, m_poFreeHead);
  m_poFreeHead = &poBlock->aoRecords[1];
  m_iFreeCount += kiGrowSize - 1;
  m_iCapacity += kiGrowSize;
  roHost.EnableInterrupts();
  return &poBlock->aoRecords[0];
}

int CEventPool::GetFreeCount() { return Instance().m_iFreeCount; }
int CEventPool::GetCapacity() { return Instance().m_iCapacity; }
