/*
 * Runs the USB media functions: set list backup and restore, song conversion, formatting and
 * system update. The page turns switches and dial into steps, choices and function changes, and
 * owns one state machine for the function shown. The machine keeps a state number, two choices and
 * the last result, and its base class draws the display from these. An action runs to its end
 * inside the key handler with input suspended, and its result picks the closing text. Changing the
 * function destroys the machine and builds a new one in its entry state.
 */
#include "ui/MediaPage.h"

#include <string>

#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "services/SystemUpdate.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/SwitchState.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kSwitchStyle = 0, kSwitchSetting = 2, kSwitchKeyboardSet = 19, kSwitchGrandPiano = 20,
              kSwitchEnsemble = 21, kSwitchSplit = 22, kSwitchOctaveDown = 23, kSwitchOctaveUp = 24,
              kSwitchCategoryDown = 42, kSwitchCategoryUp = 43, kSwitchTapTempo = 44, kSwitchMedia = 48;

constexpr const char* kEnter = "Enter  [ MEDIA ]";
constexpr const char* kYes = "Yes  [ MEDIA ]";
constexpr const char* kCancel = "Cancel  [ < ]";
constexpr const char* kBusy = "Processing....";
constexpr const char* kCompleted = "Completed  !";

// Process-wide, as the page is rebuilt on every visit.
bool& shiftUsed() { return uiState().m_oPageMemory.m_bMediaShiftUsed; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The dial's 7-bit two's-complement count.
int DialDelta(int raw) {
  // Bit 6 is the sign: 0x05 gives 5, 0x7F gives 127 - 128 = -1 and 0x41 gives 65 - 128 = -63.
  const int d = raw & 0x7F;
  return d & 0x40 ? d - 128 : d;
}

// The mode number is handed to requestPage as a page id. Demo mode is replaced by the mode that
// was active before it.
int MainModePage() { return currentMode() == MainMode_DemoSong ? previousMode() : currentMode(); }

}  // namespace

// In a media state other than 2 the request is dropped and the current page stays.
void requestMediaPage(int pageId) {
  if (usbMedia().getUsbMediaState() == 2) requestPage(pageId);
}

namespace mediaPageStms {
namespace {

// What every machine shares: its fields, showing a state and the action bracket.
class MachineBase : public StateMachine {
 public:
  int state() override { return m_state; }
  void onSelect(int direction) override {
    // Finds the choice that belongs to the current state. In a state without one the pointer is
    // null and the dial has no effect.
    uint8_t* pbyChoice = m_state == 1 ? &m_firstChoice : (m_state == secondChoiceState() ? &m_secondChoice : nullptr);
    if (!pbyChoice) return;
    const uint8_t byNew = direction >= 0 ? 1 : 0;
    // Turning further the same way changes nothing, so neither the text nor the blink delay is
    // started again.
    if (byNew == *pbyChoice) return;
    *pbyChoice = byNew;
    api::lcd::displayValueAsync(choiceText(m_state, byNew));
    ::startSoundNameBlinkDelay();
  }

 protected:
  virtual const char* title(int state) = 0;
  // The lower line of a state that is no choice.
  virtual std::string valueText(int state) = 0;
  virtual int stepMark(int state) = 0;
  // States count from 0, so -1 matches none of them and leaves the machine with the one choice in
  // state 1.
  virtual int secondChoiceState() { return -1; }
  virtual const char* choiceText(int, uint8_t choice) { return choice ? kYes : kCancel; }

  bool isChoice(int state) { return state == 1 || state == secondChoiceState(); }
  // Meant for states that isChoice accepts; another state would read the second choice.
  uint8_t choice(int state) { return state == 1 ? m_firstChoice : m_secondChoice; }

