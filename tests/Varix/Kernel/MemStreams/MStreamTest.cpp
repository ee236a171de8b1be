/*
 * Checks the memory stream's typed reads and writes, seeking, alignment, error flags and buffer
 * growth. One cursor serves reading, writing and seeking, and a stream must be opened for read or
 * write before use and closed before it is opened again. CBufStream works on a buffer given by the
 * caller and cannot grow, while CGrowingStream supplies the Reallocate hook that lets writes
 * enlarge the buffer. Running out of data or room is reported through GetError and short counts,
 * but a broken precondition is an assertion.
 */
#include "Varix/Kernel/MemStreams/MStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"

namespace {

// A stream whose buffer grows in a vector, to show the growth path of writes.
class CGrowingStream : public CMStream {
 public:
  explicit CGrowingStream(DWORD dwGrowthStep) : CMStream(dwGrowthStep) {}
  std::vector<DWORD> m_adwRequests;

 protected:
  // Records each requested size for the tests. The resize keeps the bytes already written but may
  // move them, so the new address has to be returned.
  BYTE* Reallocate(BYTE*, DWORD dwNewSize) override {
    m_adwRequests.push_back(dwNewSize);
    m_abyStore.resize(dwNewSize);
    return m_abyStore.data();
  }
  BOOL Refill(DWORD) override { return FALSE; }

 private:
  std::vector<BYTE> m_abyStore;
};

TEST(MStream, TypedValuesAreLittleEndianAndReadBackInOrder) {
  alignas(4) BYTE abyBuffer[64] = {};
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyBuffer, sizeof(abyBuffer));
  oOut.PutUInt8(0xA1).PutInt8(-2).PutBool(true).PutChar('z');
  oOut.PutInt16(-3).PutUInt16(0x1234);
  oOut.PutInt32(-4).PutUInt32(0x89ABCDEF).PutBool32(TRUE).PutFloat(1.5f).PutWChar(U'\u00e9');
  oOut.PutString("ab");
  oOut.PutWString(U"c");
  ASSERT_EQ(oOut.GetError(), 0u);
  // Four one-byte values, two of 2 bytes, five of 4 bytes, "ab" with its zero, and one wide
  // character with a 4-byte zero make 39. No padding is inserted, so the wide string starts at
  // offset 31.
  ASSERT_EQ(oOut.GetOffset(), 4u + 4u + 20u + 3u + 8u);

  const BYTE abyExpected[] = {0xA1, 0xFE, 0x01, 'z',  0xFD, 0xFF, 0x34, 0x12, 0xFC, 0xFF,
                              0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0xC0, 0x3F, 0xE9, 0x00, 0x00, 0x00, 'a',  'b',
                              0x00, 'c',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(abyBuffer, abyExpected, sizeof(abyExpected)), 0);

  CBufStream oIn;
  // The view covers just the 39 bytes written, so that a complete read leaves nothing remaining.
  oIn.OpenRead(abyBuffer, oOut.GetOffset());
  uint8_t by = 0; int8_t ch = 0; bool b = false; char c = 0; int16_t sh = 0; uint16_t w = 0;
  int32_t i = 0; uint32_t dw = 0; BOOL b32 = FALSE; float f = 0; char32_t wc = 0;
  oIn.GetUInt8(by).GetInt8(ch).GetBool(b).GetChar(c).GetInt16(sh).GetUInt16(w);
  oIn.GetInt32(i).GetUInt32(dw).GetBool32(b32).GetFloat(f).GetWChar(wc);
  std::string s; std::u32string ws;
  oIn.GetString(s);
  oIn.GetWString(ws);
  EXPECT_EQ(by, 0xA1); EXPECT_EQ(ch, -2); EXPECT_TRUE(b); EXPECT_EQ(c, 'z');
  EXPECT_EQ(sh, -3); EXPECT_EQ(w, 0x1234); EXPECT_EQ(i, -4); EXPECT_EQ(dw, 0x89ABCDEFu);
  EXPECT_EQ(b32, TRUE); EXPECT_EQ(f, 1.5f); EXPECT_EQ(wc, U'\u00e9');
  EXPECT_EQ(s, "ab"); EXPECT_EQ(ws, U"c");
  EXPECT_EQ(oIn.GetRemaining(), 0u);
  EXPECT_EQ(oIn.GetError(), 0u);
}

