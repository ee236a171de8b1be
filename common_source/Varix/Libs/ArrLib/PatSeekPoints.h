#pragma once
// Seek points of pattern streams. A pattern player's seek replays its stream silently from the
// start; the points let it start from a list boundary next to its target instead, with the
// same result. A point holds what the replay up to it leaves behind that the
// rest of the replay depends on: the decoder's position, the notes the extractor holds (in its
// order, with their redundancy) and how many of the stream's controller-like events lie before
// it; those events themselves are kept once per stream, in stream order, and are put through
// the track again, so the track traces exactly what the whole replay would have traced.
//
// The points of a stream are made by one scan of it, every kuEventsPerPoint events, and kept
// in a fixed arena: nothing is allocated. When a style is read its pool is scheduled (Schedule),
// and the engine's ticks scan its streams in the pool's order a few events at a time (Step), so
// that neither the tick that reads the style nor any later one carries a whole style's scans
// (a dense style is done in about 25 ticks). A seek into a stream still waiting for its scan
// replays from the start meanwhile: a style starts at its beginning, so such a seek is mostly
// to a place a few ticks in. A stream of no scheduled pool is scanned at its first seek.
//
// A stream lives in a serialised pool block, so the points (and the schedule) are dropped
// whenever a pool is read, released or destroyed; they are also dropped when the arena is
// full. A stream whose scan meets what a replay reports (a list that is not of channel
// messages, a note with duration) gets no points from there on.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CDecProp;
class CNoteTracer;
class CSerializedObjPool;

class CPatSeekPoints {
 public:
  static constexpr unsigned kuEventsPerPoint = 6;
  // The events a step scans (then the end of the list it is in); a stream taken up counts
  // kuEventsPerStream more. About 60,000 instructions on the board: half a tick's budget.
  static constexpr unsigned kuEventsPerStep = 200;
  static constexpr unsigned kuEventsPerStream = 8;

  struct SPoint {
    TTICK m_tTick;          // the replay's position: the tick of the pending list
    TTICK m_tCurrTick;      // the decoder's current tick there (the list before)
    DWORD m_dwPackOffset;   // where the pending list's first pack starts
    DWORD m_dwFirstNote;    // the held notes, in the arena
    WORD m_wControls;       // controller-like events before the point
    BYTE m_byTrack;         // running track before that pack
    BYTE m_byNotes;         // number of held note entries
  };

  struct SStream {
    const BYTE* m_pbyStart = nullptr;
    DWORD m_dwLength = 0;
    DWORD m_dwFirstPoint = 0;
    DWORD m_dwPoints = 0;
    DWORD m_dwFirstControl = 0;
    DWORD m_dwControls = 0;
  };

  // The instance shared by all pattern players (the engine is single-threaded).
  static CPatSeekPoints& Shared() { return sm_oShared; }

  // The points of the decoder's stream, made now when it has none yet and waits for no
  // scheduled scan (the decoder is left at an unknown position: the seek places it). Null
  // when the stream has no points (yet).
  const SStream* Find(CDecProp& roDecoder);
  // The streams of a decoder pool (a style's, when it is read) are to be scanned by the steps
  // that follow, as far as the table and the arena take them; replaces any schedule before.
  void Schedule(CSerializedObjPool& roPool);
  // Once per engine tick, after its work: scans up to kuEventsPerStep events of the scheduled
  // streams, unless the tick was busy: bInput (input was waiting for it), or a seek or a
  // schedule since the last step. Costs next to nothing with nothing scheduled.
  void Step(bool bInput) {
    if (m_poPool != nullptr && !bInput && !m_bBusy) Build(kuEventsPerStep);
    m_bBusy = false;
  }
  // Scans up to about uEvents events of the scheduled streams; false when none are left.
  bool Build(unsigned uEvents);
  bool IsBuilding() const { return m_poPool != nullptr; }

