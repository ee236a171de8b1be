#include "Varix/Kernel/MemStreams/StrUtils.h"

void StrAppendInt(int32_t iValue, std::string& rsText, BOOL bAppend) {
  if (!bAppend) rsText.clear();
  // Widened, so that the most negative value has a magnitude too.
  int64_t llValue = iValue;
  if (llValue < 0) {
    rsText.push_back('-');
    llValue = -llValue;
  }
  char acDigits[10];
  int iCount = 0;
  do {
    acDigits[iCount++] = static_cast<char>('0' + llValue % 10);
    llValue /= 10;
  } while (llValue != 0);
  while (iCount > 0) rsText.push_back(acDigits[--iCount]);
}
