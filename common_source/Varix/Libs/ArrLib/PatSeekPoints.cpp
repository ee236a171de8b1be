#include "Varix/Libs/ArrLib/PatSeekPoints.h"

#include <cstdint>
#include <new>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/TraceNotes.h"
#include "Varix/Kernel/MemStreams/MStream.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "Varix/Libs/ArrLib/PatBase.h"

namespace {
CPatSeekPoints s_oShared;
// The scan's own tracer: the players' shared extractor may be in the middle of a seek.
CNoteTracer& ScanNotes() {
  static CNoteTracer s_oNotes(0);
  return s_oNotes;
}
}  // namespace

CPatSeekPoints& CPatSeekPoints::Shared() { return s_oShared; }

void CPatSeekPoints::Clear() {
  for (SStream& rt : m_atStreams) rt = SStream();
  m_uStreams = 0;
  m_dwPoints = m_dwNoteWords = m_dwControlWords = 0;
  m_dwPoolGeneration = CSerializedObjPool::GetGeneration();
}

CPatSeekPoints::SStream* CPatSeekPoints::Slot(const BYTE* pbyStart) {
  unsigned u = static_cast<unsigned>((reinterpret_cast<uintptr_t>(pbyStart) >> 2) * 2654435761u) & (kuStreams - 1);
  while (m_atStreams[u].m_pbyStart != nullptr && m_atStreams[u].m_pbyStart != pbyStart) u = (u + 1) & (kuStreams - 1);
  return &m_atStreams[u];
}

const CPatSeekPoints::SStream* CPatSeekPoints::Get(CDecProp& roDecoder, bool bMayClear) {
  const BYTE* pbyStart = roDecoder.GetStartData();
  if (!m_bEnabled || pbyStart == nullptr || roDecoder.GetDataLength() == 0) return nullptr;
  if (m_dwPoolGeneration != CSerializedObjPool::GetGeneration()) Clear();
  SStream* poStream = Slot(pbyStart);
  if (poStream->m_pbyStart == pbyStart) {
    return poStream->m_dwLength == roDecoder.GetDataLength() && poStream->m_dwPoints ? poStream : nullptr;
  }
  if (m_uStreams + 1 >= kuStreams / 2) {  // keep the table sparse
    if (!bMayClear) return nullptr;
    Clear();
    poStream = Slot(pbyStart);
  }
  for (int iTry = 0; iTry < 2; ++iTry) {
    const DWORD dwPoints = m_dwPoints, dwNotes = m_dwNoteWords, dwControls = m_dwControlWords;
    SStream tStream;
    tStream.m_pbyStart = pbyStart;
    tStream.m_dwLength = roDecoder.GetDataLength();
    tStream.m_dwFirstPoint = dwPoints;
    tStream.m_dwFirstControl = dwControls;
    if (Scan(roDecoder, tStream)) {
      *poStream = tStream;
      ++m_uStreams;
      return tStream.m_dwPoints ? poStream : nullptr;
    }
    // The arena is full: give back what the scan took, and once more from empty.
    m_dwPoints = dwPoints, m_dwNoteWords = dwNotes, m_dwControlWords = dwControls;
    if (!bMayClear) return nullptr;
    if (iTry == 0) {
      Clear();
      poStream = Slot(pbyStart);
    }
  }
  // Too long for the whole arena: remembered without points, so it is not scanned again.
  poStream->m_pbyStart = pbyStart;
  poStream->m_dwLength = roDecoder.GetDataLength();
  ++m_uStreams;
  return nullptr;
}

namespace {
// The decoder classes whose streams have points, read into decoders of their own: the
// pattern players' may be in the middle of a seek. Built in place, never destroyed (no
// object of the classes' pools is taken, and nothing runs at exit).
template <class T>
T& ScanDecoder() {
  alignas(T) static unsigned char s_abyRoom[sizeof(T)];
  static T* s_po = ::new (static_cast<void*>(s_abyRoom)) T();
  return *s_po;
}
CDecProp* ScanDecoderOf(WORD wClassId) {
  switch (wClassId) {
    case CDecProp::kwClassId: return &ScanDecoder<CDecProp>();
    case CDecProp2::kwClassId: return &ScanDecoder<CDecProp2>();
    case CDecPropChord::kwClassId: return &ScanDecoder<CDecPropChord>();
    default: return nullptr;
  }
}
}  // namespace

bool CPatSeekPoints::Holds(const CDecProp& rkDecoder) {
  const BYTE* pbyStart = rkDecoder.GetStartData();
  if (pbyStart == nullptr || m_dwPoolGeneration != CSerializedObjPool::GetGeneration()) return false;
  return Slot(pbyStart)->m_pbyStart == pbyStart;
}

