/*
 * Keeps a block of serialised objects and a table of 32-bit offsets into it, from which single
 * objects are read by handle. In a stream the pool is block size, block, object count, padding to
 * an even offset, offset table. Read copies nothing, so the bytes under the stream must outlive
 * the pool's use of them. Write copies a held block out, or else reserves room in the output and
 * lets the pool refer to it there. ReadObject then positions the view through the table and leaves
 * the creation to CDMSerial.
 */
#include "Varix/Kernel/Utils/SerObjPool.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"

namespace {
constexpr DWORD kdwOffsetSize = 4;

// The byte size of a table of dwCount offsets, computed so that it cannot wrap.
uint64_t OffsetTableSize(DWORD dwCount) { return static_cast<uint64_t>(dwCount) * kdwOffsetSize; }

// Reads a 32-bit field; FALSE with a diagnostic when the data ends first.
BOOL ReadField(CMStream& roStream, DWORD& rdwValue, const char* pszCaller, const char* pszField) {
  uint32_t dwValue = 0;
  // A short read leaves rdwValue as it was.
  if (roStream.Read(&dwValue, sizeof(dwValue)) != sizeof(dwValue)) {
    CSystemApi::Print("%s - Data ends inside the %s\n", pszCaller, pszField);
    return FALSE;
  }
  rdwValue = dwValue;
  return TRUE;
}
}  // namespace

const SRTClassInfo CSerializedObjPool::sm_oClassInfo = {
    CSerializedObjPool::kwClassId, &TRTClassFactory<CSerializedObjPool>::Create,
    &TRTClassFactory<CSerializedObjPool>::Destroy};

// The variable exists for its initialiser, which registers the class during static initialisation.
static const BOOL s_bPoolRegistered = CDMSerial::RegisterClass(&CSerializedObjPool::sm_oClassInfo);

std::atomic<DWORD> CSerializedObjPool::sm_dwGeneration{0};

CSerializedObjPool::~CSerializedObjPool() {
  // Clear counts up as well, so a remembered value that no longer matches means that some pool has
  // dropped its data since.
  sm_dwGeneration.fetch_add(1, std::memory_order_relaxed);
  // The table belongs to the pool only during a load; after Read or Write it lies in memory owned
  // by others and must not be deleted.
  if (IsLoadInProgress()) delete[] m_pbyOffsets;
}

void CSerializedObjPool::Clear() {
  sm_dwGeneration.fetch_add(1, std::memory_order_relaxed);
  m_oView.Close();
  m_dwBlockSize = 0;
  m_dwObjectCount = 0;
  m_pbyOffsets = nullptr;
}

BOOL CSerializedObjPool::ReleaseResource() {
  // Clear forgets the table pointer without freeing it, which would leak the table owned during a
  // load.
  VARIX_ASSERT(!IsLoadInProgress());
  Clear();
  return TRUE;
}

BOOL CSerializedObjPool::Read(CMStream& roStream) {
  static const char kszCaller[] = "CSerializedObjPool::Read";
  VARIX_ASSERT(!IsLoadInProgress());
  // The old contents go first and the members are set only after the last check, so a failed Read
  // leaves an empty pool.
  Clear();
  DWORD dwBlockSize = 0;
  if (!ReadField(roStream, dwBlockSize, kszCaller, "block size")) return FALSE;
  const BYTE* pbyBlock = roStream.GetConstDataPointer(dwBlockSize);
  if (pbyBlock == nullptr) {
    CSystemApi::Print("%s - Object block of %u bytes exceeds the data\n", kszCaller,
                      static_cast<unsigned>(dwBlockSize));
    return FALSE;
  }
  roStream.Skip(dwBlockSize);

  DWORD dwCount = 0;
  if (!ReadField(roStream, dwCount, kszCaller, "object count")) return FALSE;
  // A block of odd size leaves the count ending at an odd offset: for a pool at offset 0 with a
  // block of 5 bytes it ends at 13, and the table starts at 14.
  if (!SeekEvenInData(roStream, kszCaller)) return FALSE;
  // The 64-bit size matters here: 0x40000001 entries would wrap to 4 bytes in 32 bits and pass,
  // but count as 4294967300 and are refused.
  if (OffsetTableSize(dwCount) > roStream.GetRemaining()) {
    CSystemApi::Print("%s - Offset table of %u entries exceeds the data\n", kszCaller,
                      static_cast<unsigned>(dwCount));
    return FALSE;
  }
  const BYTE* pbyOffsets = roStream.GetConstDataPointer(static_cast<DWORD>(OffsetTableSize(dwCount)));
  roStream.Skip(static_cast<DWORD>(OffsetTableSize(dwCount)));

  // In place: the view and the table are the caller's bytes, which are never written through.
  m_oView.OpenRead(pbyBlock, dwBlockSize);
  m_dwBlockSize = dwBlockSize;
  m_dwObjectCount = dwCount;
  m_pbyOffsets = const_cast<BYTE*>(pbyOffsets);
  return TRUE;
}