TEST(MStream, ReadAndSkipPastEndAreShortAndFlagged) {
  const BYTE abyData[3] = {1, 2, 3};
  for (bool bSkip : {false, true}) {
    CBufStream oIn;
    oIn.OpenRead(abyData, sizeof(abyData));
    BYTE abyOut[4] = {};
    // Asking for 4 of 3 bytes delivers the 3 that exist and sets the error; the cursor then stands
    // at the end and a further read gives 0.
    EXPECT_EQ(bSkip ? oIn.Skip(4) : oIn.Read(abyOut, 4), 3u);
    EXPECT_EQ(oIn.GetError(), CMStream::kdwErrorShortData);
    EXPECT_EQ(oIn.GetRemaining(), 0u);
    EXPECT_EQ(oIn.Read(abyOut, 1), 0u);
    EXPECT_EQ(oIn.GetError(), CMStream::kdwErrorShortData);
  }
}

TEST(MStream, WritePastRoomOfBufStreamWritesNothing) {
  BYTE abyBuffer[4] = {9, 9, 9, 9};
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyBuffer, sizeof(abyBuffer));
  ASSERT_EQ(oOut.Write("ab", 2), 2u);
  // Write is all or nothing: 3 bytes do not fit the 2 left, so the cursor and the buffer stay as
  // they were.
  EXPECT_EQ(oOut.Write("cde", 3), 0u);
  EXPECT_EQ(oOut.GetError(), CMStream::kdwErrorNoRoom);
  EXPECT_EQ(oOut.GetOffset(), 2u);
  EXPECT_EQ(abyBuffer[2], 9);
  EXPECT_EQ(oOut.Write("", 0), 0u);
  EXPECT_EQ(oOut.GetOffset(), 2u);
  EXPECT_EQ(oOut.GetDataPointer(3), nullptr);
  // A string that does not fit gets no terminator.
  oOut.PutString("xyz");
  // Unlike Write, PutString stores the characters that fit: x and y fill the last two bytes, and z
  // is lost along with the zero.
  EXPECT_EQ(abyBuffer[2], 'x');
  EXPECT_EQ(abyBuffer[3], 'y');
}

TEST(MStream, WriteGrowsByGrowthStepThroughHook) {
  CGrowingStream oOut(16);
  // Starting without a buffer makes the very first write go through Reallocate.
  oOut.Open(CMStream::omWrite, nullptr, 0);
  oOut.PutUInt32(7);
  // The request is the offset plus the bytes needed plus the growth step: 0 + 4 + 16 = 20.
  ASSERT_EQ(oOut.m_adwRequests, std::vector<DWORD>{4 + 16});
  oOut.Write("0123456789abcdef", 16);  // fits the 16 bytes left
  EXPECT_EQ(oOut.m_adwRequests, std::vector<DWORD>{20});
  oOut.Write("!", 1);  // needs 20 + 1 + 16
  EXPECT_EQ(oOut.m_adwRequests, (std::vector<DWORD>{20, 37}));
  EXPECT_EQ(oOut.GetOffset(), 21u);
  // Only 37 - 21 = 16 bytes are free, so asking for 32 grows the buffer to 69. The pointer is room
  // at the cursor, which does not move.
  BYTE* pbyRoom = oOut.GetDataPointer(32);
  ASSERT_NE(pbyRoom, nullptr);
  EXPECT_EQ(pbyRoom, oOut.GetPosition());
  EXPECT_EQ(oOut.GetLength(), 21u + 32u + 16u);
  EXPECT_EQ(oOut.GetError(), 0u);
  uint32_t dwFirst = 0;
  // The first value must have survived every reallocation since.
  std::memcpy(&dwFirst, oOut.GetBegin(), 4);
  EXPECT_EQ(dwFirst, 7u);
}

TEST(MStream, SeekEvenWorksOnTheAddress) {
  alignas(4) BYTE abyBuffer[12] = {};
  CBufStream oIn;
  oIn.OpenRead(abyBuffer + 1, 11);  // the view starts off a boundary
  oIn.SeekEven();
  // Offset 3 lies at address 4 of the aligned buffer. A repeated call stays there, and after one
  // more byte the next boundary, address 8, is offset 7.
  EXPECT_EQ(oIn.GetOffset(), 3u);
  oIn.SeekEven();
  EXPECT_EQ(oIn.GetOffset(), 3u);
  oIn.Skip(1);
  oIn.SeekEven();
  EXPECT_EQ(oIn.GetOffset(), 7u);

  std::memset(abyBuffer, 0xEE, sizeof(abyBuffer));
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyBuffer, sizeof(abyBuffer));
  oOut.PutUInt8(1);
  // When writing, the skipped bytes are filled with zeros: offsets 1 to 3 are cleared and offset 4
  // keeps 0xEE.
  oOut.SeekEven();
  EXPECT_EQ(oOut.GetOffset(), 4u);
  const BYTE abyExpected[] = {1, 0, 0, 0, 0xEE};
  EXPECT_EQ(std::memcmp(abyBuffer, abyExpected, sizeof(abyExpected)), 0);
}

