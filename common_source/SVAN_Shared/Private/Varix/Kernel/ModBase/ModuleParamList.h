#pragma once
// A module's parameter text parsed into key=value items. The last occurrence of a key wins.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CModuleParamList {
 public:
  CModuleParamList(const char* pszText, const char* pszValueDelimiters);
  ~CModuleParamList();
  CModuleParamList(const CModuleParamList&) = delete;
  CModuleParamList& operator=(const CModuleParamList&) = delete;

  // The value of the key, or null; a key without a value yields "".
  const char* GetValue(const char* pszKey) const;
  int32_t GetCount() const { return m_nCount; }

 private:
  struct SNode {
    const char* m_pszKey;
    const char* m_pszValue;
    SNode* m_poNext;
  };

  char* m_pszText;
  SNode* m_poFirst = nullptr;
  int32_t m_nCount = 0;
};
