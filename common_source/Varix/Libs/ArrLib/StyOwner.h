#pragma once
// What the style state machine asks of the arranger that plays it: how to begin after a
// read, whether intros play to their end, and where element lamps change.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CStyle;

// Filled from the owner's activation record. Values come from stored style performances:
// the style clamps every one of them to what it can index.
struct SStyInitialSettings {
  static constexpr int knFillRows = 5;  // fill 1, fill 2, fill 3, fill 4, break

  DWORD eInitialStyElem = 0;
  DWORD eInitialVariation = 0;
  DWORD adwFillRow[knFillRows] = {0, 0, 0, 0, 0};
};

class IStyOwner {
 public:
  // Lamp statuses as the style reports them.
  enum ELampStatus : int {
    lampOff = 0,
    lampNext = 1,      // next element (released), or return variation while leaving one
    lampLeaving = 2,   // plays, and will be left
    lampHeld = 3,      // next element held or pressed again; return variation meanwhile
    lampLooping = 4,   // plays on
  };

  virtual void GetInitialSettings(CStyle* poStyle, SStyInitialSettings& rtSettings) = 0;
  virtual void OnStyElemLamp(CStyle* poStyle, int nStyElem, int nStatus) = 0;
  virtual BOOL PlayWholeIntro() = 0;

 protected:
  ~IStyOwner() = default;
};
