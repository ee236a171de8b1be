/*
 * Drives the MIDI receive driver from both sides: Put feeds it single bytes or blocks, GetByte and
 * Read take data bytes out, and GetSync takes real-time bytes with their time. The tests cover the
 * split into two rings, what happens when either is full, and that a block put matches single
 * puts. The last one runs producers on several threads against one reader, with a lock on the
 * putting side only.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Varix/Kernel/Drivers/MIDIBufferRXDriver.h"

TEST(MIDIBufferRXDriverTest, DataBytesComeOutInArrivalOrderThenMinusOne) {
  CMIDIBufferRXDriver oDriver;
  EXPECT_EQ(-1, oDriver.GetByte());
  for (BYTE by : {0x90, 0x3C, 0x64}) EXPECT_TRUE(oDriver.Put(by, 0));
  EXPECT_EQ(3, oDriver.GetCount());
  // Bytes come back as 0 to 255 in an int, so 0x90 is 144 and cannot be mistaken for the -1 of an
  // empty ring.
  EXPECT_EQ(144, oDriver.GetByte());
  EXPECT_EQ(60, oDriver.GetByte());
  EXPECT_EQ(100, oDriver.GetByte());
  EXPECT_EQ(-1, oDriver.GetByte());
}

TEST(MIDIBufferRXDriverTest, ReadCopiesAtMostWhatWaits) {
  CMIDIBufferRXDriver oDriver;
  BYTE aby[8] = {};
  EXPECT_EQ(0, oDriver.Read(aby, 8));
  oDriver.Put(1, 0);
  oDriver.Put(2, 0);
  // A read of size zero takes nothing: both bytes still wait for the next call.
  EXPECT_EQ(0, oDriver.Read(aby, 0));
  EXPECT_EQ(2, oDriver.Read(aby, 8));
  EXPECT_EQ(1, aby[0]);
  EXPECT_EQ(2, aby[1]);
}

TEST(MIDIBufferRXDriverTest, RealTimeBytesGoToTheSyncRingWithTheirTime) {
  CMIDIBufferRXDriver oDriver;
  oDriver.Put(0xF8, 1234);
  EXPECT_EQ(0, oDriver.GetCount());
  BYTE by = 0;
  DWORD dwTime = 0;
  ASSERT_TRUE(oDriver.GetSync(by, dwTime));
  EXPECT_EQ(0xF8, by);
  EXPECT_EQ(1234u, dwTime);
  EXPECT_FALSE(oDriver.GetSync(by, dwTime));
  // The last byte taken can be put back even after a GetSync that found the ring empty.
  oDriver.UngetSync();
  by = 0;
  ASSERT_TRUE(oDriver.GetSync(by, dwTime));
  EXPECT_EQ(0xF8, by);
  oDriver.Put(0xFA, 1);
  oDriver.Put(0xFC, 2);
  oDriver.FlushSync();
  EXPECT_FALSE(oDriver.GetSync(by, dwTime));
}

TEST(MIDIBufferRXDriverTest, OpenAndCloseReportTheChange) {
  CMIDIBufferRXDriver oDriver;
  EXPECT_EQ(TRUE, oDriver.Open(nullptr));
  EXPECT_EQ(FALSE, oDriver.Open(nullptr));
  EXPECT_EQ(TRUE, oDriver.Close(nullptr));
  EXPECT_EQ(FALSE, oDriver.Close(nullptr));
}

TEST(MIDIBufferRXDriverTest, FixedQueriesAnswerAReceiver) {
  CMIDIBufferRXDriver oDriver;
  EXPECT_EQ(0, oDriver.GetDriverInfo());
  EXPECT_EQ(4, oDriver.GetDriverKind());
}

// A full ring is the host's overflow, never the engine's end: the byte is dropped and counted.
TEST(MIDIBufferRXDriverTest, BytesBeyondEitherRingAreDroppedAndCounted) {
  CMIDIBufferRXDriver oDriver;
  // The mask keeps the values below 0x80, so all 4096 go to the data ring and none to the sync
  // ring.
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(oDriver.Put(BYTE(i & 0x7F), 0));
  EXPECT_FALSE(oDriver.Put(0x11, 0));
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(oDriver.Put(0xF8, DWORD(i)));
  EXPECT_FALSE(oDriver.Put(0xFE, 0));
  // One counter serves both rings: one data byte and one real-time byte were refused.
  EXPECT_EQ(2u, oDriver.GetDroppedCount());
  EXPECT_EQ(4096, oDriver.GetCount());
  EXPECT_EQ(64, oDriver.GetSyncCount());
  // The oldest byte is still first, so overflow drops the new byte and overwrites nothing; reading
  // one makes room for the next put.
  EXPECT_EQ(0, oDriver.GetByte());
  EXPECT_TRUE(oDriver.Put(0x22, 0));
}

// A block put sorts and drops exactly as byte-by-byte puts do: real-time bytes to the sync
// ring with the time, the rest to the data ring, what finds its ring full dropped and counted.
TEST(MIDIBufferRXDriverTest, BlockPutStoresAndDropsAsBytesOneByOne) {
  std::vector<BYTE> vBytes;
  // 69 of the 4200 bytes lie in 0xF8 to 0xFF. The other 4131 alone outnumber the 4096 data slots,
  // so the data ring overflows even without a prefill.
  for (int i = 0; i < 4200; ++i) vBytes.push_back(i % 61 == 0 ? BYTE(0xF8 + i % 8) : BYTE(i & 0x7F));
  // 4095 leaves a single free data slot and 4096 none, so the block meets a full ring almost at
  // once or from its start.
  for (int nPrefill : {0, 100, 4095, 4096}) {
    CMIDIBufferRXDriver oBlock, oSingle;
    for (int i = 0; i < nPrefill; ++i) {
      oBlock.Put(0x40, 0);
      oSingle.Put(0x40, 0);
    }
    int nStored = 0;
    for (BYTE by : vBytes) nStored += oSingle.Put(by, 77) ? 1 : 0;
    EXPECT_EQ(nStored, oBlock.Put(vBytes.data(), int(vBytes.size()), 77)) << nPrefill;
    EXPECT_EQ(oSingle.GetDroppedCount(), oBlock.GetDroppedCount()) << nPrefill;
    ASSERT_EQ(oSingle.GetCount(), oBlock.GetCount()) << nPrefill;
    ASSERT_EQ(oSingle.GetSyncCount(), oBlock.GetSyncCount()) << nPrefill;
    std::vector<BYTE> vRead(size_t(oBlock.GetCount()));
    EXPECT_EQ(int(vRead.size()), oBlock.Read(vRead.data(), int(vRead.size())));
    for (size_t i = 0; i < vRead.size(); ++i) ASSERT_EQ(oSingle.GetByte(), vRead[i]) << nPrefill << " " << i;
    BYTE byBlock = 0, bySingle = 0;
    DWORD dwBlock = 0, dwSingle = 0;
    while (oSingle.GetSync(bySingle, dwSingle)) {
      ASSERT_TRUE(oBlock.GetSync(byBlock, dwBlock));
      EXPECT_EQ(bySingle, byBlock);
      EXPECT_EQ(77u, dwBlock);
    }
    // Both sync rings must run out together.
    EXPECT_FALSE(oBlock.GetSync(byBlock, dwBlock));
  }
  CMIDIBufferRXDriver oDriver;
  EXPECT_EQ(0, oDriver.Put(nullptr, 0, 0));
}

// Producers on several threads, serialised by one lock as the application's are, while the
// engine thread drains: every byte arrives once, in order per producer (run under TSan).
TEST(MIDIBufferRXDriverTest, ProducersOnOtherThreadsAndTheEngineReaderDoNotRace) {
  CMIDIBufferRXDriver oDriver;
  constexpr int kProducers = 3;
  constexpr int kMessagesEach = 20000;
  std::mutex oPutLock;
  std::atomic<int> nDone{0};
  std::vector<std::thread> vThreads;
  for (int p = 0; p < kProducers; ++p) {
    vThreads.emplace_back([&, p] {
      for (int i = 0; i < kMessagesEach; ++i) {
        // The lock covers both puts, so another producer cannot split a message. Waiting for room
        // while holding it is no deadlock, since the reader takes no lock; at most 4094 waiting
        // bytes leave space for two.
        std::lock_guard<std::mutex> oGuard(oPutLock);
        // Two-byte messages: the producer number and a running 7-bit count.
        while (oDriver.GetCount() > 4094) std::this_thread::yield();
        oDriver.Put(BYTE(0xC0 + p), 0);
        oDriver.Put(BYTE(i & 0x7F), 0);
      }
      nDone.fetch_add(1);
    });
  }
  int anNext[kProducers] = {};
  int nReceived = 0;
  // nDone is read before the count. The other way round, a producer could put its last message and
  // finish between the two reads, and the loop would end with bytes still waiting.
  while (nDone.load() < kProducers || oDriver.GetCount() > 0) {
    // One waiting byte is half a message; its second half is still to come.
    if (oDriver.GetCount() < 2) {
      std::this_thread::yield();
      continue;
    }
    const int nStatus = oDriver.GetByte();
    const int nData = oDriver.GetByte();
    const int p = nStatus - 0xC0;
    ASSERT_TRUE(p >= 0 && p < kProducers);
    // The expected count is masked as the sent one was: after 127 comes 0.
    ASSERT_EQ(anNext[p] & 0x7F, nData);
    ++anNext[p];
    ++nReceived;
  }
  for (std::thread& ro : vThreads) ro.join();
  EXPECT_EQ(kProducers * kMessagesEach, nReceived);
  EXPECT_EQ(0u, oDriver.GetDroppedCount());
}
