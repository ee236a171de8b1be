/*
 * Exercises a resource table laid over an array of entries that the test owns: a lock turns row
 * and column into an index, checks the resource and returns a pointer to the entry as its handle.
 * Handles then give the data, size and position and are unlocked again. The table keeps using the
 * caller's array, so the array and the resource bytes must outlive it, and entries changed after
 * Init take effect.
 */
#include "OS/Cfg/Adapters/ResManAdapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "Varix/Libs/ArrLib/StyleResValidator.h"
#include "stylefix/DemoStyles.h"
#include "support/DiagnosticCapture.h"

using ResManAdapter::CTinyResTable;
using ResManAdapter::SResEntry;
using ResManAdapter::tHRES;

namespace {

class ResTableTest : public ::testing::Test {
 protected:
  // Forty entries in rows of 16 make two full rows and half of a third, so row 2 column 8 is the
  // first place outside. The filled entries are (0,3), (1,0) and (2,1).
  ResTableTest() : m_abyStyle(stylefix::MakePopStyle().Build()), m_atEntries(40, SResEntry{nullptr, 0, nullptr}) {
    for (int nEntry : {3, 16, 33}) m_atEntries[nEntry] = SResEntry{m_abyStyle.data(), Size(), nullptr};
    m_oTable.SetResourceCheck(&CStyleResValidator::Check);
    m_oTable.Init(m_atEntries.data(), static_cast<DWORD>(m_atEntries.size()), 16);
  }

  DWORD Size() const { return static_cast<DWORD>(m_abyStyle.size()); }

