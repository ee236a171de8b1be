#include "Varix/Kernel/Utils/VarixAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Varix/Kernel/Utils/DiagnosticRing.h"

void VarixAssertFailed(const char* pszExpr, const char* pszFile, int nLine, const char* pszMethod) {
  // The texts queued before the failure usually explain it: out with them first.
  CDiagnosticRing::Instance().Drain();
  const char* pszBase = std::strrchr(pszFile, '/');
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d, method %s\n", pszExpr,
               pszBase ? pszBase + 1 : pszFile, nLine, pszMethod);
  std::fflush(stdout);
  std::abort();
}
