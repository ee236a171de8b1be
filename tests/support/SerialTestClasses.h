#pragma once
// Serialisable classes of the tests, with ids no engine class uses.
#include "Varix/Kernel/Utils/DMSerial.h"

namespace test {

// Body: a 32-bit length, then the bytes, which the object keeps in place.
class CBlob : public CDMSerial {
 public:
  static constexpr WORD kwClassId = 0x7F01;
  static const SRTClassInfo sm_oClassInfo;
  static int sm_iLive;

  CBlob() { ++sm_iLive; }
  ~CBlob() override { --sm_iLive; }
  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;

  const BYTE* m_pbyData = nullptr;
  DWORD m_dwLength = 0;
};

// Body: a 16-bit signed and a 32-bit unsigned value, copied out.
class CPair : public CDMSerial {
 public:
  static constexpr WORD kwClassId = 0x7F02;
  static const SRTClassInfo sm_oClassInfo;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL RefreshPosition(CMStream& roStream) override { return Read(roStream); }

  int16_t m_shFirst = 0;
  uint32_t m_dwSecond = 0;
};

// Not serialisable: no class descriptor.
class CPlain : public CDMSerial {};

}  // namespace test