  // Draws from m_state, the choices and m_result, so these have to be set before the call.
  void show() {
    api::lcd::displayTitleAsync(title(m_state));
    if (isChoice(m_state)) {
      api::lcd::displayValueAsync(choiceText(m_state, choice(m_state)));
      ::startSoundNameBlinkDelay();
    } else {
      api::lcd::displayValueAsync(valueText(m_state).c_str());
    }
    const int nMark = stepMark(m_state);
    // A mark of 0 clears the number. Other values, -1 included, are passed on to the display.
    if (nMark == 0) api::lcd::clearLcdLowerDispNumber();
    else api::lcd::lowerStepNumber(nMark);
  }
  void go(int state) {
    m_state = state;
    show();
  }
  // The check, then the run inside the input suspension; a failed check shows its code at once.
  void act(int (*check)(), int (*run)(), int busy, int outcome) {
    m_result = check();
    if (m_result != 0) {
      go(outcome);
      return;
    }
    // Input is suspended before the busy text appears, and run() then blocks this thread until it
    // has finished.
    suspendInput();
    go(busy);
    m_result = run();
    // Set directly and not through go(), so that the outcome is drawn after input is back and the
    // switch table is cleared.
    m_state = outcome;
    resumeInput();
    // The Media switch that started the run may still be noted as down. Left so, the next dial
    // turn would change the function instead of the choice.
    postSwitch(kSwitchMedia, 0);
    clearSwitchStates();
    show();
  }

  // The choices start at 0, the cautious option, and outlast moves between states. They return to
  // 0 when the page builds a new machine.
  int m_state = 0;
  uint8_t m_firstChoice = 0;
  uint8_t m_secondChoice = 0;
  int m_result = 0;
};

// Backup and restore: 0 entry, 1 confirm, 2 busy, 3 outcome.
class SetListMachine : public MachineBase {
 public:
  SetListMachine(const char* title, const char* error, int (*check)(), int (*run)())
      : m_title(title), m_error(error), m_check(check), m_run(run) {
    // The first draw cannot move to MachineBase: during its constructor the overrides of this
    // class are not yet in reach. For the same reason an override in a class derived from this one
    // would not be used here.
    show();
  }
  void onKey(int key) override {
    // A positive key goes forward and a negative one back. The busy state has no case and ignores
    // keys, and in state 1 a forward key with Cancel chosen stays where it is.
    switch (m_state) {
      case 0:
        if (key > 0) go(1);
        break;
      case 1:
        if (key < 0) go(0);
        else if (m_firstChoice) act(m_check, m_run, 2, 3);
        break;
      case 3:
        if (key > 0) go(0);
        break;
      default: break;
    }
  }

 protected:
  const char* title(int) override { return m_title; }
  std::string valueText(int state) override {
    if (state == 0) return kEnter;
    if (state == 2) return kBusy;
    return m_result == 0 ? kCompleted : m_error;
  }
  // Entry and confirmation show their own number; busy and outcome give -1.
  int stepMark(int state) override { return state <= 1 ? state : -1; }

 private:
  const char* m_title;
  const char* m_error;
  int (*m_check)();
  int (*m_run)();
};

class SetListBackupStateMachine final : public SetListMachine {
 public:
  // The two actions are read once, when the machine is built, so they must be in place before the
  // page opens.
  SetListBackupStateMachine()
      : SetListMachine("[SetListBackUp]", "Error.", mediaActions().checkSetListBackUp,
                       mediaActions().runSetListBackUp) {}
};

class SetListRestoreStateMachine final : public SetListMachine {
 public:
  SetListRestoreStateMachine()
      : SetListMachine("[SetLstRestore]", "Error", mediaActions().checkSetListRestore,
                       mediaActions().runSetListRestore) {}
};

// 0 entry, 1 ALL/Current, 2 confirm, 3 busy, 4 outcome.
class SongConvertStateMachine final : public MachineBase {
 public:
  SongConvertStateMachine() { show(); }
  void onKey(int key) override {
    switch (m_state) {
      case 0:
        if (key > 0) go(1);
        break;
      // Both options are valid answers here, so a forward key goes on whichever is chosen.
      case 1: go(key < 0 ? 0 : 2); break;
      case 2:
        // The first choice picks what runs: ALL stores 1 and leads to runSongConvertAll, Current
        // stores 0 and leads to runSongConvertCurrent. Unlike the set list machines, this one
        // reads the actions at the key press.
        if (key < 0) go(1);
        else if (m_secondChoice)
          act(mediaActions().checkSongConvert,
              m_firstChoice ? mediaActions().runSongConvertAll : mediaActions().runSongConvertCurrent, 3, 4);
        break;
      case 4:
        if (key > 0) go(0);
        break;
      default: break;
    }
  }

