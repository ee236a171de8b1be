/*
 * Checks how a parameter text is split into keys and values. Entries are counted with duplicates,
 * so "A=1, B=2, A=3" gives 3 while A reads "3". Keys are case-sensitive, a key without = has an
 * empty value, and null text gives an empty list.
 */
#include <gtest/gtest.h>

#include "Varix/Kernel/ModBase/ModuleParamList.h"

TEST(ModuleParamListTest, LastOccurrenceOfAKeyWins) {
  struct SCase {
    const char* pszText;
    const char* pszKey;
    const char* pszValue;  // null: absent
    int32_t nCount;
  } const aCases[] = {
      {"WHEEL=CommonWheel", "WHEEL", "CommonWheel", 1},
      {"A=1, B=2, A=3", "A", "3", 3},
      {"A=1, B=2, A=3", "B", "2", 3},
      {"A=1, B=2", "a", nullptr, 2},
      {"A", "A", "", 1},
      {"", "A", nullptr, 0},
      {nullptr, "A", nullptr, 0},
  };
  for (const SCase& ro : aCases) {
    CModuleParamList oList(ro.pszText, ", ");
    SCOPED_TRACE(ro.pszText ? ro.pszText : "(null)");
    EXPECT_EQ(ro.nCount, oList.GetCount());
    if (ro.pszValue)
      EXPECT_STREQ(ro.pszValue, oList.GetValue(ro.pszKey));
    else
      EXPECT_EQ(nullptr, oList.GetValue(ro.pszKey));
  }
}

TEST(ModuleParamListTest, TwoListsParseIndependently) {
  CModuleParamList oA("X=1, Y=2", ", ");
  CModuleParamList oB("Y=5", ", ");
  EXPECT_STREQ("2", oA.GetValue("Y"));
  EXPECT_STREQ("5", oB.GetValue("Y"));
  // Read again after oB was parsed, to show that the lists share no parsing state.
  EXPECT_STREQ("1", oA.GetValue("X"));
}