  std::vector<uint8_t> m_abyStyle;  // operator new storage: 4-aligned
  std::vector<SResEntry> m_atEntries;
  CTinyResTable m_oTable;
};

TEST_F(ResTableTest, LocksByRowAndColumnWithUnsignedIndex) {
  struct {
    DWORD dwRow, dwColumn;
    int nResult;
    int nEntry;
  } const atCases[] = {
      {0, 3, 0, 3},    {0, 16, 0, 16},  // column 16 of a 16-wide table is the first entry of row 1
      {1, 0, 0, 16},   {2, 1, 0, 33},   {0, 4, 1, -1},  // empty slot
      {2, 8, 1, -1},   // index 40: outside the table
      {0xFFFFFFFF, 0xFFFFFFFF, 1, -1},
  };
  // The index is row * 16 + column in unsigned arithmetic. The last case wraps to 0xFFFFFFEF,
  // which is out of range; as a signed number it would be -17 and slip under an upper limit.
  for (const auto& rtCase : atCases) {
    // The handle starts non-null so that a failed lock is seen to clear it.
    tHRES hRes = &m_atEntries[0];
    EXPECT_EQ(m_oTable.LockRes(2, rtCase.dwRow, rtCase.dwColumn, hRes), rtCase.nResult);
    EXPECT_EQ(hRes, rtCase.nEntry < 0 ? nullptr : &m_atEntries[rtCase.nEntry]);
  }
  // Entry 16 was locked twice, as (0,16) and as (1,0).
  EXPECT_EQ(m_oTable.GetLockCount(16), 2);
}

TEST_F(ResTableTest, EmptyEntryThenFilledEntry) {
  tHRES hRes;
  EXPECT_EQ(m_oTable.LockRes(2, 0, 0, hRes), 1);
  EXPECT_EQ(m_oTable.LockRes(2, 0, 3, hRes), 0);
  EXPECT_EQ(m_oTable.GetResPtr(hRes), m_abyStyle.data());
  EXPECT_EQ(m_oTable.GetResSize(hRes), Size());
}

TEST_F(ResTableTest, UnlockCountsDownAndStopsAtZero) {
  tHRES hRes;
  ASSERT_EQ(m_oTable.LockRes(2, 0, 3, hRes), 0);
  EXPECT_EQ(m_oTable.UnlockRes(hRes), 0);
  EXPECT_EQ(m_oTable.GetLockCount(3), 0);
  // An unlock at count zero still reports success, but does not wrap the count; only a null handle
  // gives 1.
  EXPECT_EQ(m_oTable.UnlockRes(hRes), 0);
  EXPECT_EQ(m_oTable.GetLockCount(3), 0);
  EXPECT_EQ(m_oTable.UnlockRes(nullptr), 1);
}

TEST_F(ResTableTest, PositionOfHandle) {
  tHRES hRes;
  ASSERT_EQ(m_oTable.LockRes(2, 2, 1, hRes), 0);
  DWORD dwFirst = 9, dwRow = 9, dwColumn = 9;
  EXPECT_EQ(m_oTable.GetResPosition(hRes, dwFirst, dwRow, dwColumn), 0);
  EXPECT_EQ(dwFirst, 0u);
  EXPECT_EQ(dwRow, 2u);
  EXPECT_EQ(dwColumn, 1u);
  EXPECT_EQ(m_oTable.GetResPosition(nullptr, dwFirst, dwRow, dwColumn), 1);
  EXPECT_EQ(dwRow, 0u);
}

TEST_F(ResTableTest, LockCountStopsAtItsLimit) {
  tHRES hRes;
  // The count may reach 255; one more lock is refused with a message and leaves the count as it
  // was.
  for (int n = 0; n < 255; ++n) ASSERT_EQ(m_oTable.LockRes(2, 0, 3, hRes), 0);
  test::CaptureDiagnostics();
  EXPECT_EQ(m_oTable.LockRes(2, 0, 3, hRes), 1);
  EXPECT_EQ(hRes, nullptr);
  EXPECT_NE(test::CapturedDiagnostics().find("CTinyResTable::LockRes - Lock count"), std::string::npos);
  EXPECT_EQ(m_oTable.GetLockCount(3), 255);
}

TEST_F(ResTableTest, DamagedResourceIsRefusedOnEveryLockAndReportedOnce) {
  std::vector<uint8_t> abyBad(m_abyStyle);
  abyBad[0] = 7;  // not the style class id
  // The entry is damaged after Init, so it is the lock that runs the check.
  m_atEntries[5] = SResEntry{abyBad.data(), Size(), nullptr};
  tHRES hRes = &m_atEntries[0];
  test::CaptureDiagnostics();
  EXPECT_EQ(m_oTable.LockRes(2, 0, 5, hRes), 1);
  EXPECT_EQ(hRes, nullptr);
  EXPECT_EQ(m_oTable.LockRes(2, 0, 5, hRes), 1);
  const std::string strOut = test::CapturedDiagnostics();
  EXPECT_EQ(strOut, "CStyleResValidator::Check - class id 7, not a style\n");
  EXPECT_EQ(m_oTable.GetLockCount(5), 0);
  EXPECT_EQ(m_oTable.LockRes(2, 0, 3, hRes), 0);  // the other styles stay usable
}

TEST_F(ResTableTest, StaticInstanceStartsEmpty) {
  tHRES hRes = &m_atEntries[0];
  EXPECT_EQ(CTinyResTable::Instance().LockRes(2, 0, 0, hRes), 1);
  EXPECT_EQ(hRes, nullptr);
}

using ResTableDeathTest = ResTableTest;

TEST_F(ResTableDeathTest, InvalidHandlesBreakPreconditions) {
  const SResEntry tForeign{nullptr, 0, nullptr};
  EXPECT_DEATH(m_oTable.GetResPtr(nullptr), "IsValidHandler\\(hRes\\)");
  EXPECT_DEATH(m_oTable.GetResSize(&tForeign), "IsValidHandler\\(hRes\\)");
  EXPECT_DEATH(m_oTable.UnlockRes(&tForeign), "IsValidHandler\\(hRes\\)");
  DWORD dw;
  // One past the last entry lies right at the array's end and must already be refused.
  EXPECT_DEATH(m_oTable.GetResPosition(&m_atEntries[0] + 40, dw, dw, dw), "IsValidHandler\\(hRes\\)");
}

}  // namespace