 protected:
  const char* title(int) override { return "[ Song Convert ]"; }
  int secondChoiceState() override { return 2; }
  // State 1 asks which songs to convert and needs its own pair of texts; the confirmation in state
  // 2 keeps Yes and Cancel.
  const char* choiceText(int state, uint8_t choice) override {
    if (state == 1) return choice ? "ALL  [ MEDIA ]" : "Current [MEDIA]";
    return MachineBase::choiceText(state, choice);
  }
  std::string valueText(int state) override {
    if (state == 0) return kEnter;
    if (state == 3) return kBusy;
    switch (m_result) {
      case 0: return kCompleted;
      // The first choice cannot change in the outcome state, so it still tells which kind of
      // conversion gave this result.
      case -1: return m_firstChoice ? "Not Available!" : "UserSong Only!";
      case -2: return "Song Not Found";
      default: return "Unknown Error.";
    }
  }
  int stepMark(int state) override { return state <= 2 ? state : -1; }
};

// 0 entry, 1 confirm, 2 "Are You Sure?", 3 busy, 4 outcome.
class MediaFormatStateMachine final : public MachineBase {
 public:
  MediaFormatStateMachine() { show(); }
  void onKey(int key) override {
    switch (m_state) {
      case 0:
        if (key > 0) go(1);
        break;
      case 1:
        if (key < 0) go(0);
        else if (m_firstChoice) go(2);
        break;
      // Formatting starts after two separate Yes answers. The second choice has its own field, so
      // the Yes from state 1 does not carry over to this question.
      case 2:
        if (key < 0) go(1);
        else if (m_secondChoice) act(mediaActions().checkMediaFormat, mediaActions().runMediaFormat, 3, 4);
        break;
      case 4:
        if (key > 0) go(0);
        break;
      default: break;
    }
  }

 protected:
  const char* title(int state) override { return state == 2 ? "Are You Sure?" : "[ Media Format ]"; }
  int secondChoiceState() override { return 2; }
  std::string valueText(int state) override {
    if (state == 0) return kEnter;
    if (state == 3) return kBusy;
    return m_result == 0 ? kCompleted : "Error.";
  }
  int stepMark(int state) override { return state <= 2 ? state : -1; }
};

// 0 entry, 1 confirm, 2 checking, 3 new version, 4 "Are You Sure?", 5 updating, 6 outcome.
class SystemUpdateStateMachine final : public MachineBase {
 public:
  SystemUpdateStateMachine() { show(); }
  void onKey(int key) override {
    switch (m_state) {
      case 0:
        if (key > 0) go(1);
        break;
      case 1:
        if (key < 0) go(0);
        else if (m_firstChoice) check(2, 3);
        break;
      // The version display is no question: a forward key goes on to the confirmation, a back key
      // returns to state 1.
      case 3: go(key < 0 ? 1 : 4); break;
      case 4:
        if (key < 0) go(3);
        else if (m_secondChoice) check(5, 6);
        break;
      case 6:
        if (key > 0) go(0);
        break;
      default: break;
    }
  }

