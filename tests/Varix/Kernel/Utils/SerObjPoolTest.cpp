/*
 * Tests a pool of serialized objects that is used where it lies in memory. A hand-written resource
 * is opened through a stream, the pool keeps pointers to its block and offset table, and single
 * objects are created from the block on request by handle. The other direction writes the pool
 * back and compares the bytes. The parameterized tests change or cut one field at a time and
 * expect a null result together with the exact diagnostic text. Since pools and blobs point into
 * the source bytes, these must outlive them.
 */
#include "Varix/Kernel/Utils/SerObjPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "support/DiagnosticCapture.h"
#include "support/SerialTestClasses.h"

namespace {

// A resource as stored: a pool (class id 10) of three test objects. The block starts at
// byte 6; every object's offset names the fill in front of its class id.
alignas(4) const BYTE kabyResource[] = {
    0x0A, 0x00,              //  0 class id 10
    28,   0,    0,    0,     //  2 N = 28
    0,    0,                 //  6 object 0 (offset 0): fill
    0x01, 0x7F,              //  8   blob
    3,    0,    0,    0,     // 10   length 3
    'a',  'b',  'c',         // 14   bytes
    0,    0,    0,           // 17 object 1 (offset 11): fill
    0x02, 0x7F,              // 20   pair
    0xFB, 0xFF,              // 22   -5
    4,    3,    2,    1,     // 24   0x01020304
    0x01, 0x7F,              // 28 object 2 (offset 22): blob
    0,    0,    0,    0,     // 30   length 0
    3,    0,    0,    0,     // 34 count 3
    0,    0,                 // 38 fill
    0,    0,    0,    0,     // 40 offsets
    11,   0,    0,    0,     //
    22,   0,    0,    0,     //
};
// The block begins after the 2-byte class id and the 4-byte size; the count follows at 6 + 28 =
// 34, and the table at 40 after two bytes of fill.
constexpr DWORD kdwBlockStart = 6;
constexpr DWORD kdwCountAt = 34;
constexpr DWORD kdwTableAt = 40;

// The caller owns the result and must check it for null. The stream may end here, as the pool
// points into pbyData and not into the stream; pbyData itself must outlive the pool.
CSerializedObjPool* ReadPool(const BYTE* pbyData, DWORD dwLength) {
  CBufStream oIn;
  oIn.OpenRead(pbyData, dwLength);
  return static_cast<CSerializedObjPool*>(CDMSerial::ReadObject(nullptr, oIn));
}

TEST(SerObjPool, ResourceIsReadInPlaceAndObjectsPointIntoIt) {
  CSerializedObjPool* poPool = ReadPool(kabyResource, sizeof(kabyResource));
  ASSERT_NE(poPool, nullptr);
  ASSERT_EQ(poPool->GetClassInfo(), &CSerializedObjPool::sm_oClassInfo);
  EXPECT_EQ(poPool->GetBlockSize(), 28u);
  EXPECT_EQ(poPool->GetObjectCount(), 3u);
  // Equal addresses, not just equal contents, show that nothing was copied.
  EXPECT_EQ(poPool->GetDataView().GetBegin(), kabyResource + kdwBlockStart);
  EXPECT_EQ(poPool->GetOffsetTable(), kabyResource + kdwTableAt);

  // On demand and in any order, as often as asked.
  CDMSerial* poPair = poPool->ReadObject(1);
  ASSERT_NE(poPair, nullptr);
  ASSERT_EQ(poPair->GetClassInfo(), &test::CPair::sm_oClassInfo);
  EXPECT_EQ(static_cast<test::CPair*>(poPair)->m_shFirst, -5);
  EXPECT_EQ(static_cast<test::CPair*>(poPair)->m_dwSecond, 0x01020304u);
  delete poPair;

  // The second pass must give the same as the first: reading an object uses nothing up, and the
  // blob deleted in between doesn't take the resource's bytes with it.
  for (int iPass = 0; iPass < 2; ++iPass) {
    CDMSerial* poBlob = poPool->ReadObject(0);
    ASSERT_NE(poBlob, nullptr);
    ASSERT_EQ(poBlob->GetClassInfo(), &test::CBlob::sm_oClassInfo);
    // Byte 14 is the block start 6, plus 2 bytes of fill, 2 of class id and 4 of length.
    EXPECT_EQ(static_cast<test::CBlob*>(poBlob)->m_pbyData, kabyResource + 14);
    EXPECT_EQ(static_cast<test::CBlob*>(poBlob)->m_dwLength, 3u);
    delete poBlob;
  }

  test::CBlob oExisting;
  // Given an existing object of the right class, the pool reads into it and returns the same
  // pointer. Object 1 is a pair, so reading it into a blob is refused.
  EXPECT_EQ(poPool->ReadObject(2, &oExisting), &oExisting);
  EXPECT_EQ(oExisting.m_dwLength, 0u);
  EXPECT_EQ(poPool->ReadObject(1, &oExisting), nullptr);
  delete poPool;
}

TEST(SerObjPool, WritingLoadedPoolBackGivesIdenticalBytes) {
  CSerializedObjPool* poPool = ReadPool(kabyResource, sizeof(kabyResource));
  ASSERT_NE(poPool, nullptr);
  delete poPool->ReadObject(2);  // reading objects leaves nothing behind in the pool

  alignas(4) BYTE abyOut[sizeof(kabyResource) + 8];
  // The 0xEE pattern shows up any byte the writer steps over without setting, such as the
  // alignment fill, which has to be zero in the output.
  std::memset(abyOut, 0xEE, sizeof(abyOut));
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyOut, sizeof(abyOut));
  ASSERT_TRUE(poPool->WriteObject(oOut));
  ASSERT_EQ(oOut.GetOffset(), sizeof(kabyResource));
  EXPECT_EQ(std::memcmp(abyOut, kabyResource, sizeof(kabyResource)), 0);
  EXPECT_EQ(oOut.GetError(), 0u);
  delete poPool;
}

