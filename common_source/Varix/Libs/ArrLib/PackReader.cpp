/*
 * Splits a stream of pattern events into packs without interpreting them. Read collects the delta,
 * the header and the optional track byte, then lets PayloadOf choose how the payload is measured:
 * a fixed size, a length field or a scan for a flagged byte. A caller walks the stream by passing
 * m_pbyNext as the next cursor; it is set only with packOk and stays null otherwise.
 */
#include "Varix/Libs/ArrLib/PackReader.h"

namespace {
constexpr BYTE kbyFlag = 0x80;
constexpr BYTE kbyTrackBit = 0x40;
constexpr BYTE kbyCodeMask = 0x1F;
constexpr DWORD kdwFirstTickCode = 0xFFFFFFFEu;  // the two top values are codes, not ticks
}  // namespace

EPackPayload CPackReader::PayloadOf(BYTE byCode) {
  switch (byCode) {
    case 0: case 1: case 2: case 3: case 6: case 8: case 12: case 13:
      return payChannel2;
    case 4: case 5:
      return payChannel1;
    case 7: case 14:
      return payNoteDur;
    case kbyCodeMeta:
      return payMeta;
    case kbyCodeSysEx:
      return paySysEx;
    default:
      return payFlagged;
  }
}

bool CPackReader::IsUndefinedCode(BYTE byCode) {
  return byCode == 11 || (byCode >= 15 && byCode < kbyCodeExtension);
}

DWORD CPackReader::NoteDuration(BYTE byHigh, BYTE byLow) {
  // Bit 13 selects the coarse scale and the low 13 bits count: bytes 0x40 and 0x05 give 0x2005,
  // hence 5 * 16 = 80 ticks.
  const DWORD dwD = (static_cast<DWORD>(byHigh & 0x7F) << 7) | (byLow & 0x7F);
  return (dwD & 0x2000) ? (dwD & 0x1FFF) * 16 : dwD;
}

DWORD CPackReader::DataLength(BYTE byHigh, BYTE byLow) {
  return static_cast<DWORD>(byHigh) * 128 + (byLow & 0x7F);
}

bool CPackReader::IsTerminating(const SPack& rtPack) {
  if (rtPack.m_byCode != kbyCodeMeta) return false;
  // The payload is read unchecked, so the pack must have come back as packOk.
  const BYTE byType = rtPack.m_pbyPayload[0];
  if (byType == kbyMetaEndOfTrack) return true;
  return byType == kbyMetaEngine && rtPack.m_dwDataLength >= 1 &&
         rtPack.m_pbyPayload[kbyMetaDataOffset] == 1;
}

EPackRead CPackReader::Read(const BYTE* pbyCursor, const BYTE* pbyEnd, SPack& rtPack) {
  rtPack = SPack{pbyCursor, nullptr, nullptr, 0, 0, 0, 0, false};
  if (pbyCursor >= pbyEnd) return packNone;
  const BYTE* pby = pbyCursor;
  DWORD dwDelta = 0;
  bool bOverflow = false;
  while (pby < pbyEnd && (*pby & kbyFlag)) {
    // Above 25 bits the shift would lose the top bits. The flag is judged after the loop, so a
    // stream that ends here counts as truncated first.
    if (dwDelta > (0xFFFFFFFFu >> 7)) bOverflow = true;
    dwDelta = (dwDelta << 7) | (*pby & 0x7F);
    ++pby;
  }
  if (pby >= pbyEnd) return packTruncated;
  if (bOverflow || dwDelta >= kdwFirstTickCode) return packBadDelta;
  rtPack.m_dwDelta = dwDelta;
  const BYTE byHeader = *pby++;
  rtPack.m_byCode = byHeader & kbyCodeMask;
  if (byHeader & kbyTrackBit) {
    if (pby >= pbyEnd) return packTruncated;
    rtPack.m_bHasTrackByte = true;
    rtPack.m_byTrackStep = *pby++;
  }
  rtPack.m_pbyPayload = pby;
  // Sizes are compared with the bytes left, so a large length cannot form a pointer beyond the
  // stream.
  const uintptr_t uLeft = static_cast<uintptr_t>(pbyEnd - pby);
  uintptr_t uSize = 0;
  switch (PayloadOf(rtPack.m_byCode)) {
    case payChannel2: uSize = 2; break;
    case payChannel1: uSize = 1; break;
    case payNoteDur: uSize = 5; break;
    case payMeta:
    case paySysEx:
      if (uLeft < kbyMetaDataOffset) return packTruncated;
      rtPack.m_dwDataLength = DataLength(pby[1], pby[2]);
      uSize = kbyMetaDataOffset + static_cast<uintptr_t>(rtPack.m_dwDataLength);
      break;
    case payFlagged:
      while (uSize < uLeft && !(pby[uSize] & kbyFlag)) ++uSize;
      if (uSize == uLeft) return packTruncated;
      ++uSize;
      break;
  }
  if (uSize > uLeft) return packTruncated;
  rtPack.m_pbyNext = pby + uSize;
  return packOk;
}