 protected:
  const char* title(int state) override {
    if (state == 3) return "New Version";
    if (state == 4) return "Are You Sure?";
    // State 6 also closes a failed check, so the result has to be tested before success is
    // announced.
    if (state == 6 && m_result == 0) return "Update OK";
    return "[SystemUpdate]";
  }
  int secondChoiceState() override { return 4; }
  std::string valueText(int state) override {
    if (state == 0) return kEnter;
    if (state == 2 || state == 5) return kBusy;
    if (state == 3) {
      // The version is either a ready text or built from two numbers: major 2 and minor 5 show as
      // "2.5".
      const std::string version = api::systemUpdate::updateFromUpdateBin()
                                      ? api::systemUpdate::getNewVersionText()
                                      : std::to_string(api::systemUpdate::getNewVersionMajor()) + "." +
                                            std::to_string(api::systemUpdate::getNewVersionMinor());
      return version + "   [ MEDIA ]";
    }
    switch (m_result) {
      case 0: return "Please Reboot.";
      case -2: return "Not Found.";
      case -22: return "Invalid file.";
      default: return "Unknown Error.";
    }
  }
  int stepMark(int state) override {
    // Checking (2) keeps the mark of the confirmation before it, so the new version is step 2 and
    // the last question step 3. The clamp keeps the index inside the table.
    static const int kMarks[7] = {0, 1, 1, 2, 3, -1, -1};
    return kMarks[Clamp(state, 0, 6)];
  }

 private:
  // The check (and, from the second confirmation, the install) inside the input suspension.
  // From state 1 a passed check shows the new version (3); from state 4 it installs (busy 5).
  // After a successful install input stays suspended: the player is asked to restart.
  void check(int busy, int passed) {
    suspendInput();
    // On the way from state 1 the busy text covers the check. From state 4 it appears after the
    // check has passed, just before the install.
    if (busy == 2) go(2);
    // The check runs afresh on both paths, so the install depends on a result obtained now and not
    // on the one from state 1.
    m_result = mediaActions().checkSystemUpdate();
    if (m_result != 0) {
      m_state = 6;
    } else if (busy == 2) {
      m_state = passed;
    } else {
      go(5);
      m_result = mediaActions().runSystemUpdate();
      m_state = 6;
    }
    // This pair is reached after a successful install alone: a failed check carries a non-zero
    // result, and a passed first check ends in state 3.
    if (m_state == 6 && m_result == 0) {
      show();
      return;
    }
    resumeInput();
    postSwitch(kSwitchMedia, 0);
    clearSwitchStates();
    show();
  }
};

}  // namespace

// The caller owns the machine, which has drawn its entry state by the time it is returned. A
// number without a case of its own gets the backup machine.
std::unique_ptr<StateMachine> makeStateMachine(int function) {
  switch (function) {
    case MediaFunction_SetListRestore: return std::make_unique<SetListRestoreStateMachine>();
    case MediaFunction_SongConvert: return std::make_unique<SongConvertStateMachine>();
    case MediaFunction_MediaFormat: return std::make_unique<MediaFormatStateMachine>();
    case MediaFunction_SystemUpdate: return std::make_unique<SystemUpdateStateMachine>();
    default: return std::make_unique<SetListBackupStateMachine>();
  }
}

}  // namespace mediaPageStms

MediaBasePage::MediaBasePage() {
  setPanelMode(PanelMode_None);
  showPartLeds();
  showSplitEnsembleLeds();
  api::lcd::clearLcdLowerDispNumber();
  m_machine = mediaPageStms::makeStateMachine(m_function);
  // Cursor value 2 is the one rebuild uses for the backup function, so the starting value of
  // m_function has to agree with it.
  api::lcd::cursors(2);
  api::lcd::settingPageNumber(1);
}

MediaBasePage::~MediaBasePage() {
  api::lcd::cursors(0);
  ::cancelSoundNameBlinkDelay();
  // The mark outlives the page. Left set, it would make the first lone Shift release of the next
  // visit do nothing instead of leaving the page.
  shiftUsed() = false;
}

