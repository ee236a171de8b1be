#include "Varix/Kernel/Utils/VarixAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void VarixAssertFailed(const char* pszExpr, const char* pszFile, int nLine, const char* pszMethod) {
  const char* pszBase = std::strrchr(pszFile, '/');
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d, method %s\n", pszExpr,
               pszBase ? pszBase + 1 : pszFile, nLine, pszMethod);
  std::fflush(stdout);
  std::abort();
}