  // Where a replay to the tick may start: the point where it would end (its position at or
  // after the tick, the list before it before the tick), else the last point before the tick;
  // null when there is none.
  const SPoint* Nearest(const SStream& rkStream, TTICK tTick) const;
  const SPoint* Points(const SStream& rkStream) const { return m_atPoints + rkStream.m_dwFirstPoint; }
  // The first event word (m_dw1) of the stream's controller-like events.
  const DWORD* Controls(const SStream& rkStream) const { return m_adwControls + rkStream.m_dwFirstControl; }
  // The packed note entries of a point.
  const DWORD* Notes(const SPoint& rkPoint) const { return m_adwNotes + rkPoint.m_dwFirstNote; }
  // Puts the point's notes into an empty tracer, in the same order.
  void RestoreNotes(const SPoint& rkPoint, CNoteTracer& roTracer) const;

  // Whether the decoder's stream has been scanned (inspection; makes nothing).
  bool Holds(const CDecProp& rkDecoder);

  void Clear();
  // Off, every seek replays from the pattern start (the reference the points are tested on).
  void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
  bool IsEnabled() const { return m_bEnabled; }

 private:
  static constexpr unsigned kuStreams = 1024;  // a power of two: open addressing
  static constexpr unsigned kuPoints = 8192;
  static constexpr unsigned kuNoteWords = 32768;
  static constexpr unsigned kuControlWords = 8192;

  // A scan of one stream, which may stop after any list and go on later.
  struct SScan {
    CDecProp* m_poDecoder = nullptr;  // null: none under way
    SStream m_tStream;
    DWORD m_dwPoints = 0, m_dwNoteWords = 0, m_dwControlWords = 0;  // the arena before it
    TTICK m_tPosition = 0;
    unsigned m_uEvents = 0;  // since the last point
  };
  enum EScan { scanDone, scanFull, scanPaused };

  SStream* Slot(const BYTE* pbyStart);
  // Find; without bMayClear a full table or arena is left as it is (null, nothing made).
  const SStream* Get(CDecProp& roDecoder, bool bMayClear);
  bool IsScheduled(const BYTE* pkbyStart) const {
    return m_poPool != nullptr && pkbyStart >= m_pkbyPoolBegin && pkbyStart < m_pkbyPoolEnd;
  }
  // The next object of the scheduled pool that is a stream without points, under way; false
  // when none is left.
  bool BeginNextScheduled(unsigned& ruBudget);
  void BeginScan(SScan& rtScan, CDecProp& roDecoder);
  // Scans on while the budget lasts (a list at least); the budget shrinks by the events read.
  EScan Scan(SScan& rtScan, unsigned& ruBudget);
  // The arena taken by the scan given back.
  void GiveBack(const SScan& rkScan);
  // Keeps a finished scan's stream in its slot.
  void Keep(const SScan& rkScan);
  void StopSchedule();
  bool AddPoint(const CDecProp& roDecoder, TTICK tTick, DWORD dwControls, const CNoteTracer& rkNotes);

  static CPatSeekPoints sm_oShared;

  bool m_bEnabled = true;
  bool m_bBusy = false;
  DWORD m_dwPoolGeneration = 0;
  // The scheduled pool (null: none), its block and its next object; the scan under way.
  CSerializedObjPool* m_poPool = nullptr;
  const BYTE* m_pkbyPoolBegin = nullptr;
  const BYTE* m_pkbyPoolEnd = nullptr;
  DWORD m_dwNextObject = 0;
  SScan m_tScheduled;
  unsigned m_uStreams = 0;
  DWORD m_dwPoints = 0;
  DWORD m_dwNoteWords = 0;
  DWORD m_dwControlWords = 0;
  SStream m_atStreams[kuStreams];
  SPoint m_atPoints[kuPoints];
  DWORD m_adwNotes[kuNoteWords];
  DWORD m_adwControls[kuControlWords];
};
