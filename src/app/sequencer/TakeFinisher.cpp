// Finishing a take on the pump's thread: notes and pedals left down are closed in one pass,
// the end event is appended, and a take recorded behind the song is merged into it (overdub)
// or cuts its window out of it (erase).
#include <cstring>
#include <initializer_list>

#include "app/sequencer/SongSequencer.h"

namespace app {
namespace sequencer {

namespace {

bool isNoteEnd(const SSongEvent& rk) {
  return rk.kind() == Kind_NoteOff || (rk.kind() == Kind_NoteOn && (rk.byData2 & 0x7F) == 0);
}
bool isNoteStart(const SSongEvent& rk) { return rk.kind() == Kind_NoteOn && (rk.byData2 & 0x7F) != 0; }
bool isChannelEvent(const SSongEvent& rk) { return rk.kind() >= Kind_NoteOff && rk.kind() <= Kind_PitchBend; }

// (measure, tick) first, then kind and channel; a mark stands for its measure alone.
uint64_t keyOf(const SSongEvent& rk, int nMeasure) {
  if (rk.kind() == Kind_Mark) return uint64_t(rk.time()) << 20;
  return (uint64_t(nMeasure) << 20) | (uint64_t(rk.time()) << 8) | (uint64_t(rk.kind()) << 4) | uint64_t(rk.channel());
}
uint64_t timeKeyOf(uint64_t dwKey) { return dwKey >> 8; }
uint64_t pointKey(const SSongPoint& rk) { return (uint64_t(rk.nMeasure < 0 ? 0 : rk.nMeasure) << 20) | (uint64_t(rk.nPosition >> 16) << 8); }

// A run of events read in order with the measure each belongs to.
struct SSource {
  const SSongEvent* pkt;
  int n;
  int i = 0;
  int nMeasure = 0;
  SSource(const SSongEvent* p, int nCount, int nFirstMeasure) : pkt(p), n(nCount), nMeasure(nFirstMeasure) { settle(); }
  bool done() const { return i >= n; }
  const SSongEvent& ev() const { return pkt[i]; }
  uint64_t key() const { return keyOf(pkt[i], nMeasure); }
  void next() {
    ++i;
    settle();
  }
  void settle() {
    if (i < n && pkt[i].kind() == Kind_Mark) nMeasure = pkt[i].time();
  }
};

}  // namespace

// Closes what is still sounding in [nFrom, record position): a note off of velocity 64 for
// each note and a control change 64 of value 0 for each held pedal, at tick nTime.
void SongSequencer::closeHangingNotes(int nFrom, int nTime) {
  static uint8_t s_aabySounding[16][128];
  static bool s_abPedal[16];
  std::memset(s_aabySounding, 0, sizeof s_aabySounding);
  std::memset(s_abPedal, 0, sizeof s_abPedal);
  int nLastTime = 0;
  for (int i = nFrom; i < m_nRecord; ++i) {
    const SSongEvent& rk = m_atMemory[i];
    if (rk.kind() == Kind_Mark) nLastTime = 0;
    else if (isChannelEvent(rk)) nLastTime = rk.time();
    const int nChannel = rk.channel(), nNote = rk.byData1 & 0x7F;
    if (isNoteStart(rk)) s_aabySounding[nChannel][nNote] = 1;
    else if (isNoteEnd(rk)) s_aabySounding[nChannel][nNote] = 0;
    else if (rk.kind() == Kind_Control && rk.byData1 == 64) s_abPedal[nChannel] = rk.byData2 != 0;
  }
  if (nTime < nLastTime) nTime = nLastTime;
  for (int nChannel = 0; nChannel < 16; ++nChannel) {
    for (int nNote = 0; nNote < 128; ++nNote)
      if (s_aabySounding[nChannel][nNote] && !store(makeEvent(Kind_NoteOff, nTime, uint8_t(nNote), 64, nChannel))) return;
    if (s_abPedal[nChannel] && !store(makeEvent(Kind_Control, nTime, 64, 0, nChannel))) return;
  }
}

void SongSequencer::finishRecording() {
  int nTakeStart = 0;
  for (int i = m_nRecord - 1; i >= 0; --i)
    if (m_atMemory[i].kind() == Kind_End) {
      nTakeStart = i + 1;
      break;
    }
  if (m_nRecord > nTakeStart) {
    closeHangingNotes(nTakeStart, int(m_dwStopPosition & 0xFFFF));
    int nEndMeasure = m_nMeasure < 0 ? 0 : m_nMeasure;
    if (!(m_nPosition == 0 && m_nBeat == 0)) ++nEndMeasure;
    // The end event always finds its slot: the capacity stays below the memory's size.
    m_atMemory[m_nRecord++] = makeEnd(nEndMeasure, true);
    if (nTakeStart > 0) {
      mergeTake();
    } else {
      m_nSongEnd = m_nRecord;
    }
  } else if (nTakeStart == 0) {
    m_nSongEnd = 0;  // nothing recorded into an empty song
  } else {
    m_nSongEnd = m_nRecord = nTakeStart;
  }
  m_nFreeBytes = m_nCapacity - 8 * m_nSongEnd;
  m_nRecord = m_nPunchInStart = m_nPunchOutEnd = m_nSongEnd;
  m_tPunchIn = m_tPunchOut = {-1, 0};
  m_bPunchedIn = m_bPunchedOut = false;
  m_nSongLength = 0;
  for (int i = 0; i < m_nSongEnd; ++i)
    if (m_atMemory[i].kind() == Kind_Mark && m_atMemory[i].time() > m_nSongLength) m_nSongLength = m_atMemory[i].time();
  if (status() & Status_Playing) seekPlayPosition();
  m_bWriterBusy.store(false, std::memory_order_release);
}

// Playback goes on in the song as it is now: from the first event after the current time.
void SongSequencer::seekPlayPosition() {
  if (m_nMeasure < 0) {
    m_nPlay = 0;
    return;
  }
  const int nMark = findMark(m_nMeasure, m_nSongEnd);
  if (nMark < 0) {
    m_nPlay = m_nSongEnd > 0 ? m_nSongEnd - 1 : 0;
    return;
  }
  int i = nMark + 1;
  while (i < m_nSongEnd && m_atMemory[i].kind() != Kind_Mark && m_atMemory[i].kind() != Kind_End &&
         m_atMemory[i].time() <= (m_nPosition >> 16))
    ++i;
  m_nPlay = i;
  m_dwTickFlags |= Status_MeasureStarted;
}

// The song [0, take start) ends in its end event; the take [take start, record position) ends
// in its own. Both are copied to the top of song memory and merged back from the mark of the
// record start measure. A copy that does not fit keeps the song as it was (code 6).
bool SongSequencer::mergeTake() {
  int nTakeStart = 0;
  for (int i = m_nRecord - 2; i >= 0; --i)
    if (m_atMemory[i].kind() == Kind_End) {
      nTakeStart = i + 1;
      break;
    }
  const int nOldEnd = nTakeStart - 1;  // the song's end event
  int nMark = findMark(m_nRecordStartMeasure, nOldEnd + 1);
  if (nMark < 0) nMark = 0;
  int nMarkMeasure = 0;
  for (int i = nMark; i >= 0; --i)
    if (m_atMemory[i].kind() == Kind_Mark) {
      nMarkMeasure = m_atMemory[i].time();
      break;
    }
  const bool bErase = m_dwEditMode == 0x20;
  const int nOld = nOldEnd - nMark;
  const int nTake = m_nRecord - 1 - nTakeStart;
  const int nNeeded = nOld + nTake + (bErase ? nOld : 0);
  if (m_nRecord + nNeeded > knMemoryEvents) {
    notify(0, Message_MergeNoMemory);
    m_nSongEnd = m_nRecord = nTakeStart;
    return false;
  }
  const SSongEvent tOldEnd = m_atMemory[nOldEnd];
  const SSongEvent tTakeEnd = m_atMemory[m_nRecord - 1];
  SSongEvent* ptTake = m_atMemory + knMemoryEvents - nTake;
  SSongEvent* ptOld = ptTake - nOld;
  SSongEvent* ptExtra = bErase ? ptOld - nOld : ptOld;  // the erase pass's moved note ends
  int nExtra = 0;
  uint8_t abyErase[16];
  for (int c = 0; c < 16; ++c) abyErase[c] = bErase && (m_abyEditMarks[c] & 0x20);
  const uint64_t dwIn = pointKey(m_tPunchIn);
  const uint64_t dwOut = m_tPunchOut.nMeasure < 0 ? ~uint64_t(0) : pointKey(m_tPunchOut) | 0xFF;
  const auto InWindow = [&](uint64_t dwKey) { return dwKey >= dwIn && dwKey <= dwOut; };

  if (bErase) {
    // A note that began before punch-in and ends in the window ends at punch-in now.
    int nMeasure = nMarkMeasure;
    for (int i = nMark; i < nOldEnd; ++i) {
      SSongEvent& r = m_atMemory[i];
      if (r.kind() == Kind_Mark) nMeasure = r.time();
      if (!isNoteEnd(r) || !abyErase[r.channel()] || !InWindow(keyOf(r, nMeasure))) continue;
      const int nNote = r.byData1 & 0x7F, nChannel = r.channel();
      bool bMatched = false;
      for (int j = i - 1; j >= 0; --j) {
        SSongEvent& ro = m_atMemory[j];
        if (ro.kind() != Kind_NoteOn && ro.kind() != Kind_NoteOff) continue;
        if (ro.channel() != nChannel || (ro.byData1 & 0x7F) != nNote) continue;
        bMatched = true;
        if (isNoteEnd(ro)) break;
        // Measure of j: the nearest mark at or before j.
        int nM = 0;
        for (int k = j; k >= 0; --k)
          if (m_atMemory[k].kind() == Kind_Mark) {
            nM = m_atMemory[k].time();
            break;
          }
        if (keyOf(ro, nM) < dwIn && !(ro.byData2 & 0x80)) {
          ro.byData2 |= 0x80;
          SSongEvent tMoved = r;
          tMoved.setHead(r.kind(), m_tPunchIn.nPosition >> 16);
          ptExtra[nExtra++] = tMoved;
          r.setHead(Kind_Blank, r.time());
        }
        break;
      }
      if (!bMatched) r.setHead(Kind_Blank, r.time());
    }
  }
  std::memcpy(ptOld, m_atMemory + nMark, size_t(nOld) * sizeof(SSongEvent));
  std::memcpy(ptTake, m_atMemory + nTakeStart, size_t(nTake) * sizeof(SSongEvent));

  SSource oOld(ptOld, nOld, nMarkMeasure), oTake(ptTake, nTake, nMarkMeasure), oExtra(ptExtra, nExtra, m_tPunchIn.nMeasure);
  // The moved note ends all lie at punch-in.
  int nOut = nMark;
  int nLastMark = -1;
  const auto Write = [&](const SSongEvent& rk) {
    if (rk.kind() == Kind_Mark) {
      if (rk.time() <= nLastMark) return;  // one mark a measure
      nLastMark = rk.time();
    }
    m_atMemory[nOut++] = rk;
  };
  const auto LeftOut = [&](const SSource& ro) {
    const SSongEvent& rk = ro.ev();
    if (rk.kind() == Kind_Blank) return true;
    return bErase && isChannelEvent(rk) && abyErase[rk.channel()] && InWindow(ro.key());
  };
  while (!oOld.done() || !oTake.done() || !oExtra.done()) {
    // The smallest (measure, tick); on equal times the old song first, then the moved ends.
    SSource* po = nullptr;
    for (SSource* pc : {&oOld, &oExtra, &oTake}) {
      if (pc->done()) continue;
      if (!po || timeKeyOf(pc->key()) < timeKeyOf(po->key())) po = pc;
    }
    if (po == &oOld && LeftOut(oOld)) {
      oOld.next();
      continue;
    }
    Write(po->ev());
    po->next();
  }
  int nEndMeasure = tOldEnd.time() > tTakeEnd.time() ? tOldEnd.time() : tTakeEnd.time();
  m_atMemory[nOut++] = makeEnd(nEndMeasure, true);
  m_nSongEnd = m_nRecord = nOut;
  if (m_tPunchOut.nMeasure > m_nSongLength) m_nSongLength = m_tPunchOut.nMeasure;
  if (bErase) removeTrailingMarks();
  return true;
}

// Empty measures at the end of an erased song go, and the song ends after its last mark.
void SongSequencer::removeTrailingMarks() {
  int nEnd = m_nSongEnd - 1;
  SSongEvent tEnd = m_atMemory[nEnd];
  while (nEnd > 1 && m_atMemory[nEnd - 1].kind() == Kind_Mark) --nEnd;
  int nLast = 0;
  for (int i = nEnd - 1; i >= 0; --i)
    if (m_atMemory[i].kind() == Kind_Mark) {
      nLast = m_atMemory[i].time();
      break;
    }
  if (nEnd == m_nSongEnd - 1) return;
  tEnd.setHead(Kind_End, nLast + 1);
  m_atMemory[nEnd] = tEnd;
  m_nSongEnd = m_nRecord = nEnd + 1;
  m_nSongLength = nLast;
}

}  // namespace sequencer
}  // namespace app
