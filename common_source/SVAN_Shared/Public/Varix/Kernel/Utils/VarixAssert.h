#pragma once
// Engine assertions: a broken precondition or invariant names the expression, the
// source file, the line and the method, and ends the process.

[[noreturn]] void VarixAssertFailed(const char* pszExpr, const char* pszFile, int nLine,
                                    const char* pszMethod);

#define VARIX_ASSERT(expr) \
  ((expr) ? static_cast<void>(0) : VarixAssertFailed(#expr, __FILE__, __LINE__, __func__))
