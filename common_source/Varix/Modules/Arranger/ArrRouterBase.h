#pragma once
// The arranger's router: its output tracks are arranger tracks (glue notes, presets), and
// held notes and sounds are re-sent only on tracks whose glue is on.
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Libs/ArrLib/ArrTrackBase.h"

class CArrRouterBase : public CRTRouter {
 public:
  CArrRouterBase(CModule* poOwner, WORD wPeriod, int iSysExMode, unsigned uNumTracksOut, unsigned uNumTracksIn)
      : CRTRouter(poOwner, wPeriod, iSysExMode, uNumTracksOut, uNumTracksIn) {}
  ~CArrRouterBase() override = default;

  void ResendNotesOn() override;
  void ResendSoundsOn() override;
  CTrackBase* CreateTrack(unsigned uTrackNumber) override;

  CArrTrackBase* GetArrTrack(unsigned uTrackNumber) const;
  // Every track re-sends its traced bank, program and expression; then the router flushes.
  void ResendTracedPresets();
  void SetGlueRepitch(bool bRepitch);

 private:
  template <class F>
  void ForEachArrTrack(F fnDo) const;
};

// The arranger module's router: one output and one input track per style track.
class CArrangerRouter : public CArrRouterBase {
 public:
  static constexpr unsigned kuNumStyleTracks = 8;

  explicit CArrangerRouter(CModule* poOwner)
      : CArrRouterBase(poOwner, 0, kSysExOutput, kuNumStyleTracks, kuNumStyleTracks) {}
};
