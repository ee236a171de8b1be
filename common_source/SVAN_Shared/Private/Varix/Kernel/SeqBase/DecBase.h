#pragma once
// Pattern decoders: each owns the description of one stored event stream (a pattern, or a
// chord variation's control track) and hands it out on demand as lists of engine events, each
// list one tick and one event class, together with the ticks until the next list. Sequences
// never read stream bytes themselves: they Rewind a decoder and ExtractEvents from it.
#include "Varix/Kernel/MemStreams/MStream.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/SeqBase/PhoList.h"
#include "Varix/Kernel/SeqBase/TimeSign.h"
#include "Varix/Kernel/Utils/DMSerial.h"

class CDecPropChord;

class CDecBase : public CPhotogenic, public CDMSerial {
 public:
  enum EResult : int32_t { resOk = 0 };

  CDecBase() = default;
  ~CDecBase() override = default;

  // Photo part: the current tick.
  int GetPhotoSize(int iMode) override;
  BOOL WritePhoto(CPhoto& roPhoto, int iMode) override;
  BOOL ReadPhoto(CPhoto& roPhoto, int iMode) override;
  BOOL IsSaveable() override { return TRUE; }

  // Class of the next list to be handed out; EC_INVALID when there is none.
  virtual EEventClass GetNextEventClass() { return EC_INVALID; }
  virtual BOOL IsFinished() = 0;
  // The pattern length in ticks (the loop length); TTICK_MAX for none.
  virtual TTICK GetLength() { return TTICK_MAX; }
  // The part that carries the reference chord; null when the decoder has none.
  virtual CDecPropChord* GetChordDecoder() = 0;
  // Position record in the caller's stream: current tick, next delta (then the class's part).
  virtual BOOL ReadPosition(CMStream& roStream);
  virtual BOOL WritePosition(CMStream& roStream);
  // Hands out the next list (null when none) and answers the ticks to the one after it.
  virtual TTICK OnExtractEvents(CLinkedEvent*& rpoList) = 0;
  // Starts from the beginning; answers the delta of the first list, TTICK_MAX without one.
  virtual TTICK Prepare() = 0;
  // Saves the position for RestorePosition; the two alternate.
  virtual void SavePosition();
  virtual void RestorePosition();

  // Back to the start: current tick 0, next delta the first list's.
  TTICK Rewind();
  // The next list; the current tick becomes its tick, counted from the stream's start.
  TTICK ExtractEvents(CLinkedEvent*& rpoList);

  TTICK GetCurrentTick() const { return m_tCurrTick; }
  TTICK GetNextDelta() const { return m_tNextDelta; }

 protected:
  static constexpr int kiTickPhotoSize = 4;

  TTICK m_tSavedNextDelta = 0;
  TTICK m_tSavedCurrTick = 0;
  TTICK m_tNextDelta = 0;
  TTICK m_tCurrTick = 0;
  EResult m_eResult = resOk;
};
