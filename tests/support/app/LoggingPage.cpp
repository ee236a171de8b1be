/*
 * Turns page calls into lines of text in a vector the test owns. Each page method passes its id
 * and arguments to logUiCall, which appends one line, or drops the call when no vector is
 * attached. The pages share the one vector, so lines from several pages stand in the order of the
 * calls.
 */
#include "support/app/LoggingPage.h"

#include <cstdarg>
#include <cstdio>

#include "ui/core/PageId.h"

namespace m52600 {
namespace ui {
namespace {
// Borrowed, with no lock. A page logs even from its destructor, so detach the vector before it
// goes away if pages may outlive it.
std::vector<std::string>* g_log = nullptr;
}

void setUiCallLog(std::vector<std::string>* log) { g_log = log; }

void logUiCall(const char* format, ...) {
  if (!g_log) return;
  // Room for 127 characters and the terminator; vsnprintf cuts a longer line there instead of
  // writing past the end.
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_log->emplace_back(line);
}

// The page comes from new and is not kept here, so deleting it falls to the caller.
ProductController* buildLoggingPage(int id) { return hasPage(id) ? new LoggingPage(id) : nullptr; }

LoggingPage::LoggingPage(int id) : m_id(id) { logUiCall("page %d: built", id); }
LoggingPage::~LoggingPage() { logUiCall("page %d: destroyed", m_id); }

void LoggingPage::onTimer() { logUiCall("page %d: onTimer", m_id); }
void LoggingPage::onSwitch(int id, int state) { logUiCall("page %d: onSwitch(%d,%d)", m_id, id, state); }
void LoggingPage::onAnalog(int id, int value) { logUiCall("page %d: onAnalog(%d,%d)", m_id, id, value); }
void LoggingPage::onKeyboardNote(int note, bool isNoteOn, int velocity) {
  // The flag is written as 1 or 0: note 60 struck at velocity 100 on page 2 gives "page 2:
  // onKeyboardNote(60,1,100)".
  logUiCall("page %d: onKeyboardNote(%d,%d,%d)", m_id, note, isNoteOn ? 1 : 0, velocity);
}
void LoggingPage::onDial(int id, int delta) { logUiCall("page %d: onDial(%d,%d)", m_id, id, delta); }
void LoggingPage::onDcJack(int state) { logUiCall("page %d: onDcJack(%d)", m_id, state); }
void LoggingPage::onBattery(int level) { logUiCall("page %d: onBattery(%d)", m_id, level); }
void LoggingPage::onChord(const application::chord::ChordData& chord) {
  logUiCall("page %d: onChord(%d,%d,%d,%d,%d,%d)", m_id, chord.root, chord.bass, chord.type, chord.tension[0],
            chord.tension[1], chord.tension[2]);
}
void LoggingPage::onBarHead(int source, int value) { logUiCall("page %d: onBarHead(%d,%d)", m_id, source, value); }
void LoggingPage::onBeat(int source, int value) { logUiCall("page %d: onBeat(%d,%d)", m_id, source, value); }
void LoggingPage::onArrangerStatus(int item, int state) {
  logUiCall("page %d: onArrangerStatus(%d,%d)", m_id, item, state);
}
// Reads through the pointer, which must not be null, and leaves the id as it is, so this page
// never redirects a page change.
void LoggingPage::onPageChange(int* pageId) { logUiCall("page %d: onPageChange(%d)", m_id, *pageId); }
void LoggingPage::onStyleActivated() { logUiCall("page %d: onStyleActivated", m_id); }
void LoggingPage::onZoneActivity(int code) { logUiCall("page %d: onZoneActivity(%d)", m_id, code); }
void LoggingPage::onPlaybackEnded() { logUiCall("page %d: onPlaybackEnded", m_id); }
void LoggingPage::onJigStep(int step) { logUiCall("page %d: onJigStep(%d)", m_id, step); }
void LoggingPage::onJigValue(int item, int value) { logUiCall("page %d: onJigValue(%d,%d)", m_id, item, value); }
void LoggingPage::onDigitValue(int value) { logUiCall("page %d: onDigitValue(%d)", m_id, value); }
void LoggingPage::onUsbMediaState(int state) { logUiCall("page %d: onUsbMediaState(%d)", m_id, state); }

}  // namespace ui
}  // namespace m52600
