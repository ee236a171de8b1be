/*
 * Checks that reportMissingEntries returns how many pointers of a function table are null and
 * prints one line for each, in the order of the name list, and nothing for a full table.
 */
#include "Utility/EntryTable.h"

#include <gtest/gtest.h>

namespace {

struct STwoCalls {
  void (*pfnStart)();
  int (*pfnCount)(int);
};
const SEntryName kTwoCallsNames[] = {ENTRY_NAME(STwoCalls, pfnStart), ENTRY_NAME(STwoCalls, pfnCount)};

void Start() {}
int Count(int n) { return n; }

TEST(EntryTableTest, NamesEachEntryLeftOut) {
  const struct {
    STwoCalls tTable;
    int nMissing;
    const char* pszPrinted;
  } kCases[] = {
      {{&Start, &Count}, 0, ""},
      {{&Start, nullptr}, 1, "[Start] TwoCalls.pfnCount is not installed\n"},
      {{nullptr, nullptr}, 2, "[Start] TwoCalls.pfnStart is not installed\n[Start] TwoCalls.pfnCount is not installed\n"},
  };
  for (const auto& rk : kCases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(rk.nMissing, reportMissingEntries("TwoCalls", rk.tTable, kTwoCallsNames));
    // The captured side is a std::string, so this compares text, not pointers.
    EXPECT_EQ(rk.pszPrinted, testing::internal::GetCapturedStdout());
  }
}

}  // namespace
