/*
 * Exercises the reference-counted event buffer pool: which size class serves a request, when it
 * falls back to a larger block or the heap, and how locking, sharing and freeing change a block.
 * The pool is static and shared by the tests, and several check its absolute free counts of 256
 * small and 128 large blocks. Each test must therefore return every pool block it takes, or later
 * ones fail. Misuse that asserts is run in death tests, whose child process keeps the damage away
 * from that shared state.
 */
#include "Varix/Kernel/RTEvents/EvBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/DiagnosticCapture.h"

namespace {


constexpr BYTE kbySmall = CEvBuffersPool::SMALL_BLOCK_ID;
constexpr BYTE kbyLarge = CEvBuffersPool::LARGE_BLOCK_ID;

// Takes iCount blocks without checking where they come from; the caller owns them and hands them
// to FreeAll.
std::vector<BYTE*> Drain(int iLen, int iCount) {
  std::vector<BYTE*> oBlocks;
  for (int i = 0; i < iCount; ++i) oBlocks.push_back(CEvBuffersPool::Alloc(iLen));
  return oBlocks;
}

void FreeAll(const std::vector<BYTE*>& rkoBlocks) {
  for (BYTE* pby : rkoBlocks) CEvBuffersPool::Free(pby);
}

TEST(EvBufferTest, SizeClassesAndHeader) {
  struct SCase {
    int iLen;
    BYTE byId;
    int iSize;
  };
  // The lengths sit on the class limits: 16 is the last small one, 17 the first large one, and
  // zero still gets a full small block.
  const SCase kaoCases[] = {{0, kbySmall, 16}, {16, kbySmall, 16}, {17, kbyLarge, 128}, {128, kbyLarge, 128}};
  for (const SCase& rkoCase : kaoCases) {
    BYTE* pby = CEvBuffersPool::Alloc(rkoCase.iLen);
    EXPECT_EQ(CEvBuffersPool::GetBlockId(pby), rkoCase.byId) << rkoCase.iLen;
    EXPECT_EQ(CEvBuffersPool::GetBufferSize(pby), rkoCase.iSize) << rkoCase.iLen;
    // This header byte holds the lock flag in its top bit and the reference count below it, so a
    // new block reads 0x80 + 1.
    EXPECT_EQ(pby[-3], 0x81) << "locked, one reference";
    EXPECT_TRUE(CEvBuffersPool::IsLocked(pby));
    CEvBuffersPool::Free(pby);
  }
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbySmall), 256);
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbyLarge), 128);
}

TEST(EvBufferTest, LargeRequestComesFromHeapWithMessage) {
  test::CaptureDiagnostics();
  BYTE* pby = CEvBuffersPool::Alloc(129);
  // The reported size includes the 4-byte header: 129 + 4 = 133. GetBufferSize below answers
  // without it.
  EXPECT_EQ(test::CapturedDiagnostics(), "CEvBuffersPool::Alloc(): 'new' used for 133 bytes buffer\n");
  EXPECT_EQ(CEvBuffersPool::GetBlockId(pby), CEvBuffersPool::NEW_BLOCK_ID);
  EXPECT_EQ(CEvBuffersPool::GetBufferSize(pby), 129);
  std::memset(pby, 0xAB, 129);
  CEvBuffersPool::Free(pby);
}

TEST(EvBufferTest, SmallFallsBackToLargeSilentlyThenHeap) {
  std::vector<BYTE*> oSmall = Drain(16, 256);
  test::CaptureDiagnostics();
  // All 256 small blocks are out, so a 16-byte request is served from the large class.
  BYTE* pbyLarge = CEvBuffersPool::Alloc(16);
  EXPECT_EQ(test::CapturedDiagnostics(), "");
  EXPECT_EQ(CEvBuffersPool::GetBlockId(pbyLarge), kbyLarge);
  // The fallback block already took one of the 128 large blocks, so 127 more empty that class too.
  std::vector<BYTE*> oLarge = Drain(100, 127);
  test::CaptureDiagnostics();
  BYTE* pbyHeap = CEvBuffersPool::Alloc(16);
  EXPECT_EQ(test::CapturedDiagnostics(), "CEvBuffersPool::Alloc(): 'new' used for 20 bytes buffer\n");
  EXPECT_EQ(CEvBuffersPool::GetBlockId(pbyHeap), CEvBuffersPool::NEW_BLOCK_ID);
  EXPECT_EQ(CEvBuffersPool::GetBufferSize(pbyHeap), 16);
  CEvBuffersPool::Free(pbyHeap);
  // A block goes back to the class in its header, not to the one its requested length suggests;
  // the final counts would show a mix-up.
  CEvBuffersPool::Free(pbyLarge);
  FreeAll(oLarge);
  FreeAll(oSmall);
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbySmall), 256);
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbyLarge), 128);
}

