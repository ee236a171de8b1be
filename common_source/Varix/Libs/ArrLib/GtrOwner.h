#pragma once
// The owner of a guitar engine (the guitar track arrangement): gives the engine its router
// track and timer wheel, lets it adjust velocities, takes the notes its scripts pass on and
// shows it the pattern's next events.
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CGtrEngine;
class CLinkedEvent;
class CTrackBase;

class CGtrOwner {
 public:
  // The router track that receives every string, sound and release.
  virtual CTrackBase* GetTrack(CGtrEngine* poPlayer) = 0;
  // The timer wheel of the engine's wake-ups.
  virtual int GetWheel(CGtrEngine* poPlayer) = 0;
  // Told after every change of shape, string roles or voicing.
  virtual void OnChordParams(CGtrEngine* poPlayer) = 0;
  // May rewrite the velocity of a sound before it is sent.
  virtual void AdjustVelocity(CGtrEngine* poPlayer, int8_t& rVelocity) = 0;
  // The note the engine passes on for the pattern event being processed; key -1: none.
  virtual void SetOwnerNote(CGtrEngine* poPlayer, int8_t key, int8_t velocity) = 0;
  // Ticks until the pattern's next event.
  virtual TTICK TicksToNextEvent(CGtrEngine* poPlayer) = 0;
  virtual CChord GetPrevChord(CGtrEngine* poPlayer) = 0;
  // The pattern's next event list (null when none); the engine only reads it.
  virtual const CLinkedEvent* GetNextEvents(CGtrEngine* poPlayer) = 0;

 protected:
  ~CGtrOwner() = default;
};
