/*
 * Checks the ring that holds outgoing MIDI bytes between the kernel side, which fills it with
 * Write, PutByte and SendSync, and the host side, which drains it with Get. It holds 4096 bytes,
 * and what does not fit is refused instead of overwriting older bytes. Write works on a driver
 * that was not opened, while PutByte and SendSync need Open first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"

TEST(MIDIBufferTXDriverTest, WriteAcceptsOnlyWhatFits) {
  CMIDIBufferTXDriver oDriver;
  std::vector<BYTE> vBytes(4090, 0x40);
  EXPECT_EQ(4090, oDriver.Write(vBytes.data(), 4090));
  EXPECT_EQ(6, oDriver.GetAvailableSpace());
  const BYTE aby[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Only the first six of the ten bytes go in, since 4096 - 4090 = 6; the full ring then takes
  // none.
  EXPECT_EQ(6, oDriver.Write(aby, 10));
  EXPECT_EQ(0, oDriver.Write(aby, 10));
  EXPECT_EQ(4096, oDriver.GetCount());
}

TEST(MIDIBufferTXDriverTest, PutByteAndSendSyncNeedAnOpenDriverWithRoom) {
  CMIDIBufferTXDriver oDriver;
  oDriver.PutByte(0xFE);
  EXPECT_EQ(FALSE, oDriver.SendSync(0xF8));
  EXPECT_EQ(0, oDriver.GetCount());
  ASSERT_EQ(TRUE, oDriver.Open(nullptr));
  oDriver.PutByte(0xFE);
  EXPECT_EQ(TRUE, oDriver.SendSync(0xF8));
  EXPECT_EQ(0xFE, oDriver.Get());
  EXPECT_EQ(0xF8, oDriver.Get());
  // Both earlier bytes were drained, so this fills the ring exactly and leaves SendSync no room.
  std::vector<BYTE> vBytes(4096, 0);
  oDriver.Write(vBytes.data(), 4096);
  EXPECT_EQ(FALSE, oDriver.SendSync(0xF8));
}

TEST(MIDIBufferTXDriverTest, ResetSyncDropsEverythingNotDrained) {
  CMIDIBufferTXDriver oDriver;
  const BYTE aby[3] = {0x90, 0x3C, 0x64};
  oDriver.Write(aby, 3);
  oDriver.ResetSync();
  EXPECT_EQ(0, oDriver.GetCount());
  EXPECT_EQ(5, oDriver.GetDriverKind());
}

// The host's block drain gives the bytes one-by-one gets would, across the end of the ring.
TEST(MIDIBufferTXDriverTest, BlockGetDrainsInOrderAcrossTheEndOfTheRing) {
  CMIDIBufferTXDriver oDriver;
  std::vector<BYTE> vBytes(4000);
  for (size_t i = 0; i < vBytes.size(); ++i) vBytes[i] = BYTE(i * 7);
  oDriver.Write(vBytes.data(), 4000);
  std::vector<BYTE> vOut(4096);
  EXPECT_EQ(4000, oDriver.Get(vOut.data(), 4096));
  // A second pattern, so that bytes left over from the first round cannot pass for the new ones.
  for (size_t i = 0; i < vBytes.size(); ++i) vBytes[i] = BYTE(i * 3 + 1);
  EXPECT_EQ(4000, oDriver.Write(vBytes.data(), 4000));  // wraps at 4096
  EXPECT_EQ(0, oDriver.Get(vOut.data(), 0));
  EXPECT_EQ(1, oDriver.Get(vOut.data(), 1));
  EXPECT_EQ(vBytes[0], vOut[0]);
  EXPECT_EQ(3999, oDriver.Get(vOut.data() + 1, 4096));
  EXPECT_EQ(vBytes, std::vector<BYTE>(vOut.begin(), vOut.begin() + 4000));
  EXPECT_EQ(0, oDriver.GetCount());
}