TEST(SerObjPool, WriteWithoutRoomFails) {
  CSerializedObjPool* poPool = ReadPool(kabyResource, sizeof(kabyResource));
  ASSERT_NE(poPool, nullptr);
  // One byte short of what the pool needs, so the last part written can't fit.
  alignas(4) BYTE abyOut[sizeof(kabyResource) - 1];
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyOut, sizeof(abyOut));
  EXPECT_FALSE(poPool->WriteObject(oOut));
  EXPECT_EQ(oOut.GetError(), CMStream::kdwErrorNoRoom);
  delete poPool;
}

TEST(SerObjPool, EmptyPoolReadsAndWritesBackTheSameBytes) {
  // Class id, block size 0, count 0 and two bytes of fill: 12 bytes with no block and no table.
  alignas(4) const BYTE abyEmpty[] = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A pool read from empty data and one never filled must behave alike. Only the first is on the
  // heap, hence the conditional delete at the end.
  for (bool bLoaded : {true, false}) {
    CSerializedObjPool oFresh;
    CSerializedObjPool* poPool = bLoaded ? ReadPool(abyEmpty, sizeof(abyEmpty)) : &oFresh;
    ASSERT_NE(poPool, nullptr);
    EXPECT_EQ(poPool->GetObjectCount(), 0u);
    EXPECT_EQ(poPool->ReadObject(0), nullptr);
    alignas(4) BYTE abyOut[16];
    std::memset(abyOut, 0xEE, sizeof(abyOut));
    CBufStream oOut;
    oOut.Open(CMStream::omWrite, abyOut, sizeof(abyOut));
    // Anything the write prints is taken away here and not compared.
    test::CaptureDiagnostics();
    ASSERT_TRUE(poPool->WriteObject(oOut));
    test::CapturedDiagnostics();
    EXPECT_EQ(oOut.GetOffset(), sizeof(abyEmpty));
    EXPECT_EQ(std::memcmp(abyOut, abyEmpty, sizeof(abyEmpty)), 0);
    if (bLoaded) delete poPool;
  }
}

// With its data view closed, the pool still knows its block size and offset table but has no bytes
// for the block. Writing then leaves a gap of 28 bytes and points the data view at that gap in the
// output, so abyOut must live as long as the view is used.
TEST(SerObjPool, PoolWithoutItsBlockReservesTheBlockInTheOutput) {
  CSerializedObjPool* poPool = ReadPool(kabyResource, sizeof(kabyResource));
  ASSERT_NE(poPool, nullptr);
  poPool->GetDataView().Close();
  // Zeroed so that the gap, which the writer leaves alone, compares equal to the zeros put into
  // abyExpected.
  alignas(4) BYTE abyOut[sizeof(kabyResource)] = {};
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyOut, sizeof(abyOut));
  ASSERT_TRUE(poPool->WriteObject(oOut));
  EXPECT_EQ(oOut.GetOffset(), sizeof(kabyResource));
  // Everything but the block, which is left for the owner to fill.
  std::vector<BYTE> abyExpected(kabyResource, kabyResource + sizeof(kabyResource));
  std::fill(abyExpected.begin() + kdwBlockStart, abyExpected.begin() + kdwCountAt, 0);
  EXPECT_EQ(std::vector<BYTE>(abyOut, abyOut + sizeof(abyOut)), abyExpected);
  EXPECT_EQ(poPool->GetDataView().GetBegin(), abyOut + kdwBlockStart);
  EXPECT_EQ(poPool->GetDataView().GetLength(), 28u);
  // Releasing makes the pool forget size and table, so neither can lead back into the buffers.
  EXPECT_TRUE(poPool->ReleaseResource());
  EXPECT_EQ(poPool->GetBlockSize(), 0u);
  EXPECT_EQ(poPool->GetOffsetTable(), nullptr);
  delete poPool;
}

