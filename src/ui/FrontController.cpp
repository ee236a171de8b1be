#include "ui/FrontController.h"

#include "ui/PageId.h"
#include "ui/PageManager.h"

namespace m52600 {
namespace ui {

FrontController::~FrontController() { delete m_page; }

void FrontController::startUp(bool startWithVersionPage) {
  m_page = changePage(startWithVersionPage ? PageId_ShowVersion : PageId_Style, m_page);
}

void FrontControllerForDiagnosis::startUp() { m_page = changePage(PageId_DiagWaitStartTest, m_page); }

void FrontController::onTimer() {
  if (m_page) m_page->onTimer();
}
void FrontController::onSwitch(int id, int state) {
  if (m_page) m_page->onSwitch(id, state);
}
void FrontController::onAnalog(int id, int value) {
  if (m_page) m_page->onAnalog(id, value);
}
void FrontController::onKeyboardNote(int note, bool isNoteOn, int velocity) {
  if (m_page) m_page->onKeyboardNote(note, isNoteOn, velocity);
}
void FrontController::onDial(int id, int delta) {
  if (m_page) m_page->onDial(id, delta);
}
void FrontController::onDcJack(int state) {
  if (m_page) m_page->onDcJack(state);
}
void FrontController::onBattery(int level) {
  if (m_page) m_page->onBattery(level);
}
void FrontController::onChord(const application::chord::ChordData& chord) {
  if (m_page) m_page->onChord(chord);
}
void FrontController::onBarHead(int source, int value) {
  if (m_page) m_page->onBarHead(source, value);
}
void FrontController::onBeat(int source, int value) {
  if (m_page) m_page->onBeat(source, value);
}
void FrontController::onArrangerStatus(int item, int state) {
  if (m_page) m_page->onArrangerStatus(item, state);
}
void FrontController::onPageChange(int* pageId) {
  if (m_page) m_page->onPageChange(pageId);
  m_page = changePage(*pageId, m_page);
}
void FrontController::onStyleActivated() {
  if (m_page) m_page->onStyleActivated();
}
void FrontController::onZoneActivity(int code) {
  if (m_page) m_page->onZoneActivity(code);
}
void FrontController::onPlaybackEnded() {
  if (m_page) m_page->onPlaybackEnded();
}
void FrontController::onJigStep(int step) {
  if (m_page) m_page->onJigStep(step);
}
void FrontController::onJigValue(int item, int value) {
  if (m_page) m_page->onJigValue(item, value);
}
void FrontController::onDigitValue(int value) {
  if (m_page) m_page->onDigitValue(value);
}
void FrontController::onUsbMediaState(int state) {
  if (m_page) m_page->onUsbMediaState(state);
}

}  // namespace ui
}  // namespace m52600
