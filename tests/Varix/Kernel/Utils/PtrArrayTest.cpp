/*
 * Tests the pointer array and its variant with lookup by name: adding, inserting, removing,
 * capacity, and who deletes the elements. CItem's destructor appends its name to g_vDeleted, so a
 * test can see which elements were released and in what order. Arrays built with FALSE as third
 * argument only refer to their elements, which lets those tests use objects on the stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Varix/Kernel/Utils/NamedObjectBase.h"
#include "Varix/Kernel/Utils/NamedPtrArray.h"
#include "Varix/Kernel/Utils/PtrArray.h"

namespace {
std::vector<std::string> g_vDeleted;

class CItem : public CNamedObjectBase {
 public:
  explicit CItem(const char* psz) : CNamedObjectBase(psz) {}
  ~CItem() override { g_vDeleted.push_back(GetName()); }
};

class PtrArrayTest : public ::testing::Test {
 protected:
  // Items local to a test add their names after its last check, so the list has to be cleared
  // before the next one.
  void SetUp() override { g_vDeleted.clear(); }
};
}  // namespace

TEST_F(PtrArrayTest, FindOfAbsentPointerGivesNotFoundAndRemoveAtIgnoresIt) {
  TPtrArray<CItem> aItems;
  CItem oOther("other");
  CItem* po = new CItem("a");
  EXPECT_EQ(0, aItems.Add(po));
  EXPECT_EQ(VARIX_NOT_FOUND, aItems.Find(&oOther));
  // The result of a failed Find can be passed straight to RemoveAt, which then changes nothing.
  EXPECT_EQ(FALSE, aItems.RemoveAt(VARIX_NOT_FOUND, TRUE));
  EXPECT_EQ(FALSE, aItems.RemoveAt(-1, TRUE));
  EXPECT_EQ(1, aItems.GetCount());
  EXPECT_EQ(nullptr, aItems.GetAt(1));
}

TEST_F(PtrArrayTest, FixedArrayAcceptsExactlyItsCapacity) {
  // A first argument of 0 with a second of 2 gives two places and no growth, so the third Add
  // reports VARIX_NOT_FOUND.
  TPtrArray<CItem> aItems(0, 2, FALSE);
  CItem o1("1"), o2("2"), o3("3");
  EXPECT_EQ(0, aItems.Add(&o1));
  EXPECT_EQ(1, aItems.Add(&o2));
  EXPECT_EQ(VARIX_NOT_FOUND, aItems.Add(&o3));
  EXPECT_EQ(2, aItems.GetCount());
}

TEST_F(PtrArrayTest, RemoveAllReleasesOwnedElementsLastFirst) {
  {
    TPtrArray<CItem> aOwning;
    aOwning.Add(new CItem("a"));
    aOwning.Add(new CItem("b"));
    aOwning.Add(new CItem("c"));
    aOwning.RemoveAll();
    EXPECT_EQ(0, aOwning.GetCapacity());
  }
  // Checked after the array's own destructor has run as well, so a second release of an element
  // would show here.
  EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), g_vDeleted);
}

TEST_F(PtrArrayTest, NonOwningArrayReleasesNothing) {
  CItem oA("a");
  {
    TPtrArray<CItem> aView(1, 0, FALSE);
    aView.Add(&oA);
    aView.RemoveAll();
    // An array emptied by RemoveAll takes elements again.
    aView.Add(&oA);
    EXPECT_TRUE(aView.Remove(&oA));
  }
  // oA is still alive at this point, so a name in the list could only come from the array.
  EXPECT_TRUE(g_vDeleted.empty());
}

TEST_F(PtrArrayTest, RemoveAtWithoutReleaseKeepsTheElementAndMovesTheRestDown) {
  TPtrArray<CItem> aItems;
  CItem* poA = new CItem("a");
  aItems.Add(poA);
  aItems.Add(new CItem("b"));
  EXPECT_TRUE(aItems.RemoveAt(0, FALSE));
  EXPECT_TRUE(g_vDeleted.empty());
  EXPECT_STREQ("b", aItems.GetAt(0)->GetName());
  // With FALSE the array gave up the element without deleting it, which leaves that to the caller.
  delete poA;
}

TEST_F(PtrArrayTest, CompactShrinksToTheCountAndFreesAnEmptyArray) {
  TPtrArray<CItem> aItems(4, 0, TRUE);
  aItems.Add(new CItem("a"));
  // The first argument is the growth step: one Add makes room for 4.
  EXPECT_EQ(4, aItems.GetCapacity());
  aItems.Compact();
  EXPECT_EQ(1, aItems.GetCapacity());
  aItems.RemoveAt(0, TRUE);
  aItems.Compact();
  EXPECT_EQ(0, aItems.GetCapacity());
}

TEST_F(PtrArrayTest, InsertAtKeepsOrder) {
  TPtrArray<CItem> aItems(1, 0, FALSE);
  CItem oA("a"), oB("b"), oC("c");
  aItems.Add(&oA);
  aItems.Add(&oC);
  EXPECT_EQ(1, aItems.InsertAt(1, &oB));
  EXPECT_EQ(&oB, aItems[1]);
  EXPECT_EQ(&oC, aItems[2]);
}

TEST_F(PtrArrayTest, NamedLookupIsExactCaseSensitiveAndFirstMatch) {
  TNamedPtrArray<CItem> aItems;
  CItem* poFirst = new CItem("Arranger");
  aItems.Add(poFirst);
  aItems.Add(new CItem("Arranger"));
  EXPECT_EQ(poFirst, aItems.FindByName("Arranger"));
  EXPECT_EQ(nullptr, aItems.FindByName("arranger"));
  EXPECT_EQ(nullptr, aItems.FindByName("Arrange"));
  // A null name finds nothing and does no harm.
  EXPECT_EQ(nullptr, aItems.FindByName(nullptr));
}
