#pragma once
// The two function effect pages: the variation of keyboard effect 1 (page 11, reverb sends)
// or effect 2 (page 12, chorus sends) and the keyboard parts' sends into it. UI thread; the
// variations may be stored by the MIDI hub's thread, and the page redraws them on its tick.
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

int currentEffectVariation();
void setCurrentEffectVariation(int n);
void showEffectPageTitle();
void showEffectVariation();
// v + delta within -1..max-1, modulo max + 1 (-1 is the slot's default set-up).
int wrapEffectVariation(int v, int delta, int max);

class FunctionEffectPage : public ProductController {
 public:
  FunctionEffectPage();
  ~FunctionEffectPage() override;

  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;
  void onDial(int id, int delta) override;
  virtual void drawEffectPage();

 private:
  void press(int id);
  void release(int id);
  void restoreEffectDisplay();

  bool m_levelShown = false;
  bool m_splitPointSet = false;
  bool m_digitEntryActive = false;
  bool m_minusFlag = false;
  bool m_plusFlag = false;
  bool m_shiftUsed = true;  // still held from SHIFT + SETTING
  bool m_shiftMetronomeUsed = false;
  int m_shownVariation = 0;
};

class FunctionEffect1Page : public FunctionEffectPage {};
class FunctionEffect2Page : public FunctionEffectPage {};

}  // namespace ui
}  // namespace m52600
