#pragma once
// Interface out-link for interface I. I derives from CIfcUnknown, has a static sm_tIfcId, a
// nested CMarshaller (an I constructed from a CMsgSender& that packs every call and sends
// it) and a static Dispatch(I&, method, data, size) that unpacks one call; Dispatch answers
// false for a method index it does not know.
#include "Varix/Kernel/ModBase/OutLinkIfcBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

template <class I>
class COutLinkIfc : public COutLinkIfcBase {
 public:
  COutLinkIfc(CTask* poOwner, const char* pszName)
      : COutLinkIfcBase(poOwner, pszName, I::sm_tIfcId, &COutLinkIfc::Unmarshall), m_oMarshaller(*this) {}

  I& GetMarshaller() { return m_oMarshaller; }

  // The caller pattern: the target's interface when it can be called now, else the marshaller.
  I& Target(CLevelLocker& roLocker) {
    CIfcUnknown* po = LockTarget(roLocker);
    return po ? *static_cast<I*>(po) : static_cast<I&>(m_oMarshaller);
  }

  static bool Unmarshall(DWORD dwMethod, const void* pData, DWORD dwSize, CIfcUnknown* poTarget) {
    const bool bOffered = poTarget && poTarget->GetInterfaceId() == I::sm_tIfcId;
    if (!bOffered) VARIX_ASSERT(false);
    const bool bKnown = I::Dispatch(*static_cast<I*>(poTarget), dwMethod, pData, dwSize);
    if (!bKnown) VARIX_ASSERT(false);
    return true;
  }

 private:
  typename I::CMarshaller m_oMarshaller;
};
