#pragma once
// The translator's module parameter: three zero-terminated names, any of them null.
struct SGenManParams {
  const char* m_pszWheel;
  const char* m_pszSyncOutDriver;
  const char* m_pszSyncInDriver;
};
