/*
 * Handles the router's output slots as arranger tracks and passes each re-send or glue setting to
 * the tracks through one shared loop, ForEachArrTrack. The static downcasts hold because
 * CreateTrack makes the output tracks as CArrTrackBase.
 */
#include "Varix/Modules/Arranger/ArrRouterBase.h"

#include "Varix/Kernel/Utils/VarixAssert.h"

CTrackBase* CArrRouterBase::CreateTrack(unsigned uTrackNumber) { return new CArrTrackBase(uTrackNumber); }

CArrTrackBase* CArrRouterBase::GetArrTrack(unsigned uTrackNumber) const {
  // Every output track of this router was made by CreateTrack above.
  return static_cast<CArrTrackBase*>(GetOutputTrack(uTrackNumber));
}

// Skips empty slots, so fnDo gets a real track by reference and needs no null check of its own.
template <class F>
void CArrRouterBase::ForEachArrTrack(F fnDo) const {
  CTrackBase** ppoTracks = GetOutputTracks();
  for (unsigned u = 0; u < GetNumOfOutputTracks(); ++u) {
    if (ppoTracks[u]) fnDo(*static_cast<CArrTrackBase*>(ppoTracks[u]));
  }
}

void CArrRouterBase::ResendNotesOn() {
  ForEachArrTrack([](CArrTrackBase& roTrack) { roTrack.ResendNotesOn(); });
}

void CArrRouterBase::ResendSoundsOn() {
  ForEachArrTrack([](CArrTrackBase& roTrack) { roTrack.ResendSoundsOn(); });
}

void CArrRouterBase::ResendTracedPresets() {
  ForEachArrTrack([](CArrTrackBase& roTrack) { roTrack.ResendTracedPreset(); });
  // Flushed once, after the last track has queued its events.
  Flush();
}

void CArrRouterBase::SetGlueRepitch(bool bRepitch) {
  ForEachArrTrack([bRepitch](CArrTrackBase& roTrack) { roTrack.SetGlueRepitch(bRepitch); });
}