TEST(MStream, SeeksAreRelativeToBeginAndCursor) {
  const BYTE abyData[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  oIn.SeekFromBegin(5);
  oIn.SeekFromCurrent(-2);
  BYTE by = 0;
  oIn.GetUInt8(by);
  EXPECT_EQ(by, 3);
  // The position just behind the last byte is a valid target and sets no error.
  oIn.SeekFromBegin(8);
  EXPECT_EQ(oIn.GetRemaining(), 0u);
  EXPECT_EQ(oIn.GetError(), 0u);
}

TEST(MStream, StringEndsAtItsZeroOrAtTheEndOfData) {
  const BYTE abyData[] = {'a', 'b', 0, 'x', 'y'};
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  // Starts with old text to show that GetString replaces it.
  std::string s = "old";
  oIn.GetString(s);
  EXPECT_EQ(s, "ab");
  // The zero is consumed too, so the next string starts at x.
  EXPECT_EQ(oIn.GetOffset(), 3u);
  oIn.GetString(s);
  EXPECT_EQ(s, "xy");
  EXPECT_EQ(oIn.GetError(), 0u);
}

TEST(MStream, ConstDataPointerNeedsTheWholeCount) {
  const BYTE abyData[6] = {};
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  oIn.Skip(2);
  EXPECT_EQ(oIn.GetConstDataPointer(4), abyData + 2);
  // Four bytes remain after the skip. Asking for five gives null, not a shorter range, and none of
  // these calls moves the cursor.
  EXPECT_EQ(oIn.GetConstDataPointer(5), nullptr);
  EXPECT_EQ(oIn.GetDataPointer(4), abyData + 2);
  EXPECT_EQ(oIn.GetOffset(), 2u);
}

TEST(MStream, CloseKeepsTheBufferAndAllowsReopening) {
  BYTE abyData[4] = {5, 6, 7, 8};
  CBufStream oStream;
  oStream.OpenRead(abyData, 4);
  oStream.Skip(2);
  oStream.Close();
  EXPECT_EQ(oStream.GetStatus(), CMStream::stClose);
  EXPECT_EQ(oStream.GetOffset(), 2u);
  // Reopening may change the mode and the length, and puts the cursor back to 0.
  oStream.Open(CMStream::omWrite, abyData, 2);
  EXPECT_EQ(oStream.GetStatus(), CMStream::stOpenWrite);
  EXPECT_EQ(oStream.GetOffset(), 0u);
  EXPECT_EQ(abyData[0], 5);
}

TEST(MStreamDeathTest, PreconditionsAreAsserted) {
  BYTE abyData[4] = {};
  CBufStream oStream;
  // Each death statement runs in a child process, so the stream here keeps its state from one
  // check to the next.
  EXPECT_DEATH(oStream.Skip(1), "IsOpen");
  EXPECT_DEATH(oStream.SeekEven(), "IsOpen");
  oStream.OpenRead(abyData, 3);
  EXPECT_DEATH(oStream.OpenRead(abyData, 3), "m_eStatus == stClose");
  EXPECT_DEATH(oStream.Write(abyData, 1), "m_eStatus == stOpenWrite");
  EXPECT_DEATH(oStream.SeekFromBegin(-1), "iOffset >= 0");
  EXPECT_DEATH(oStream.SeekFromBegin(4), "llOffset <= ");
  EXPECT_DEATH(oStream.SeekFromCurrent(-1), "llOffset >= 0");
  // Three bytes cannot supply four, and only a stream open for writing may try to make room.
  EXPECT_DEATH(oStream.GetDataPointer(4), "m_eStatus == stOpenWrite");
  oStream.Skip(3);
  alignas(4) BYTE abyAligned[4] = {};
  CBufStream oUnaligned;
  oUnaligned.OpenRead(abyAligned, 1);
  // The cursor is now one byte past a boundary and needs 3 bytes to reach the next, but none
  // remain.
  oUnaligned.Skip(1);
  EXPECT_DEATH(oUnaligned.SeekEven(), "dwFill <= GetRemaining");
}

}  // namespace