// ReadHeader moves the stream past the whole pool and succeeds only if at least one more byte
// follows. The plain ReadObject accepts the same 52 bytes with nothing behind them, and one extra
// byte is enough to make ReadHeader succeed.
TEST(SerObjPool, ReadHeaderStepsOverBodyAndNeedsDataBehind) {
  std::vector<BYTE> abyData(kabyResource, kabyResource + sizeof(kabyResource));
  CSerializedObjPool oPool;
  {
    CBufStream oIn;
    oIn.OpenRead(abyData.data(), static_cast<DWORD>(abyData.size()));
    EXPECT_FALSE(oPool.ReadHeader(oIn));  // the body ends exactly at the end
  }
  {
    CBufStream oIn;
    oIn.OpenRead(abyData.data(), static_cast<DWORD>(abyData.size()));
    EXPECT_NE(CDMSerial::ReadObject(&oPool, oIn), nullptr);
  }
  abyData.push_back(0x55);
  CBufStream oIn;
  oIn.OpenRead(abyData.data(), static_cast<DWORD>(abyData.size()));
  EXPECT_TRUE(oPool.ReadHeader(oIn));
  // The stream stands on the first byte behind the pool, ready for the next item.
  EXPECT_EQ(oIn.GetOffset(), sizeof(kabyResource));
}

// Copied with memcpy because a field may lie at an odd position for its type, such as the block
// size at byte 2. The caller sees to it that dwAt + 4 stays within the data.
void PutDword(std::vector<BYTE>& rabyData, DWORD dwAt, DWORD dwValue) {
  std::memcpy(rabyData.data() + dwAt, &dwValue, sizeof(dwValue));
}

// One case of damaged data: the resource is cut to dwLength, then one field is overwritten. 0 can
// stand for "no field" because no case changes the class id at the start.
struct SMalformed {
  const char* pszName;
  DWORD dwLength;             // bytes of the resource kept
  DWORD dwAt, dwValue;        // a 32-bit field replaced (dwAt 0: none)
  const char* pszMessage;     // printed by the pool read
};

class MalformedPool : public ::testing::TestWithParam<SMalformed> {};

// Every field out of range is refused; the data is a heap copy of exactly its length, so that
// the sanitizer run catches any read past it.
TEST_P(MalformedPool, IsRefusedWithDiagnostic) {
  const SMalformed& roCase = GetParam();
  std::vector<BYTE> abyData(kabyResource, kabyResource + roCase.dwLength);
  if (roCase.dwAt != 0) PutDword(abyData, roCase.dwAt, roCase.dwValue);
  test::CaptureDiagnostics();
  CSerializedObjPool* poPool = ReadPool(abyData.data(), roCase.dwLength);
  const std::string sOutput = test::CapturedDiagnostics();
  EXPECT_EQ(poPool, nullptr);
  EXPECT_EQ(sOutput, roCase.pszMessage);

  // ReadHeader must refuse the same data; its text isn't compared.
  CSerializedObjPool oPool;
  CBufStream oIn;
  oIn.OpenRead(abyData.data(), roCase.dwLength);
  test::CaptureDiagnostics();
  EXPECT_FALSE(oPool.ReadHeader(oIn));
  test::CapturedDiagnostics();
}

