#pragma once
// The descriptor of a serialisable class: the id written to streams and how to make and
// unmake an object of it. One constant record per class, registered during static
// initialisation (see CDMSerial::RegisterClass).
#include "Varix/Kernel/Utils/VarixTypes.h"

class CDMSerial;

struct SRTClassInfo {
  WORD m_wClassId;
  CDMSerial* (*m_pfnCreate)();
  void (*m_pfnDestroy)(CDMSerial** ppoObject);
};

// The create and destroy functions of a default-constructible class T. Destroy deletes through
// T, so T's own destructor and operator delete (its preallocated pool) are the ones that run.
template <typename T>
struct TRTClassFactory {
  static CDMSerial* Create() { return new T; }
  static void Destroy(CDMSerial** ppoObject) {
    delete static_cast<T*>(*ppoObject);
    *ppoObject = nullptr;
  }
};
