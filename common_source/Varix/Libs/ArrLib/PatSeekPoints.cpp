#include "Varix/Libs/ArrLib/PatSeekPoints.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/TraceNotes.h"
#include "Varix/Kernel/MemStreams/MStream.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "Varix/Libs/ArrLib/PatBase.h"

namespace {
// The scans' own tracer: the players' shared extractor may be in the middle of a seek. Made
// before main, as the shared extractor is, so that it outlives whatever stops the engine's
// threads at exit (a tracer first made on the pump's thread would go before them).
CNoteTracer s_oScanNotes(0);
CNoteTracer& ScanNotes() { return s_oScanNotes; }
}  // namespace

CPatSeekPoints CPatSeekPoints::sm_oShared;

void CPatSeekPoints::Clear() {
  for (SStream& rt : m_atStreams) rt = SStream();
  m_uStreams = 0;
  m_dwPoints = m_dwNoteWords = m_dwControlWords = 0;
  m_dwPoolGeneration = CSerializedObjPool::GetGeneration();
  m_tScheduled.m_poDecoder = nullptr;
  m_poPool = nullptr;
  m_pkbyPoolBegin = m_pkbyPoolEnd = nullptr;
}

CPatSeekPoints::SStream* CPatSeekPoints::Slot(const BYTE* pbyStart) {
  unsigned u = static_cast<unsigned>((reinterpret_cast<uintptr_t>(pbyStart) >> 2) * 2654435761u) & (kuStreams - 1);
  while (m_atStreams[u].m_pbyStart != nullptr && m_atStreams[u].m_pbyStart != pbyStart) u = (u + 1) & (kuStreams - 1);
  return &m_atStreams[u];
}

