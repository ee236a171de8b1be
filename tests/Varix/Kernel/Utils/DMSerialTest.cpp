/*
 * Passes objects through memory streams and checks their framing: fill up to a 4-byte boundary, a
 * 16-bit class id with the low byte first, then the body. On reading, the id is looked up in the
 * class registry, whose entry creates the object, unless the caller supplies one of the same
 * class. The registry is shared by the whole process: one case adds classes to it and the last one
 * destroys it.
 */
#include "Varix/Kernel/Utils/DMSerial.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/Utils/RTClassList.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "support/DiagnosticCapture.h"
#include "support/SerialTestClasses.h"

namespace {

TEST(DMSerial, WritesIdOnBoundaryAndReadsNewObjectBack) {
  alignas(4) BYTE abyBuffer[16] = {};
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyBuffer, sizeof(abyBuffer));
  // One byte in front puts the object off the boundary, so three fill bytes must follow before the
  // id at offset 4.
  oOut.PutUInt8(0xAA);
  test::CPair oPair;
  oPair.m_shFirst = -2;
  oPair.m_dwSecond = 0x01020304;
  ASSERT_TRUE(oPair.WriteObject(oOut));
  const BYTE abyExpected[] = {0xAA, 0, 0, 0, 0x02, 0x7F, 0xFE, 0xFF, 4, 3, 2, 1};
  ASSERT_EQ(oOut.GetOffset(), sizeof(abyExpected));
  EXPECT_EQ(std::memcmp(abyBuffer, abyExpected, sizeof(abyExpected)), 0);

  CBufStream oIn;
  oIn.OpenRead(abyBuffer, sizeof(abyExpected));
  // Skips just the leading byte; the fill is left for ReadObject to step over.
  oIn.Skip(1);
  // With null for the existing object a new one is created, and the caller owns it.
  CDMSerial* poRead = CDMSerial::ReadObject(nullptr, oIn);
  ASSERT_NE(poRead, nullptr);
  // The class must be certain before the casts below, which check nothing at run time.
  ASSERT_EQ(poRead->GetClassInfo(), &test::CPair::sm_oClassInfo);
  EXPECT_EQ(static_cast<test::CPair*>(poRead)->m_shFirst, -2);
  EXPECT_EQ(static_cast<test::CPair*>(poRead)->m_dwSecond, 0x01020304u);
  delete poRead;
}

// Without a class the length of the body is unknown, so the stream stays right behind the two id
// bytes.
TEST(DMSerial, UnknownClassIdGivesNullWithoutReadingFurther) {
  alignas(4) const BYTE abyData[] = {7, 0, 1, 2, 3, 4};
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  test::CaptureDiagnostics();
  EXPECT_EQ(CDMSerial::ReadObject(nullptr, oIn), nullptr);
  EXPECT_EQ(test::CapturedDiagnostics(), "CDMSerial::ReadObject - Unknown class id 7\n");
  EXPECT_EQ(oIn.GetOffset(), 2u);
}

// The id 0x7F01 is 32513, while the pair has 0x7F02, 32514. The mismatch is found before the body
// is read, so the pair keeps its 5.
TEST(DMSerial, ExistingObjectOfOtherClassStaysUntouched) {
  alignas(4) const BYTE abyData[] = {0x01, 0x7F, 0, 0, 0, 0, 0, 0};  // a blob
  test::CPair oPair;
  oPair.m_shFirst = 5;
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  test::CaptureDiagnostics();
  EXPECT_EQ(CDMSerial::ReadObject(&oPair, oIn), nullptr);
  EXPECT_EQ(test::CapturedDiagnostics(),
            "CDMSerial::ReadObject - Class id 32513 where 32514 was expected\n");
  EXPECT_EQ(oPair.m_shFirst, 5);

  oIn.Close();
  oIn.OpenRead(abyData, sizeof(abyData));
  EXPECT_FALSE(oPair.ReadObjectInto(oIn));
  test::CBlob oBlob;
  oIn.Close();
  oIn.OpenRead(abyData, sizeof(abyData));
  // The same bytes are valid for a blob, which is filled in place and returned itself, not as a
  // new object.
  EXPECT_EQ(CDMSerial::ReadObject(&oBlob, oIn), &oBlob);
}

TEST(DMSerial, ReadObjectIntoRefreshesExistingObject) {
  alignas(4) const BYTE abyData[] = {0x02, 0x7F, 9, 0, 8, 0, 0, 0};
  test::CPair oPair;
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  EXPECT_TRUE(oPair.ReadObjectInto(oIn));
  EXPECT_EQ(oPair.m_shFirst, 9);
  EXPECT_EQ(oPair.m_dwSecond, 8u);
}

// The object already exists when its body fails. ReadObject destroys it and returns null, so the
// caller has nothing to delete.
TEST(DMSerial, FailedBodyDestroysNewObject) {
  // A blob claiming 100 bytes with 2 behind it.
  alignas(4) const BYTE abyData[] = {0x01, 0x7F, 100, 0, 0, 0, 1, 2};
  // Compared with the count before, as blobs of other cases could still be alive.
  const int iLiveBefore = test::CBlob::sm_iLive;
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  EXPECT_EQ(CDMSerial::ReadObject(nullptr, oIn), nullptr);
  EXPECT_EQ(test::CBlob::sm_iLive, iLiveBefore);
}