void MediaBasePage::rebuild(int function) {
  setPanelMode(PanelMode_None);
  showPartLeds();
  showSplitEnsembleLeds();
  m_splitPointSet = false;
  api::lcd::clearLcdLowerDispNumber();
  // The old machine goes before the new one is made, because the new machine draws from its
  // constructor.
  m_machine.reset();
  m_function = function;
  m_machine = mediaPageStms::makeStateMachine(function);
  // The cursor value depends on the place in the row of functions: 2 for backup, 1 for system
  // update and 3 for those between.
  api::lcd::cursors(function == MediaFunction_SetListBackup ? 2 : (function == MediaFunction_SystemUpdate ? 1 : 3));
  api::lcd::settingPageNumber(function + 1);
}

void MediaBasePage::onTimer() { ::tickSoundNameBlinkDelay(); }

// Split and Shift act at release, as both may be held as modifiers. The other switches act on the
// first press, and held or repeating events are dropped.
void MediaBasePage::onSwitch(int id, int state) {
  if (state == Switch_Released) {
    if (id == kSwitchSplit) {
      if (m_splitPointSet) m_splitPointSet = false;
      else toggleSplit();
    } else if (id == kSwitchShift) {
      if (shiftUsed()) shiftUsed() = false;
      else requestPage(MainModePage());
    }
    return;
  }
  if (state != Switch_Pressed) return;
  if (id == kSwitchShift) {
    api::tapTempo::reset();
    return;
  }
  const bool bShift = isShiftDown();
  // Marks Shift as used in a combination, so that its release does not leave the page.
  if (bShift) shiftUsed() = true;
  if (id == kSwitchTapTempo) {
    api::tapTempo::pressed();
    return;
  }
  api::tapTempo::reset();
  switch (id) {
    case kSwitchStyle:
      if (bShift) {
        requestPage(PageId_MusicStyle);
      } else {
        invalidatePageForMode(MainMode_Style);
        requestPage(PageId_Style);
      }
      break;
    case m52600::ui::kSwitchSong: requestPage(PageId_Song); break;
    case kSwitchSetting:
      if (!bShift) requestPage(PageId_Setting);
      break;
    case kSwitchGrandPiano:
      grandPianoReset();
      requestPage(MainModePage());
      break;
    case kSwitchKeyboardSet: requestPage(MainModePage()); break;
    case kSwitchEnsemble: toggleEnsemble(); break;
    case kSwitchOctaveDown:
    case kSwitchOctaveUp: {
      const int d = id == kSwitchOctaveUp ? 1 : -1;
      if (bShift) shiftSelectedPartOctave(d);
      else octaveSwitchPressed(d, false);
      break;
    }
    case kSwitchCategoryDown:
    case kSwitchCategoryUp:
      // In the entry state the switch moves to the neighbouring function and stops at both ends.
      // Deeper in, it cancels: the same function is rebuilt, which brings back state 0 and clears
      // the choices.
      if (m_machine->state() == 0)
        rebuild(Clamp(m_function + (id == kSwitchCategoryUp ? 1 : -1), 0, MediaFunction_Count - 1));
      else
        rebuild(m_function);
      break;
    // Shift turns the key into a step back.
    case kSwitchMedia: m_machine->onKey(bShift ? -1 : 1); break;
    default: break;
  }
}

void MediaBasePage::onDial(int id, int delta) {
  if (id != 0) return;
  const int d = DialDelta(delta);
  if (isShiftDown()) {
    shiftUsed() = true;
    api::globalTempo::advance(d);
  } else if (isSwitchDown(kSwitchMedia)) {
    const int function = Clamp(m_function + d, 0, MediaFunction_Count - 1);
    if (function != m_function) rebuild(function);
  } else {
    m_machine->onSelect(d);
  }
}

void MediaBasePage::onKeyboardNote(int note, bool isNoteOn, int) {
  if (isNoteOn && isSwitchDown(kSwitchSplit)) {
    setSplitPointFromKey(note);
    // Tells the release of Split that it set a split point, so the split is not toggled as well.
    m_splitPointSet = true;
  }
}

// State 0 leaves for the previous page; closing this page then drops the machine with its state
// and choices.
void MediaBasePage::onUsbMediaState(int state) {
  if (state == 0) requestPage(previousPage());
}

}  // namespace ui
}  // namespace m52600