const CPatSeekPoints::SStream* CPatSeekPoints::Find(CDecProp& roDecoder) {
  m_bBusy = true;
  const BYTE* pbyStart = roDecoder.GetStartData();
  if (!m_bEnabled || pbyStart == nullptr || roDecoder.GetDataLength() == 0) return nullptr;
  if (m_dwPoolGeneration != CSerializedObjPool::GetGeneration()) Clear();
  SStream* poStream = Slot(pbyStart);
  if (poStream->m_pbyStart == pbyStart) {
    return poStream->m_dwLength == roDecoder.GetDataLength() && poStream->m_dwPoints ? poStream : nullptr;
  }
  if (IsScheduled(pbyStart)) return nullptr;  // a later step scans it: the seek replays meanwhile
  // The scan here takes the scans' tracer: the scheduled one starts its stream again.
  if (m_tScheduled.m_poDecoder != nullptr) {
    GiveBack(m_tScheduled);
    m_tScheduled.m_poDecoder = nullptr;
  }
  if (m_uStreams + 1 >= kuStreams / 2) Clear();  // keep the table sparse
  for (int iTry = 0; iTry < 2; ++iTry) {
    SScan tScan;
    BeginScan(tScan, roDecoder);
    unsigned uBudget = UINT_MAX;
    if (Scan(tScan, uBudget) == scanDone) {
      Keep(tScan);
      return tScan.m_tStream.m_dwPoints ? Slot(pbyStart) : nullptr;
    }
    // The arena is full: give back what the scan took, and once more from empty.
    GiveBack(tScan);
    if (iTry == 0) Clear();
  }
  // Too long for the whole arena: remembered without points, so it is not scanned again.
  poStream = Slot(pbyStart);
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

void CPatSeekPoints::Schedule(CSerializedObjPool& roPool) {
  if (!m_bEnabled) return;
  if (m_dwPoolGeneration != CSerializedObjPool::GetGeneration()) Clear();
  StopSchedule();
  const CMStream& rkView = roPool.GetDataView();
  m_poPool = &roPool;
  m_pkbyPoolBegin = rkView.GetBegin();
  m_pkbyPoolEnd = rkView.GetBegin() + rkView.GetLength();
  m_dwNextObject = 0;
  m_bBusy = true;  // the tick that reads a style scans nothing more
}

void CPatSeekPoints::StopSchedule() {
  if (m_tScheduled.m_poDecoder != nullptr) GiveBack(m_tScheduled);
  m_tScheduled.m_poDecoder = nullptr;
  m_poPool = nullptr;
  m_pkbyPoolBegin = m_pkbyPoolEnd = nullptr;
}

bool CPatSeekPoints::Build(unsigned uEvents) {
  if (m_poPool == nullptr) return false;
  if (m_dwPoolGeneration != CSerializedObjPool::GetGeneration()) {
    Clear();  // the pool is gone or read again
    return false;
  }
  unsigned uBudget = uEvents;
  while (uBudget > 0) {
    if (m_tScheduled.m_poDecoder == nullptr) {
      if (!BeginNextScheduled(uBudget)) {
        StopSchedule();
        return false;
      }
      continue;
    }
    switch (Scan(m_tScheduled, uBudget)) {
      case scanPaused: return true;
      case scanDone:
        Keep(m_tScheduled);
        m_tScheduled.m_poDecoder = nullptr;
        ++m_dwNextObject;
        break;
      case scanFull:  // the rest at their first seeks
        StopSchedule();
        return false;
    }
  }
  return true;
}

bool CPatSeekPoints::BeginNextScheduled(unsigned& ruBudget) {
  CSerializedObjPool& roPool = *m_poPool;
  CMStream& roView = roPool.GetDataView();
  for (; m_dwNextObject < roPool.GetObjectCount() && ruBudget > 0; ++m_dwNextObject) {
    if (m_uStreams + 1 >= kuStreams / 2) return false;  // the rest at their first seeks
    ruBudget -= std::min(ruBudget, kuEventsPerStream);
    const CSerializedObjPool::HObjHandle hObj = static_cast<CSerializedObjPool::HObjHandle>(m_dwNextObject);
    if (!roPool.SeekToObject(hObj)) continue;
    roView.SeekEven();
    uint16_t wClassId = 0xFFFF;
    const bool bRead = roView.Read(&wClassId, sizeof wClassId) == sizeof wClassId;
    roView.SeekFromBegin(0);
    CDecProp* poDecoder = bRead ? ScanDecoderOf(wClassId) : nullptr;
    if (poDecoder == nullptr || roPool.ReadObject(hObj, poDecoder) == nullptr) continue;
    const BYTE* pbyStart = poDecoder->GetStartData();
    if (pbyStart == nullptr || poDecoder->GetDataLength() == 0 || Slot(pbyStart)->m_pbyStart == pbyStart) continue;
    BeginScan(m_tScheduled, *poDecoder);
    return true;
  }
  return m_dwNextObject < roPool.GetObjectCount();  // the budget ran out first
}

void CPatSeekPoints::BeginScan(SScan& rtScan, CDecProp& roDecoder) {
  rtScan.m_poDecoder = &roDecoder;
  rtScan.m_tStream = SStream();
  rtScan.m_tStream.m_pbyStart = roDecoder.GetStartData();
  rtScan.m_tStream.m_dwLength = roDecoder.GetDataLength();
  rtScan.m_tStream.m_dwFirstPoint = m_dwPoints;
  rtScan.m_tStream.m_dwFirstControl = m_dwControlWords;
  rtScan.m_dwPoints = m_dwPoints, rtScan.m_dwNoteWords = m_dwNoteWords, rtScan.m_dwControlWords = m_dwControlWords;
  ScanNotes().Clear();
  rtScan.m_tPosition = roDecoder.Rewind();
  rtScan.m_uEvents = 0;
}

void CPatSeekPoints::GiveBack(const SScan& rkScan) {
  m_dwPoints = rkScan.m_dwPoints, m_dwNoteWords = rkScan.m_dwNoteWords, m_dwControlWords = rkScan.m_dwControlWords;
}

void CPatSeekPoints::Keep(const SScan& rkScan) {
  *Slot(rkScan.m_tStream.m_pbyStart) = rkScan.m_tStream;
  ++m_uStreams;
}

// The seek's replay (CPatBase::OnSeek) without a track: the same lists, the same extractor
// operations, and a point at the replay's position every few events. It stops only between
// lists, where the decoder, the position and the tracer hold all it needs to go on.
CPatSeekPoints::EScan CPatSeekPoints::Scan(SScan& rtScan, unsigned& ruBudget) {
  CDecProp& roDecoder = *rtScan.m_poDecoder;
  SStream& rtStream = rtScan.m_tStream;
  CNoteTracer& roNotes = ScanNotes();
  while (ruBudget > 0) {
    if (rtScan.m_tPosition == TTICK_MAX) return scanDone;
    if (rtScan.m_uEvents >= kuEventsPerPoint) {
      if (!AddPoint(roDecoder, rtScan.m_tPosition, rtStream.m_dwControls, roNotes)) return scanFull;
      ++rtStream.m_dwPoints;
      rtScan.m_uEvents = 0;
    }
    CLinkedEvent* poList = nullptr;
    const TTICK tDelta = roDecoder.ExtractEvents(poList);
    if (poList == nullptr) return scanDone;
    // A replay past a list that is not of channel messages or holds a note with duration
    // reports it: no points from there (the end of track is never passed).
    bool bPoints = poList->GetClass() == EC_CHMSG;
    unsigned uRead = 0;
    if (bPoints) {
      for (const CLinkedEvent* po = poList; po; po = po->Next(), ++rtScan.m_uEvents, ++uRead) {
        const BYTE byCode = po->GetCode();
        if (CPatBase::IsControlCode(byCode)) {
          if (m_dwControlWords >= kuControlWords) {
            CLinkedEvent::FreeList(poList);
            return scanFull;
          }
          m_adwControls[m_dwControlWords++] = po->GetDW1();
          ++rtStream.m_dwControls;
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
    if (!bPoints || tDelta == TTICK_MAX) return scanDone;
    rtScan.m_tPosition += tDelta;
    ruBudget -= std::min(ruBudget, std::max(uRead, 1u));
  }
  return scanPaused;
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
