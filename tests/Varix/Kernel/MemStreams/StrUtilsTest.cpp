/*
 * Checks decimal conversion into a string and a string kept inside a fixed buffer.
 */
#include "Varix/Kernel/MemStreams/StrUtils.h"

#include <gtest/gtest.h>

#include "Varix/Kernel/MemStreams/BoundedString.h"

TEST(StrUtils, AppendsDecimalForms) {
  struct {
    int32_t iValue;
    BOOL bAppend;
    const char* pszExpected;
  } const aCases[] = {{-12, TRUE, "x-12"},  {-12, FALSE, "-12"}, {0, TRUE, "x0"},
                      {407, TRUE, "x407"}, {2147483647, FALSE, "2147483647"},
                      {-2147483647 - 1, FALSE, "-2147483648"}};
  for (const auto& rCase : aCases) {
    // Starts with text, so that a FALSE flag is seen to replace it.
    std::string sText = "x";
    StrAppendInt(rCase.iValue, sText, rCase.bAppend);
    EXPECT_EQ(sText, rCase.pszExpected);
  }
}

TEST(BoundedString, KeepsWithinCapacityAndErases) {
  char acBuffer[6];
  // Six bytes hold five characters and the zero, so the text is cut to "Dec 2".
  CBoundedString oText(acBuffer, sizeof(acBuffer), "Dec 21 2026");
  EXPECT_STREQ(oText.GetText(), "Dec 2");
  EXPECT_EQ(oText.GetLength(), 5u);
  oText.Erase(1, 2);
  EXPECT_STREQ(oText.GetText(), "D 2");
  // Position 5 is past the three characters left, so nothing changes; below, a too large count
  // stops at the end.
  oText.Erase(5, 1);
  EXPECT_STREQ(oText.GetText(), "D 2");
  oText.Erase(1, 100);
  EXPECT_STREQ(oText.GetText(), "D");
  EXPECT_EQ(oText.GetLength(), 1u);
}