TEST(EvBufferTest, LastReferenceReturnsTheBlockLastInFirstOut) {
  BYTE* pby = CEvBuffersPool::Alloc(8);
  CEvBuffersPool::NewReference(pby);
  CEvBuffersPool::Free(pby);
  // The first Free only dropped the count from 2 to 1, so the block is still out.
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbySmall), 255);
  CEvBuffersPool::Free(pby);  // still locked: the count alone decides
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbySmall), 256);
  EXPECT_EQ(CEvBuffersPool::Alloc(8), pby);
  CEvBuffersPool::Free(pby);
}

TEST(EvBufferTest, LockOfSingleReferenceIsInPlace) {
  BYTE* pby = CEvBuffersPool::Alloc(8);
  CEvBuffersPool::Unlock(pby);
  // A sole owner can write without affecting others, so Lock returns the same block and makes no
  // copy.
  EXPECT_EQ(CEvBuffersPool::Lock(pby), pby);
  EXPECT_TRUE(CEvBuffersPool::IsLocked(pby));
  EXPECT_EQ(CEvBuffersPool::GetRefCount(pby), 1);
  CEvBuffersPool::Free(pby);
}

TEST(EvBufferTest, LockOfSharedBufferCopiesWithinItsSizeClass) {
  struct SCase {
    int iLen;
    BYTE byId;
  };
  const SCase kaoCases[] = {{10, kbySmall}, {100, kbyLarge}, {300, CEvBuffersPool::NEW_BLOCK_ID}};
  for (const SCase& rkoCase : kaoCases) {
    test::CaptureDiagnostics();
    BYTE* pby = CEvBuffersPool::Alloc(rkoCase.iLen);
    for (int i = 0; i < rkoCase.iLen; ++i) pby[i] = static_cast<BYTE>(i);
    CEvBuffersPool::Unlock(pby);
    CEvBuffersPool::NewReference(pby);
    // Three references now exist. Lock gives the caller a private copy and takes its reference off
    // the original, leaving 2, hence one Free for the copy and two for the original below.
    CEvBuffersPool::NewReference(pby);
    BYTE* pbyCopy = CEvBuffersPool::Lock(pby);
    // Discards the heap messages that the 300-byte case prints for the block and its copy.
    test::CapturedDiagnostics();
    ASSERT_NE(pbyCopy, pby);
    EXPECT_EQ(CEvBuffersPool::GetBlockId(pbyCopy), rkoCase.byId);
    EXPECT_EQ(CEvBuffersPool::GetBufferSize(pbyCopy), CEvBuffersPool::GetBufferSize(pby));
    EXPECT_EQ(0, std::memcmp(pbyCopy, pby, static_cast<size_t>(rkoCase.iLen)));
    EXPECT_TRUE(CEvBuffersPool::IsLocked(pbyCopy));
    EXPECT_EQ(CEvBuffersPool::GetRefCount(pbyCopy), 1);
    EXPECT_EQ(CEvBuffersPool::GetRefCount(pby), 2);
    EXPECT_FALSE(CEvBuffersPool::IsLocked(pby));
    CEvBuffersPool::Free(pbyCopy);
    CEvBuffersPool::Free(pby);
    CEvBuffersPool::Free(pby);
  }
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbySmall), 256);
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(kbyLarge), 128);
}

TEST(EvBufferTest, UnknownBlockIdIsReportedAndKept) {
  // A hand-made header with block id 7, which no class uses, and a count of 1, so that Free drops
  // the last reference and has to decide where the block goes.
  BYTE abyBlock[CEvBuffersPool::HDRSIZE + 4] = {7, 1, 0, 0};
  test::CaptureDiagnostics();
  CEvBuffersPool::Free(abyBlock + CEvBuffersPool::HDRSIZE);
  EXPECT_EQ(test::CapturedDiagnostics(), "CEventsHeap::Free - Block ID unknown\n");
}

void OverflowCount() {
  BYTE* pby = CEvBuffersPool::Alloc(1);
  // Alloc already counts one reference, so 63 more would make 64; the assertion must stop the loop
  // by then.
  for (int i = 0; i < 63; ++i) CEvBuffersPool::NewReference(pby);
}

void FreeTwice() {
  BYTE* pby = CEvBuffersPool::Alloc(1);
  CEvBuffersPool::Free(pby);
  // The count is already zero here, which the assertion catches before the block could enter the
  // free list twice.
  CEvBuffersPool::Free(pby);
}

void LockUnknownShared() {
  // The count of 2 matters: a shared block forces Lock to copy, and only then does it need a size
  // class for the unknown id.
  BYTE abyBlock[8] = {7, 2, 0, 0};
  CEvBuffersPool::Lock(abyBlock + CEvBuffersPool::HDRSIZE);
}

TEST(EvBufferDeathTest, CountFaultsAndBadIdsAssert) {
  EXPECT_DEATH(OverflowCount(), "MASK_TEST");
  EXPECT_DEATH(FreeTwice(), "MASK_TEST");
  EXPECT_DEATH(LockUnknownShared(), "NEW_BLOCK_ID");
  EXPECT_DEATH(CEvBuffersPool::Free(nullptr), "pvData != nullptr");
}

}  // namespace