// A length of 36 leaves 2 of the count's 4 bytes, and 38 leaves the count whole but no fill. Four
// table entries need 16 bytes where 12 remain. 0x40000001 entries times 4 bytes wraps to 4 in 32
// bits, which would seem to fit, so the reader has to compare without that multiplication
// overflowing. The last case lacks a single byte of the table.
INSTANTIATE_TEST_SUITE_P(
    Fields, MalformedPool,
    ::testing::Values(
        SMalformed{"NoBlockSize", 4, 0, 0, "CSerializedObjPool::Read - Data ends inside the block size\n"},
        SMalformed{"BlockPastData", sizeof(kabyResource), 2, 1000,
                   "CSerializedObjPool::Read - Object block of 1000 bytes exceeds the data\n"},
        SMalformed{"BlockSizeAllOnes", sizeof(kabyResource), 2, 0xFFFFFFFF,
                   "CSerializedObjPool::Read - Object block of 4294967295 bytes exceeds the data\n"},
        SMalformed{"NoCount", kdwCountAt + 2, 0, 0,
                   "CSerializedObjPool::Read - Data ends inside the object count\n"},
        SMalformed{"FillPastData", kdwCountAt + 4, 0, 0,
                   "CSerializedObjPool::Read - Data ends inside the alignment fill\n"},
        SMalformed{"TablePastData", sizeof(kabyResource), kdwCountAt, 4,
                   "CSerializedObjPool::Read - Offset table of 4 entries exceeds the data\n"},
        SMalformed{"TableSizeWrapsTo4", sizeof(kabyResource), kdwCountAt, 0x40000001,
                   "CSerializedObjPool::Read - Offset table of 1073741825 entries exceeds the data\n"},
        SMalformed{"CountAllOnes", sizeof(kabyResource), kdwCountAt, 0xFFFFFFFF,
                   "CSerializedObjPool::Read - Offset table of 4294967295 entries exceeds the data\n"},
        SMalformed{"TableCut", sizeof(kabyResource) - 1, 0, 0,
                   "CSerializedObjPool::Read - Offset table of 3 entries exceeds the data\n"}),
    [](const ::testing::TestParamInfo<SMalformed>& roInfo) { return roInfo.param.pszName; });

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const SMalformed& roCase, std::ostream* pOs) { *pOs << roCase.pszName; }

// One damaged object in a pool that is otherwise whole. hObj is the handle asked for, counted from
// 0; dwAt 0 again leaves the data unchanged.
struct SBadObject {
  const char* pszName;
  DWORD dwAt, dwValue;       // a 32-bit field replaced
  WORD hObj;
  const char* pszMessage;
};

void PrintTo(const SBadObject& roCase, std::ostream* pOs) { *pOs << roCase.pszName; }

class MalformedObject : public ::testing::TestWithParam<SBadObject> {};

// The pool loads (its read does not walk the table); the object asked for is refused.
TEST_P(MalformedObject, GivesNullWithDiagnostic) {
  const SBadObject& roCase = GetParam();
  std::vector<BYTE> abyData(kabyResource, kabyResource + sizeof(kabyResource));
  if (roCase.dwAt != 0) PutDword(abyData, roCase.dwAt, roCase.dwValue);
  CSerializedObjPool* poPool = ReadPool(abyData.data(), static_cast<DWORD>(abyData.size()));
  ASSERT_NE(poPool, nullptr);
  // When a blob is created and its body then turns out bad, the reader must delete it again; the
  // number of live blobs shows whether it did.
  const int iLiveBefore = test::CBlob::sm_iLive;
  test::CaptureDiagnostics();
  EXPECT_EQ(poPool->ReadObject(roCase.hObj), nullptr);
  EXPECT_EQ(test::CapturedDiagnostics(), roCase.pszMessage);
  EXPECT_EQ(test::CBlob::sm_iLive, iLiveBefore);
  // The others still read.
  CDMSerial* poPair = poPool->ReadObject(1);
  if (roCase.hObj != 1) {
    EXPECT_NE(poPair, nullptr);
  }
  delete poPair;
  delete poPool;
}

// Byte kdwTableAt + 8 is the table entry of object 2. Offset 28 equals the block size and is the
// first one outside. Offset 27 is the block's last byte, 33 in the resource, and aligning from
// there to 36 passes the block's end at 34. 0x00037F07 puts class id 0x7F07, decimal 32519, at
// byte 8 and keeps the low half of the length at 3. A blob of 100 bytes is refused without any
// text.
INSTANTIATE_TEST_SUITE_P(
    Fields, MalformedObject,
    ::testing::Values(
        SBadObject{"HandlePastCount", 0, 0, 3,
                   "CSerializedObjPool::SeekToObject - Handle 3 outside the pool of 3 objects\n"},
        SBadObject{"HandleMax", 0, 0, 0xFFFF,
                   "CSerializedObjPool::SeekToObject - Handle 65535 outside the pool of 3 objects\n"},
        SBadObject{"OffsetAtBlockEnd", kdwTableAt + 8, 28, 2,
                   "CSerializedObjPool::SeekToObject - Offset 28 of object 2 outside the block of 28 bytes\n"},
        SBadObject{"OffsetNegative", kdwTableAt + 8, 0xFFFFFFFC, 2,
                   "CSerializedObjPool::SeekToObject - Offset -4 of object 2 outside the block of 28 bytes\n"},
        SBadObject{"OffsetFillPastBlock", kdwTableAt + 8, 27, 2,
                   "CDMSerial::ReadObject - Data ends inside the alignment fill\n"},
        SBadObject{"UnknownClass", 8, 0x00037F07, 0, "CDMSerial::ReadObject - Unknown class id 32519\n"},
        SBadObject{"BodyPastBlock", 10, 100, 0, ""}));

}  // namespace
