#pragma once
// What the style and song pages have in common: the switch frame and digit entry, the part
// switches with SHIFT, the keyboard-set and sound modes on the dial and CATEGORY, the level
// popups of held switches and the switches both pages treat alike. UI thread.
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

// OCTAVE -/+ pressed: with SHIFT the selected part's octave (shiftUsed is set), else the
// keyboard's octave.
void pressOctaveSwitch(int delta, bool shift, bool& shiftUsed);

class PerformancePage : public ProductController {
 public:
  // A key pressed while SPLIT is held sets the split point.
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;

 protected:
  // The frame shared by the pages' switch handlers: tap reset, popups, digit entry and the
  // repeat guard. False when the switch is to be ignored.
  bool switchFrame(int id, int state);
  // A release that closed a quick popup; false when the page handles the release.
  bool releaseClosesPopup(int id);
  // - or + pressed: both held start the value over, else one step unless both were held since.
  // entered is set, in style mode, before the step.
  void pressTenKey(int id);
  void pressTenKey(int id, bool& entered);
  // A part switch pressed with SHIFT; a selectable part becomes the one whose sound is chosen.
  void pressPartSwitch(int part, bool selectable, void (*showTransportMarks)());
  // A part switch released: true when the release is the part's own (its mute), false when it
  // closed a popup or ended a SHIFT use.
  bool releasePartSwitch(int part);
  // CATEGORY -/+ in the keyboard-set and sound modes; false in the other modes.
  bool categoryJumpKeyboardSetOrSound(int direction);
  // The dial in the keyboard-set and sound modes; false in the other modes.
  bool dialKeyboardSetOrSound(int delta);
  // The dial while switch id is held: the level popup and adjust (delta). False when not held.
  bool dialLevel(int id, void (*adjust)(int), int delta);
  // The keyboard set the dial chose, selected once the dial rests (the page's timer).
  void applyPendingKeyboardSet();
  // The switches both pages treat alike; the others are left to the page.
  void pressCommon(int id, bool shift);
  void releaseCommon(int id);

  bool m_splitPointSet = false;
  bool m_digitEntryActive = false;
  bool m_minusFlag = false;
  bool m_plusFlag = false;
  bool m_shiftMetronomeUsed = false;
  bool m_shiftUsed = false;
  bool m_partSwitchUsed[8] = {};

 private:
  void pressTenKey(int id, bool* entered);

  bool m_keyboardSetChangePending = false;
};

}  // namespace ui
}  // namespace m52600