void CPatSeekPoints::Prepare(CSerializedObjPool& roPool) {
  if (!m_bEnabled) return;
  if (m_dwPoolGeneration != CSerializedObjPool::GetGeneration()) Clear();
  CMStream& roView = roPool.GetDataView();
  for (DWORD dw = 0; dw < roPool.GetObjectCount(); ++dw) {
    if (m_uStreams + 1 >= kuStreams / 2) return;  // the rest at their first seeks
    const CSerializedObjPool::HObjHandle hObj = static_cast<CSerializedObjPool::HObjHandle>(dw);
    if (!roPool.SeekToObject(hObj)) continue;
    roView.SeekEven();
    uint16_t wClassId = 0xFFFF;
    const bool bRead = roView.Read(&wClassId, sizeof wClassId) == sizeof wClassId;
    roView.SeekFromBegin(0);
    CDecProp* poDecoder = bRead ? ScanDecoderOf(wClassId) : nullptr;
    if (poDecoder == nullptr || roPool.ReadObject(hObj, poDecoder) == nullptr) continue;
    const BYTE* pbyStart = poDecoder->GetStartData();
    if (pbyStart == nullptr || poDecoder->GetDataLength() == 0) continue;
    Get(*poDecoder, false);
    if (Slot(pbyStart)->m_pbyStart != pbyStart) return;  // the arena is full: the rest at their first seeks
  }
}

// The seek's replay (CPatBase::OnSeek) without a track: the same lists, the same extractor
// operations, and a point at the replay's position every few events.
bool CPatSeekPoints::Scan(CDecProp& roDecoder, SStream& roStream) {
  CNoteTracer& roNotes = ScanNotes();
  roNotes.Clear();
  TTICK tPosition = roDecoder.Rewind();
  unsigned uEvents = 0;
  bool bPoints = true;
  while (bPoints && tPosition != TTICK_MAX) {
    if (uEvents >= kuEventsPerPoint) {
      if (!AddPoint(roDecoder, tPosition, roStream.m_dwControls, roNotes)) return false;
      ++roStream.m_dwPoints;
      uEvents = 0;
    }
    CLinkedEvent* poList = nullptr;
    const TTICK tDelta = roDecoder.ExtractEvents(poList);
    if (poList == nullptr) break;
    if (poList->GetClass() != EC_CHMSG) {
      bPoints = false;  // a replay past here reports it (the end of track is never passed)
    } else {
      for (const CLinkedEvent* po = poList; po; po = po->Next(), ++uEvents) {
        const BYTE byCode = po->GetCode();
        if (CPatBase::IsControlCode(byCode)) {
          if (m_dwControlWords >= kuControlWords) {
            CLinkedEvent::FreeList(poList);
            return false;
          }
          m_adwControls[m_dwControlWords++] = po->GetDW1();
          ++roStream.m_dwControls;
        } else if (byCode == EVSC_NOTEON) {
          roNotes.InsertNote(po->GetData1(), po->GetData2());
        } else if (byCode == EVSC_NOTEOFF) {
          roNotes.RemoveNote(po->GetData1());
        } else if (byCode == EVSC_NOTE) {
          bPoints = false;
        }
      }
    }
    CLinkedEvent::FreeList(poList);
    if (tDelta == TTICK_MAX) break;
    tPosition += tDelta;
  }
  return true;
}

bool CPatSeekPoints::AddPoint(const CDecProp& roDecoder, TTICK tTick, DWORD dwControls, const CNoteTracer& rkNotes) {
  const uint32_t uNotes = rkNotes.GetCount();
  if (m_dwPoints >= kuPoints || m_dwNoteWords + uNotes > kuNoteWords || uNotes > 0xFF || dwControls > 0xFFFF)
    return false;
  SPoint& rt = m_atPoints[m_dwPoints++];
  rt.m_tTick = tTick;
  rt.m_tCurrTick = roDecoder.GetCurrentTick();
  rt.m_dwPackOffset = roDecoder.GetLastPackOffset();
  rt.m_byTrack = roDecoder.GetTrackAtLastPack();
  rt.m_wControls = static_cast<WORD>(dwControls);
  rt.m_dwFirstNote = m_dwNoteWords;
  rt.m_byNotes = static_cast<BYTE>(uNotes);
  for (uint32_t u = 0; u < uNotes; ++u) m_adwNotes[m_dwNoteWords++] = rkNotes.GetNote(u).GetPacked();
  return true;
}

const CPatSeekPoints::SPoint* CPatSeekPoints::Nearest(const SStream& rkStream, TTICK tTick) const {
  const SPoint* pkFirst = m_atPoints + rkStream.m_dwFirstPoint;
  DWORD dwLow = 0, dwHigh = rkStream.m_dwPoints;  // the first point at or after the tick
  while (dwLow < dwHigh) {
    const DWORD dwMid = (dwLow + dwHigh) / 2;
    if (pkFirst[dwMid].m_tTick < tTick) dwLow = dwMid + 1;
    else dwHigh = dwMid;
  }
  // A replay to the tick stops at the first position at or after it: when the list before
  // that point lies before the tick, the point is where the replay ends.
  if (dwLow < rkStream.m_dwPoints && pkFirst[dwLow].m_tCurrTick < tTick) return pkFirst + dwLow;
  return dwLow == 0 ? nullptr : pkFirst + dwLow - 1;
}

void CPatSeekPoints::RestoreNotes(const SPoint& rkPoint, CNoteTracer& roTracer) const {
  roTracer.AppendNotes(Notes(rkPoint), rkPoint.m_byNotes);
}
