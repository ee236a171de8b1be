/*
 * Exercises a fixed-size element pool: the size of its first buffer, reuse of freed elements,
 * growth, and the assertions that catch misuse. The fixture makes and owns the pools, and TearDown
 * tells each one that the kernel is gone before it is deleted. Sizes are computed from the pool's
 * own alignment and header constants, so the checks hold for 4-byte and 8-byte pointers alike.
 */
#include "Varix/Kernel/Utils/Prealloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Rounds the size up to a multiple of kiAlign and adds one header. With the host's 16-byte header,
// 144 gives 160.
int StrideFor(int iSize) { return (iSize + CPool::kiAlign - 1) / CPool::kiAlign * CPool::kiAlign + CPool::kiHeaderSize; }

class PreallocTest : public testing::Test {
 protected:
  // The pool in UseAfterKernelDestroyedFails gets this call a second time, so it must stand a
  // repeat.
  void TearDown() override {
    for (CPool* po : m_aoPools) po->OnKernelDestroyed(0);
  }
  // The returned reference stays valid when more pools are made, since the vector holds pointers
  // and not the pools.
  CPool& Make(int iSize, int iCount) {
    m_aoOwned.emplace_back(new CPool(iSize, iCount));
    m_aoPools.push_back(m_aoOwned.back().get());
    return *m_aoOwned.back();
  }
  std::vector<std::unique_ptr<CPool>> m_aoOwned;
  std::vector<CPool*> m_aoPools;
};

TEST_F(PreallocTest, FirstBufferHoldsAtLeastAKilobyteOrTheCount) {
  struct SCase {
    int iSize;
    int iCount;
  };
  const SCase kaoCases[] = {{144, 4}, {144, 48}, {1, 0}, {3000, 2}};
  for (const SCase& rkoCase : kaoCases) {
    CPool& roPool = Make(rkoCase.iSize, rkoCase.iCount);
    const int iStride = StrideFor(rkoCase.iSize);
    // With a stride of 160, a count of 4 gives 1024 / 160 + 1 = 7 elements, while a count of 48
    // wins over the 7. A stride above 1024 gives 1, so the count of 2 decides.
    const int iElements = std::max(1024 / iStride + 1, rkoCase.iCount);
    EXPECT_EQ(roPool.GetStride(), iStride);
    EXPECT_EQ(roPool.GetBufferCount(), 1);
    EXPECT_EQ(roPool.GetTotalSize(), static_cast<DWORD>(iStride * iElements)) << rkoCase.iSize;
  }
  // On the board's 4-byte pointers 144-byte objects take a stride of 152 and start with 7
  // elements; the host's 16-byte header gives 160, which also yields 7.
  EXPECT_EQ(1024 / StrideFor(144) + 1, 7);
}

TEST_F(PreallocTest, FreedElementIsReusedFirst) {
  CPool& roPool = Make(40, 4);
  void* pvFirst = roPool.Alloc();
  void* pvSecond = roPool.Alloc();
  EXPECT_EQ(static_cast<BYTE*>(pvSecond) - static_cast<BYTE*>(pvFirst), roPool.GetStride());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pvFirst) % CPool::kiAlign, 0u);
  roPool.Free(pvFirst);
  roPool.Free(pvSecond);
  // Freed elements come back last in, first out.
  EXPECT_EQ(roPool.Alloc(), pvSecond);
  EXPECT_EQ(roPool.Alloc(), pvFirst);
  roPool.Free(nullptr);  // ignored
}

TEST_F(PreallocTest, GrowsByDoublingWithoutMovingLiveObjects) {
  CPool& roPool = Make(144, 4);
  const DWORD dwFirst = roPool.GetTotalSize();
  const int iPerFirst = static_cast<int>(dwFirst) / roPool.GetStride();
  std::vector<BYTE*> oLive;
  // With 7 elements in the first buffer this takes 28: buffers of 7, 7 and 14, each new one as
  // large as all before it together.
  for (int i = 0; i < 4 * iPerFirst; ++i) {
    BYTE* pby = static_cast<BYTE*>(roPool.Alloc());
    std::memset(pby, i & 0xFF, 144);
    oLive.push_back(pby);
    if (i + 1 == iPerFirst) {
      EXPECT_EQ(roPool.GetBufferCount(), 1);
    }
    if (i == iPerFirst) {
      ASSERT_EQ(roPool.GetBufferCount(), 2);
      EXPECT_EQ(roPool.GetBuffer(1).m_dwSize, dwFirst);
    }
    if (i == 2 * iPerFirst) {
      ASSERT_EQ(roPool.GetBufferCount(), 3);
      EXPECT_EQ(roPool.GetBuffer(2).m_dwSize, 2 * dwFirst);
    }
  }
  EXPECT_EQ(roPool.GetTotalSize(), 4 * dwFirst);
  // The last byte of every object still holds its own number, so neither growth nor a neighbour
  // has written over it.
  for (size_t i = 0; i < oLive.size(); ++i) EXPECT_EQ(oLive[i][143], static_cast<BYTE>(i & 0xFF));
  for (BYTE* pby : oLive) roPool.Free(pby);
}

TEST_F(PreallocTest, ForeignAndDoubleFreesFailTheInvariant) {
  CPool& roMine = Make(32, 4);
  CPool& roOther = Make(32, 4);
  void* pvOther = roOther.Alloc();
  // The death check runs in a child process, so pvOther is still allocated here and can be freed
  // at the end.
  EXPECT_DEATH(roMine.Free(pvOther), "m_poOwner == this");
  void* pvOnly = roMine.Alloc();
  roMine.Free(pvOnly);  // the only free element: its link marks the end of the list
  EXPECT_DEATH(roMine.Free(pvOnly), "m_uLink == 0");
  roOther.Free(pvOther);
}

TEST_F(PreallocTest, UseAfterKernelDestroyedFails) {
  CPool& roPool = Make(32, 4);
  roPool.OnKernelDestroyed(0);
  EXPECT_DEATH(roPool.Alloc(), "m_tCurrPool");
}

}  // namespace