// Steps over the base header and the pool in the same layout as Read, but leaves the pool's own
// members alone.
BOOL CSerializedObjPool::ReadHeader(CMStream& roStream) {
  static const char kszCaller[] = "CSerializedObjPool::ReadHeader";
  if (!CDMSerial::ReadHeader(roStream)) return FALSE;
  DWORD dwBlockSize = 0;
  DWORD dwCount = 0;
  if (!ReadField(roStream, dwBlockSize, kszCaller, "block size")) return FALSE;
  roStream.Skip(dwBlockSize);
  if (!ReadField(roStream, dwCount, kszCaller, "object count")) return FALSE;
  if (!SeekEvenInData(roStream, kszCaller)) return FALSE;
  if (OffsetTableSize(dwCount) > roStream.GetRemaining()) return FALSE;
  roStream.Skip(static_cast<DWORD>(OffsetTableSize(dwCount)));
  // Something must follow the pool in the stream.
  return roStream.GetRemaining() != 0 && roStream.GetError() == 0;
}

BOOL CSerializedObjPool::Write(CMStream& roStream) {
  // An error the stream already carried is not held against the pool; only a change during this
  // call is.
  const DWORD dwErrorBefore = roStream.GetError();
  roStream.PutUInt32(m_dwBlockSize);
  const BOOL bDone = HoldsBlock() ? WriteLoaded(roStream) : WriteReserved(roStream);
  // A stream without room drops writes silently; the pool reports it.
  return bDone && roStream.GetError() == dwErrorBefore;
}

BOOL CSerializedObjPool::WriteLoaded(CMStream& roStream) {
  VARIX_ASSERT(m_oView.GetOffset() == 0);
  roStream.Write(m_oView.GetBegin(), m_dwBlockSize);
  roStream.PutUInt32(m_dwObjectCount);
  roStream.SeekEven();
  roStream.Write(m_pbyOffsets, static_cast<DWORD>(OffsetTableSize(m_dwObjectCount)));
  return TRUE;
}

// Skips over room for the block without filling it, then opens the view on that part of the
// output.
BOOL CSerializedObjPool::WriteReserved(CMStream& roStream) {
  static const char kszCaller[] = "CSerializedObjPool::Write";
  m_oView.Close();
  // An empty block needs no room, so a null pointer counts as failure only for a size above zero.
  if (m_dwBlockSize != 0 && roStream.GetDataPointer(m_dwBlockSize) == nullptr) {
    CSystemApi::Print("%s - No room for an object block of %u bytes\n", kszCaller,
                      static_cast<unsigned>(m_dwBlockSize));
    return FALSE;
  }
  // Kept as an offset, because a pointer would dangle if the buffer moved.
  const DWORD dwBlockOffset = roStream.GetOffset();
  roStream.SeekFromCurrent(static_cast<int32_t>(m_dwBlockSize));
  roStream.PutUInt32(m_dwObjectCount);
  roStream.SeekEven();
  const DWORD dwTableSize = static_cast<DWORD>(OffsetTableSize(m_dwObjectCount));
  // An existing table is copied and keeps its place; without one, the pool adopts the reserved
  // part of the output as its table.
  if (m_pbyOffsets != nullptr) {
    roStream.Write(m_pbyOffsets, dwTableSize);
  } else if (dwTableSize != 0) {
    BYTE* pbyTable = roStream.GetDataPointer(dwTableSize);
    if (pbyTable == nullptr) {
      CSystemApi::Print("%s - No room for an offset table of %u entries\n", kszCaller,
                        static_cast<unsigned>(m_dwObjectCount));
      return FALSE;
    }
    m_pbyOffsets = pbyTable;
    roStream.SeekFromCurrent(static_cast<int32_t>(dwTableSize));
  }
  // Taken last: the writes above may have moved a growing output buffer.
  m_oView.OpenRead(roStream.GetBegin() + dwBlockOffset, m_dwBlockSize);
  return TRUE;
}

BOOL CSerializedObjPool::SeekToObject(HObjHandle hObj) {
  static const char kszCaller[] = "CSerializedObjPool::SeekToObject";
  // Handles count from zero, so the object count itself is already outside.
  if (!m_oView.IsOpen() || hObj >= m_dwObjectCount) {
    CSystemApi::Print("%s - Handle %u outside the pool of %u objects\n", kszCaller,
                      static_cast<unsigned>(hObj), static_cast<unsigned>(m_dwObjectCount));
    return FALSE;
  }
  uint32_t dwOffset = 0;
  // Copied bytewise, as the table is aligned to 2 bytes at best. Handle 3 reads bytes 12 to 15.
  std::memcpy(&dwOffset, m_pbyOffsets + static_cast<DWORD>(hObj) * kdwOffsetSize, sizeof(dwOffset));
  // Also refuses offsets that are negative as signed values.
  if (dwOffset >= m_dwBlockSize) {
    CSystemApi::Print("%s - Offset %d of object %u outside the block of %u bytes\n", kszCaller,
                      static_cast<int>(static_cast<int32_t>(dwOffset)), static_cast<unsigned>(hObj),
                      static_cast<unsigned>(m_dwBlockSize));
    return FALSE;
  }
  m_oView.SeekFromBegin(static_cast<int32_t>(dwOffset));
  return TRUE;
}

// Gives null for a bad handle or offset, before poExisting is touched.
CDMSerial* CSerializedObjPool::ReadObject(HObjHandle hObj, CDMSerial* poExisting) {
  if (!SeekToObject(hObj)) return nullptr;
  CDMSerial* poObject = CDMSerial::ReadObject(poExisting, m_oView);
  // Objects keep pointers into the block, not the cursor: back to the start, where writing
  // the pool expects it.
  m_oView.SeekFromBegin(0);
  return poObject;
}
