// The byte spin lock under contention: a waiter gets in only after the holder has left, and
// sees everything the holder wrote (ThreadSanitizer checks the hand-over).
#include "Utility/ByteSpinLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ByteSpinLock, KeepsAReadModifyWriteWholeAcrossThreads) {
  CByteSpinLock oLock;
  int nInside = 0, nMostInside = 0;
  uint64_t uCount = 0;  // plain: only the lock guards it
  constexpr int kThreads = 6, kRounds = 20000;
  std::vector<std::thread> vThreads;
  for (int t = 0; t < kThreads; ++t)
    vThreads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        CByteSpinGuard oGuard(oLock);
        if (++nInside > nMostInside) nMostInside = nInside;
        uCount = uCount + 1;
        --nInside;
      }
    });
  for (std::thread& roThread : vThreads) roThread.join();
  EXPECT_EQ(uint64_t(kThreads) * kRounds, uCount);
  EXPECT_EQ(1, nMostInside);
}

TEST(ByteSpinLock, IsFreeAgainOnEveryWayOutOfTheGuard) {
  CByteSpinLock oLock;
  try {
    CByteSpinGuard oGuard(oLock);
    throw 1;
  } catch (int) {
  }
  std::thread oOther([&] { CByteSpinGuard oGuard(oLock); });  // would yield for ever if held
  oOther.join();
  oLock.lock();
  oLock.unlock();
}

}  // namespace
