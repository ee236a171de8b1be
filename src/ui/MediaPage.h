#pragma once
// The media page: five functions on USB media, one at a time (set-list backup and restore,
// song convert, media format, system update), each a small state machine that leads from an
// entry screen through Yes/Cancel confirmations to the action and shows its outcome. MEDIA
// goes on (SHIFT+MEDIA back), the dial chooses, CATEGORY < > or MEDIA+dial change the
// function. The actions run on the UI thread inside the input suspension, so whatever was
// pressed meanwhile is dropped; after a successful system update input stays suspended and
// "Please Reboot." stays. UI thread.
#include <memory>

#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

enum MediaFunction : int {
  MediaFunction_SetListBackup = 0,
  MediaFunction_SetListRestore = 1,
  MediaFunction_SongConvert = 2,
  MediaFunction_MediaFormat = 3,
  MediaFunction_SystemUpdate = 4,
  MediaFunction_Count = 5,
};

// Requests the media page (pageId) only while USB media is ready (state 2).
void requestMediaPage(int pageId);

// What the machines run is SystemCalls.media (ui/SystemCalls.h).

namespace mediaPageStms {

class StateMachine {
 public:
  virtual ~StateMachine() = default;
  virtual int state() = 0;
  // +1 MEDIA, -1 SHIFT+MEDIA.
  virtual void onKey(int key) = 0;
  // The dial: >= 0 the first choice (Yes, ALL), < 0 the second (Cancel, Current).
  virtual void onSelect(int direction) = 0;
};

std::unique_ptr<StateMachine> makeStateMachine(int function);

}  // namespace mediaPageStms

class MediaBasePage final : public ProductController {
 public:
  MediaBasePage();
  ~MediaBasePage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;
  void onUsbMediaState(int state) override;

  int function() const { return m_function; }
  mediaPageStms::StateMachine& machine() { return *m_machine; }

 private:
  void rebuild(int function);

  bool m_splitPointSet = false;
  int m_function = MediaFunction_SetListBackup;
  std::unique_ptr<mediaPageStms::StateMachine> m_machine;
};

}  // namespace ui
}  // namespace m52600
