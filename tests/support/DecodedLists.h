#pragma once
// Decoder test kit: runs a decoder from its start and records what it hands out in the
// builder's terms, and holds a decoder over a stream given as bytes.
#include <cstring>
#include <memory>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "stylefix/PatternStream.h"

namespace test {

stylefix::SExpectedEvent ToExpected(const CEvent& rkoEvent);
std::vector<stylefix::SExpectedEvent> ToExpected(const CLinkedEvent* poList);
// The next list and its tick (the decoder's current tick afterwards); the list is freed.
stylefix::SExpectedList NextList(CDecBase& roDecoder, TTICK* ptDelta = nullptr);
// Rewinds and takes every list until the decoder answers TTICK_MAX (at most iMaxLists).
std::vector<stylefix::SExpectedList> DecodeAll(CDecBase& roDecoder, int iMaxLists = 10000);

// A serialised decoder body over the given stream bytes, in 4-aligned memory, and the decoder
// read from it.
// Header-only: the builder links into the test executables, not into the shared support code.
class CStreamDecoder {
 public:
  explicit CStreamDecoder(const std::vector<uint8_t>& rabyStream, uint32_t dwLength = 1536);
  CDecProp& Decoder() { return m_oDecoder; }

 private:
  std::vector<uint32_t> m_adwBody;
  CDecProp m_oDecoder;
};

// ---- implementation


inline stylefix::SExpectedEvent ToExpected(const CEvent& rkoEvent) {
  stylefix::SExpectedEvent tEvent;
  tEvent.byCode = rkoEvent.GetRawCode();
  switch (rkoEvent.GetClass()) {
    case EC_META: {
      tEvent.byMetaType = rkoEvent.GetMetaEvType();
      const BYTE* pby = rkoEvent.GetMetaEvData();
      tEvent.abyData.assign(pby, pby + rkoEvent.GetMetaEvLength());
      break;
    }
    case EC_SYSEX: {
      const BYTE* pby = rkoEvent.GetSysExData();
      tEvent.abyData.assign(pby, pby + rkoEvent.GetSysExLength());
      break;
    }
    default:
      tEvent.byTrack = rkoEvent.GetTrack();
      tEvent.byData1 = rkoEvent.GetData1();
      tEvent.byData2 = rkoEvent.GetData2();
      if (tEvent.byCode == EVSC_NOTE || tEvent.byCode == EVSC_SOUND) {
        tEvent.dwDuration = rkoEvent.GetDuration();
        tEvent.byVelocityOff = rkoEvent.GetVelocityOff();
      }
      break;
  }
  return tEvent;
}

inline std::vector<stylefix::SExpectedEvent> ToExpected(const CLinkedEvent* poList) {
  std::vector<stylefix::SExpectedEvent> atEvents;
  for (; poList != nullptr; poList = poList->Next()) atEvents.push_back(ToExpected(*poList));
  return atEvents;
}

inline stylefix::SExpectedList NextList(CDecBase& roDecoder, TTICK* ptDelta) {
  CLinkedEvent* poList = nullptr;
  const TTICK tDelta = roDecoder.ExtractEvents(poList);
  if (ptDelta) *ptDelta = tDelta;
  stylefix::SExpectedList tList{roDecoder.GetCurrentTick(), ToExpected(poList)};
  if (poList) CLinkedEvent::FreeList(poList);
  return tList;
}

inline std::vector<stylefix::SExpectedList> DecodeAll(CDecBase& roDecoder, int iMaxLists) {
  std::vector<stylefix::SExpectedList> atLists;
  if (roDecoder.Rewind() == TTICK_MAX) return atLists;
  TTICK tDelta = 0;
  while (tDelta != TTICK_MAX && iMaxLists-- > 0) atLists.push_back(NextList(roDecoder, &tDelta));
  return atLists;
}

inline CStreamDecoder::CStreamDecoder(const std::vector<uint8_t>& rabyStream, uint32_t dwLength)
    : m_adwBody(2 + (rabyStream.size() + 3) / 4) {
  const uint32_t dwSize = static_cast<uint32_t>(rabyStream.size());
  m_adwBody[0] = dwSize;
  m_adwBody[1] = dwLength;
  if (dwSize) std::memcpy(&m_adwBody[2], rabyStream.data(), dwSize);
  CBufStream oStream;
  oStream.OpenRead(reinterpret_cast<const BYTE*>(m_adwBody.data()), 8 + dwSize);
  m_oDecoder.Read(oStream);
}

}  // namespace test
