#pragma once
// Seek points of pattern streams. A pattern player's seek replays its stream silently from the
// start; the points let it start from a list boundary next to its target instead, with the
// same result. A point holds what the replay up to it leaves behind that the
// rest of the replay depends on: the decoder's position, the notes the extractor holds (in its
// order, with their redundancy) and how many of the stream's controller-like events lie before
// it; those events themselves are kept once per stream, in stream order, and are put through
// the track again, so the track traces exactly what the whole replay would have traced.
//
// The points of a stream are made by one scan of it, every kuEventsPerPoint events, when its
// style is read (Prepare) or else at its first seek, and kept in a fixed arena: nothing is
// allocated. A stream lives in a serialised pool
// block, so the points are dropped whenever a pool is read, released or destroyed; they are
// also dropped when the arena is full. A stream whose scan meets what a replay reports (a list
// that is not of channel messages, a note with duration) gets no points from there on.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CDecProp;
class CNoteTracer;
class CSerializedObjPool;

class CPatSeekPoints {
 public:
  static constexpr unsigned kuEventsPerPoint = 6;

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
  static CPatSeekPoints& Shared();

  // The points of the decoder's stream, made now when it has none yet (the decoder is left
  // at an unknown position: the seek places it). Null when the stream cannot have points.
  const SStream* Find(CDecProp& roDecoder) { return Get(roDecoder, true); }
  // Makes the points of every stream of a decoder pool (a style's, when it is read) as far
  // as the table and the arena take them, so that the first seek of a pattern finds its
  // points made: a chord change into a chord variation not played yet costs no scan.
  void Prepare(CSerializedObjPool& roPool);
  // Where a replay to the tick may start: the point where it would end (its position at or
  // after the tick, the list before it before the tick), else the last point before the tick;
  // null when there is none.
  const SPoint* Nearest(const SStream& rkStream, TTICK tTick) const;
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

  SStream* Slot(const BYTE* pbyStart);
  // Find; without bMayClear a full table or arena is left as it is (null, nothing made).
  const SStream* Get(CDecProp& roDecoder, bool bMayClear);
  bool Scan(CDecProp& roDecoder, SStream& roStream);
  bool AddPoint(const CDecProp& roDecoder, TTICK tTick, DWORD dwControls, const CNoteTracer& rkNotes);

  bool m_bEnabled = true;
  DWORD m_dwPoolGeneration = 0;
  unsigned m_uStreams = 0;
  DWORD m_dwPoints = 0;
  DWORD m_dwNoteWords = 0;
  DWORD m_dwControlWords = 0;
  SStream m_atStreams[kuStreams];
  SPoint m_atPoints[kuPoints];
  DWORD m_adwNotes[kuNoteWords];
  DWORD m_adwControls[kuControlWords];
};