// The fill depends on the address of the data, not on the stream offset. Starting at byte 1 of the
// aligned array, three fill bytes are needed and two are there, so the valid id in them is not
// seen.
TEST(DMSerial, TruncatedFramingGivesNull) {
  alignas(4) const BYTE abyData[] = {0xAA, 0x01, 0x7F};
  struct {
    DWORD dwStart, dwLength;
    const char* pszMessage;
  } const aCases[] = {{0, 1, "CDMSerial::ReadObject - Data ends inside the class id\n"},
                      {1, 2, "CDMSerial::ReadObject - Data ends inside the alignment fill\n"},
                      {0, 0, "CDMSerial::ReadObject - Data ends inside the class id\n"}};
  for (const auto& rCase : aCases) {
    CBufStream oIn;
    oIn.OpenRead(abyData + rCase.dwStart, rCase.dwLength);
    test::CaptureDiagnostics();
    EXPECT_EQ(CDMSerial::ReadObject(nullptr, oIn), nullptr);
    EXPECT_EQ(test::CapturedDiagnostics(), rCase.pszMessage);
  }
}

// The refusal comes before any fill or id is written, so the stream stays at offset 0. Without a
// descriptor there is no id to compare, and ReadHeader succeeds.
TEST(DMSerial, ObjectWithoutDescriptorIsNotWritten) {
  BYTE abyBuffer[8] = {};
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyBuffer, sizeof(abyBuffer));
  test::CPlain oPlain;
  test::CaptureDiagnostics();
  EXPECT_FALSE(oPlain.WriteObject(oOut));
  EXPECT_EQ(test::CapturedDiagnostics(), "CDMSerial::WriteObject - Object not serializable\n");
  EXPECT_EQ(oOut.GetOffset(), 0u);
  EXPECT_TRUE(oPlain.ReadHeader(oOut));
}

TEST(DMSerial, ReadHeaderChecksTheId) {
  alignas(4) const BYTE abyData[] = {0x02, 0x7F, 0x01, 0x7F};
  test::CPair oPair;
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  EXPECT_TRUE(oPair.ReadHeader(oIn));
  EXPECT_FALSE(oPair.ReadHeader(oIn));
  EXPECT_FALSE(oPair.ReadHeader(oIn));  // nothing left
}

CDMSerial* CreateNothing() { return nullptr; }
void DestroyNothing(CDMSerial**) {}

// The registry keeps pointers to the descriptors, not copies, so they are static and outlive the
// registration. A second descriptor for a known id is refused and the first stays in force.
TEST(RTClassList, FirstRegistrationOfAnIdStaysAndListGrows) {
  static const SRTClassInfo oImpostor = {test::CPair::kwClassId, &CreateNothing, &DestroyNothing};
  EXPECT_FALSE(CDMSerial::RegisterClass(&oImpostor));
  EXPECT_EQ(CRTClassList::Find(test::CPair::kwClassId), &test::CPair::sm_oClassInfo);
  EXPECT_EQ(CRTClassList::Find(CSerializedObjPool::kwClassId), &CSerializedObjPool::sm_oClassInfo);
  EXPECT_EQ(CRTClassList::Find(7), nullptr);

  // Past the first capacity of 16 and a growth step.
  static SRTClassInfo aoMany[30];
  const WORD wBefore = CRTClassList::GetCount();
  for (WORD w = 0; w < 30; ++w) {
    aoMany[w] = {static_cast<WORD>(0x7E00 + w), &CreateNothing, &DestroyNothing};
    EXPECT_TRUE(CDMSerial::RegisterClass(&aoMany[w]));
  }
  EXPECT_EQ(CRTClassList::GetCount(), wBefore + 30);
  // Growing the list must lose no entry, neither the new ones nor those registered before.
  for (WORD w = 0; w < 30; ++w) EXPECT_EQ(CRTClassList::Find(0x7E00 + w), &aoMany[w]);
  EXPECT_EQ(CRTClassList::Find(test::CBlob::kwClassId), &test::CBlob::sm_oClassInfo);

  // A create function that gives nothing reads as null.
  alignas(4) const BYTE abyData[] = {0x05, 0x7E};
  // The id 0x7E05 belongs to one of the thirty classes above, so the lookup succeeds and
  // CreateNothing supplies the null.
  CBufStream oIn;
  oIn.OpenRead(abyData, sizeof(abyData));
  EXPECT_EQ(CDMSerial::ReadObject(nullptr, oIn), nullptr);
}

// A case run after this one in the same process would find no classes. Lookup and count must still
// work on the destroyed registry.
TEST(RTClassList, DestroyedRegistryFindsNoClasses) {
  ASSERT_NE(CRTClassList::Find(test::CBlob::kwClassId), nullptr);
  CRTClassList::Destroy();
  EXPECT_EQ(CRTClassList::Find(test::CBlob::kwClassId), nullptr);
  EXPECT_EQ(CRTClassList::GetCount(), 0);
}

}  // namespace
