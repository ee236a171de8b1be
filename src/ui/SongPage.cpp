/*
 * Runs the song page and keeps the song selection that other pages use too. selectSong() turns an
 * index over the joined demo, user and USB lists into a category, a name and a kind.
 * resetSongMixer() has to follow it, as it sets the levels for that kind and marks the song as not
 * loaded. Loading waits for the first transport switch in pressTransport(), after which the kind
 * picks the audio or the MIDI commands. The selection lives outside the page object, so the free
 * functions work without a page.
 */
#include "ui/SongPage.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "app/CorePeers.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/player/AudioPlayer.h"
#include "services/PanelCommands.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/SongTransport.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

enum Switch : int {
  kStyle = 0, kSong = 1, kSetting = 2, kVari12 = 3, kVari34 = 4, kFill = 5, kCountIn = 6, kIntro = 7,
  kStartStop = 8, kSynchro = 9, kRec = 10, kUpper1 = 11, kOtherParts = 18, kKeyboardSet = 19,
  kGrandPiano = 20, kEnsemble = 21, kSplit = 22, kOctaveDown = 23, kOctaveUp = 24, kDigit0 = 30,
  kDigit9 = 39, kMinus = 40, kPlus = 41, kCategoryDown = 42, kCategoryUp = 43, kTapTempo = 44,
  kMetronome = 45, kShift = 46, kSpeakerEq = 47, kMedia = 48,
};
constexpr int kLedUserSong = 1, kLedSong = 2;
constexpr int kLevelFull = 127, kLevelDim = 80;
constexpr int kAudioSongLevel = 80;
constexpr int kSmfTracks = 16;
constexpr int kFileTypeSmf = 1, kFileTypeMp3 = 4;
constexpr int kUserSongMax = 999, kUsbSongMax = 99;
constexpr int kNotSupported = -22, kNoSuchSong = -1;
const char kSongNotFound[] = "Song not found";

// Song parts 4..7 (Drum, Percussion, Bass, Other parts) as SMF tracks.
constexpr int kFirstSongPart = PanelPart_Drum;
constexpr int kSongPartCount = 4;
// Titles count tracks from 1, while kSongPartTrack counts from 0: "Track 10" is track 9 there.
// Both tables follow the part order Drum, Percussion, Bass.
const char* const kSongPartTitle[kSongPartCount] = {"  Track 10 Level", "  Track 11 Level", "  Track 9 Level",
                                                    "  Others Level"};
constexpr int kSongPartTrack[3] = {9, 10, 8};  // the single track of Drum, Percussion, Bass

// Tracks 0..7 and 11..15, thirteen in all. With the three single tracks 8, 9 and 10, each SMF
// track belongs to exactly one song part.
bool isOtherPartsTrack(int track) { return track <= 7 || track >= 11; }
// Calls f (track) for every SMF track of song part 4..7.
template <class F>
void forSongPartTracks(int part, F f) {
  if (part < PanelPart_OtherParts) {
    f(kSongPartTrack[part - kFirstSongPart]);
    return;
  }
  for (int track = 0; track < kSmfTracks; ++track)
    if (isOtherPartsTrack(track)) f(track);
}
bool isSongPart(int part) { return part >= kFirstSongPart && part < PanelPart_Count; }

// The selection (the index and the name's copy are SongList's; threads: ui/UiState.h).
static_assert(SUiState::kSongParts == kSongPartCount, "one mute flag per song part");
SUiState::SSongPage& selection() { return uiState().m_oSongPage; }

bool isUsbAudioType(int type) { return type >= 2 && type <= kFileTypeMp3; }
bool inSongMode() { return currentMode() == MainMode_Song; }

// Leaves m_eCategory as it is, so number entry still knows which category it works in. Readers
// that need a real song therefore test the index as well as the category.
void fail() {
  forgetCurrentSong();
  selection().m_nKind = SongKind_Failed;
  selection().m_nUsbType = -1;
}

// The keyboard parts to their song channels.
void toSongChannels() {
  const int mode = partChannelMode();
  // With no mode set yet, only the track map has to be chosen. Coming from Normal, the full change
  // in setPartChannelMode() is needed, and in song mode already there is nothing to do.
  if (mode == PartChannel_NotSet) {
    selection().m_nPartChannelMode.store(PartChannel_Song, std::memory_order_relaxed);
    api::midi::setRtTrackNumToSmfMode();
  } else if (mode == PartChannel_Normal) {
    setPartChannelMode(PartChannel_Song);
  }
}

void led(int command, int index, int level) { panelSendLedCommand(command, index, level); }

// The user song LED and the song LED exclude each other, so the one not in use is switched off and
// its blinking stopped.
void showSongLeds() {
  const bool user = isUserSongSelected();
  const int lit = user ? kLedUserSong : kLedSong;
  const int dark = user ? kLedSong : kLedUserSong;
  led(PanelLed_Level, lit, kLevelDim);
  led(PanelLed_Blink, lit, kLevelFull);
  led(PanelLed_Off, dark, 0);
  led(PanelLed_Blink, dark, 0);
}

// The index supplies only the number; the name, the kind and the category come from the selection.
// The song must therefore be selected before it is shown.
void showSongNumberAndName(int index) {
  if (index < 0) {
    api::lcd::clearLcdUpperDispNumber();
    api::lcd::nameDisp(kSongNotFound, 1, 1, 0);
    return;
  }
  const SongNumber n = songNumberOf(index, selection().m_nKind == SongKind_Audio, songListCounts());
  api::lcd::songNumber(n.number, n.kind);
  // USB file names are shown from the left.
  api::lcd::nameDisp(currentSongDisplayName(), 1, selection().m_eCategory == SongCategory_Usb ? 0 : 1, 0);
}

void applySongLevelToTracks(int level) {
  for (int part = kFirstSongPart; part < PanelPart_Count; ++part) {
    // The + 1 lets song level 127 pass a part level unchanged: 128 * 100 >> 7 is 100. Level 63
    // halves it to 50, and level 0 gives 0.
    const int volume = ((level + 1) * selection().m_anPartLevel[part]) >> 7;
    forSongPartTracks(part, [volume](int track) { api::synth::setSequencerTrackVolume(track, volume); });
  }
}

}  // namespace

// Asks the three sources anew on each call, so the counts may differ from one call to the next.
// Take one copy when several steps must agree.
SongListCounts songListCounts() {
  return {getDemoSongCount(), api::sequencer::getSeqFileListSize(), usbMedia().getFileListSize()};
}
int totalSongCount() { return songListCounts().total(); }
int demoSongCount() { return getDemoSongCount(); }
int userSongCount() { return api::sequencer::getSeqFileListSize(); }
int userSongListEnd() { return songListCounts().userEnd(); }
int firstSongIndex() { return totalSongCount() > 0 ? 0 : -1; }
int songCategory() { return selection().m_eCategory; }
bool isUserSongSelected() { return selection().m_eCategory == SongCategory_User && currentSongIndex() >= 0; }
bool isCurrentSongOnUsbMedia() { return selection().m_eCategory == SongCategory_Usb && currentSongIndex() >= 0; }
bool isCurrentSongReadyMidi() { return currentSongIndex() >= 0 && selection().m_nKind == SongKind_MidiReady; }
// Counts from 0, as selectSongByNumber() does; the number on the display is one higher.
int songNumberInCategory() { return currentSongIndex() - categoryStart(selection().m_eCategory, songListCounts()); }
// The demo limit is the real count, while the user and USB limits are fixed and can exceed the
// songs present. selectSongByNumber() clamps to what is there.
int categorySongMax() {
  switch (selection().m_eCategory) {
    case SongCategory_Demo: return demoSongCount();
    case SongCategory_User: return kUserSongMax;
    default: return kUsbSongMax;
  }
}
const char* currentSongDisplayName() { return currentSongIndex() < 0 ? kSongNotFound : currentSongName().c_str(); }
int currentSongKind() { return selection().m_nKind; }

// Makes the song at an overall index current, and returns false with no song selected if its
// source refuses it. It neither stops playback nor resets the mixer nor draws; callers do that. A
// true result does not promise a playable song, since a USB file of another type is selected with
// kind Failed.
bool selectSong(int index) {
  const SongListCounts counts = songListCounts();
  // An index of -1 counts as Demo, and the range check in that branch then rejects it.
  selection().m_eCategory = categoryOf(index, counts);
  if (selection().m_eCategory == SongCategory_Demo) {
    if (!isDemoSongListLoaded() || index < 0 || index >= counts.demo) {
      fail();
      return false;
    }
    requestDemoSong(index);
    setCurrentSong(index, getDemoSongName());
    selection().m_nKind = SongKind_MidiReady;
    toSongChannels();
    return true;
  }
  if (selection().m_eCategory == SongCategory_User) {
    // The sequencer numbers user songs from 0, so the demo songs ahead of them are taken off: with
    // 3 demo songs, index 5 is user song 2.
    if (!api::sequencer::setCurrentSeqSongNumber(index - counts.demo)) {
      fail();
      return false;
    }
    setCurrentSong(index, api::sequencer::getCurrentSeqSongName());
    selection().m_nKind = SongKind_MidiReady;
    setPartChannelMode(PartChannel_Normal);
    if (inSongMode()) api::midi::sendResetAllControllersForStylePart();
    return true;
  }
  const UsbMediaCalls& usb = usbMedia();
  if (!usb.setCurrentSong(index - counts.userEnd())) {
    fail();
    return false;
  }
  const char* name = usb.getCurrentSongName();
  setCurrentSong(index, name ? name : "");
  selection().m_nUsbType = usb.getCurrentSongType();
  // Audio files leave the SMF tracks alone, so the keyboard parts can keep their normal channels.
  // Other USB files move them to the song channels before the load is prepared.
  if (isUsbAudioType(selection().m_nUsbType)) {
    setPartChannelMode(PartChannel_Normal);
    selection().m_nKind = SongKind_Audio;
  } else {
    selection().m_nKind = selection().m_nUsbType == kFileTypeSmf ? SongKind_MidiReady : SongKind_Failed;
    toSongChannels();
    api::sequencer::prepareLoadSmf();
  }
  return true;
}

int partChannelMode() { return selection().m_nPartChannelMode.load(std::memory_order_relaxed); }

// Changes the channel layout of the keyboard parts. Values other than Normal and Song are ignored,
// and asking for the current mode does nothing, so repeated selections of the same sort do not cut
// sounding notes.
void setPartChannelMode(int mode) {
  if (mode != PartChannel_Normal && mode != PartChannel_Song) return;
  const int old = partChannelMode();
  if (mode == old) return;
  // On the first choice there is no earlier layout to silence or to carry settings over from, so
  // setting the track map is enough.
  if (old == PartChannel_NotSet) {
    selection().m_nPartChannelMode.store(mode, std::memory_order_relaxed);
    if (mode == PartChannel_Song) api::midi::setRtTrackNumToSmfMode();
    else api::midi::setRtTrackNumToDefault();
    return;
  }
  // Read before the change and written back at the end, because the reset to effect defaults and
  // the reapplied keyboard set come in between and could replace the user's choice.
  const int effect1 = getEffect1Variation();
  const int effect2 = getEffect2Variation();
  // Notes are silenced and controllers reset while the old track map still holds. After the switch
  // these messages would go by the new map and could leave old notes sounding.
  api::midi::sequencerTrackAllSoundOff();
  api::midi::sendResetAllControllers();
  selection().m_nPartChannelMode.store(mode, std::memory_order_relaxed);
  if (mode == PartChannel_Song) {
    api::midi::setRtTrackNumToSmfMode();
    api::synth::resetScaleInfoToSmfTrack(0);
    api::synth::setEffectDefault(0);
  } else {
    api::midi::setRtTrackNumToDefault();
  }
  reapplyKeyboardSet();
  setEffect1Variation(effect1);
  setEffect2Variation(effect2);
}

// Returns 0 when the song is ready; pressTransport() takes other values as failure and keeps the
// song marked as not loaded.
int loadCurrentSong() {
  const int index = currentSongIndex();
  if (index < 0) return kNoSuchSong;
  switch (selection().m_eCategory) {
    case SongCategory_Demo:
      // The request is consumed by the start, also when it fails: ask again, so that a later
      // press retries.
      requestDemoSong(index);
      return startRequestedDemoSong();
    case SongCategory_User: return api::sequencer::loadSmf(api::sequencer::getCurrentSeqSongPath().c_str());
    default: return usbMedia().openCurrentSong();
  }
}

// n counts from 0 within the current category and is clamped to it: with 3 demo and 4 user songs,
// n = 10 in the user category gives index 3 + 3 = 6.
void selectSongByNumber(int n) {
  const SongListCounts counts = songListCounts();
  const int start = categoryStart(selection().m_eCategory, counts);
  const int end = selection().m_eCategory == SongCategory_Demo   ? counts.demo
                  : selection().m_eCategory == SongCategory_User ? counts.userEnd()
                                                    : counts.total();
  if (end <= start) return;  // no songs in the category
  const int index = start + std::clamp(n, 0, end - start - 1);
  if (!selectSong(index)) return;
  if (inSongMode()) {
    stopMidiSong();
    stopAudioSong();
  }
  resetSongMixer();
  showSelectedSong(index);
}

// The counts are read again after the deletion. With 3 demo songs, deleting index 5 selects 4;
// deleting index 3 selects 3 again if a user song is left, else 2, the last demo song.
void deleteCurrentUserSong() {
  if (!isUserSongSelected() || userSongCount() == 0) return;
  const int deleted = currentSongIndex() - demoSongCount();
  api::sequencer::deleteSong(api::sequencer::getCurrentSeqSongNumber());
  int index = currentSongIndex();
  // The first user song's place is taken by the next one, if any; else one back.
  if (!(deleted == 0 && userSongCount() > 0)) --index;
  selectSong(index);
  resetSongMixer();
}

void setSongNeedsLoad(bool needsLoad) { selection().m_bNeedsLoad.store(needsLoad, std::memory_order_relaxed); }
bool songNeedsLoad() { return selection().m_bNeedsLoad.load(std::memory_order_relaxed); }

void showCurrentSong() { showSongNumberAndName(currentSongIndex()); }

void showSelectedSong(int index) {
  showSongNumberAndName(index);
  showSongLeds();
  showPartLeds();
}

void showSongFields() {
  if (!showLoopLength()) showCurrentSong();
}

// Call this after selectSong(), since the starting level depends on the new kind: 80 for audio,
// 127 otherwise. Setting the needs-load flag makes the next transport press open the new song
// instead of going on with the old one.
void resetSongMixer() {
  const int level = selection().m_nKind == SongKind_Audio ? kAudioSongLevel : kLevelFull;
  storeSongLevel(level);
  api::audioPlayer::setAudioPlayerVolume(level);
  resetSongTrackMixer();
  setSongNeedsLoad(true);
  api::chordVariation::resetChordDetection();
}

// Resets the tracks and the stored part values together; if only one side were reset, the mute
// switches and the next level change would start from a state the tracks do not have.
void resetSongTrackMixer() {
  for (int track = 0; track < kSmfTracks; ++track) {
    api::midi::setSmfTrackMute(track, 0);
    api::synth::setSequencerTrackVolume(track, kLevelFull);
  }
  std::fill(std::begin(selection().m_anPartLevel), std::end(selection().m_anPartLevel), kLevelFull);
  std::fill(std::begin(selection().m_abPartMute), std::end(selection().m_abPartMute), false);
}

void adjustSongLevel(int delta) {
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("  Song Level", 1, 0, 0);
  const int old = getSongLevel();
  const int level = std::clamp(old + delta, 0, 127);
  // Shown before the comparison, so turning the dial at 0 or 127 still brings up the level.
  api::lcd::volumeLevelDisp(level, 1);
  if (level == old) return;
  storeSongLevel(level);
  // The level goes where the song sounds: user songs use the style level, USB audio the player,
  // and demo songs and USB SMF files the sequencer tracks.
  if (isUserSongSelected()) {
    applyStyleLevel(level);
  } else if (isCurrentSongOnUsbMedia() && selection().m_nUsbType != kFileTypeSmf) {
    // The level is stored for other USB files too, but there is no output to pass it to.
    if (isUsbAudioType(selection().m_nUsbType)) api::audioPlayer::setAudioPlayerVolume(level);
  } else {
    applySongLevelToTracks(level);
  }
}

void adjustSongPartLevel(int part, int delta) {
  if (!isSongPart(part)) return;
  // Audio files have no separate parts to adjust.
  if (isCurrentSongOnUsbMedia() && selection().m_nUsbType != kFileTypeSmf) return;
  if (isUserSongSelected()) {
    adjustPartLevel(part, delta);
    return;
  }
  const int old = selection().m_anPartLevel[part];
  const int level = std::clamp(old + delta, 0, 127);
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp(kSongPartTitle[part - kFirstSongPart], 1, 0, 0);
  api::lcd::volumeLevelDisp(level, 1);
  if (level == old) return;
  selection().m_anPartLevel[part] = level;
  // Must stay the same formula as in applySongLevelToTracks(), or a track would jump in volume
  // depending on which of the two levels was moved last.
  const int volume = (level * (getSongLevel() + 1)) >> 7;
  forSongPartTracks(part, [volume](int track) { api::synth::setSequencerTrackVolume(track, volume); });
}

void toggleSongPartMute(int part) {
  if (!isSongPart(part)) return;
  // In the normal layout these switches mute the panel parts; the song's own mute flags apply only
  // to the song layout.
  if (partChannelMode() == PartChannel_Normal) {
    togglePartMute(part);
    return;
  }
  bool& mute = selection().m_abPartMute[part - kFirstSongPart];
  mute = !mute;
  const int on = mute ? 1 : 0;
  forSongPartTracks(part, [on](int track) { api::midi::setSmfTrackMute(track, on); });
  // A muted part goes dark. An audible one is lit, at the lower level if it is the selected part.
  if (mute) led(PanelLed_Off, kPartLedBase + part, kLevelFull);
  else led(PanelLed_Level, kPartLedBase + part, selectedPart() == part ? kLevelDim : kLevelFull);
}

int songPartLevel(int part) { return isPanelPart(part) ? selection().m_anPartLevel[part] : 0; }
bool songPartMute(int part) { return isSongPart(part) && selection().m_abPartMute[part - kFirstSongPart]; }

SongPage::SongPage() {
  api::chordVariation::resetChordDetection();
  // Refreshed before the index is read, so that the choice of song below rests on the current
  // state.
  refreshSongState();
  api::globalTempo::set(120);
  clearSelectedPart();
  const int index = currentSongIndex() >= 0 ? currentSongIndex() : firstSongIndex();
  if (index < 0) {
    requestPage(PageId_Style);  // no songs at all
  } else {
    // After the song's own setting pages (6-10) and the pages above 12 the selection and
    // the mixer stay as they were.
    const int from = previousPage();
    // Coming from these pages the song is selected afresh and its mixer reset, which also means it
    // is loaded again on the next transport press.
    if (from == PageId_Style || from == PageId_MusicStyle || from == PageId_DemoSong || from == PageId_Setting ||
        from == PageId_Media || from == PageId_FunctionEffect1 || from == PageId_FunctionEffect2) {
      selectSong(index);
      resetSongMixer();
    }
  }
  // Also reached when there are no songs; the index is then -1 and "Song not found" is shown.
  showCurrentSong();
  showSplitEnsembleLeds();
  showKeyboardSetName();
  setPanelMode(PanelMode_Song);
}

SongPage::~SongPage() {
  // Normally done when the count-in switch is released. If the page closes while it is held, that
  // release no longer reaches this object.
  api::audioPlayer::enableSeek();
  stopSongPlayback();
  stopMetronome();
  resetSongTrackMixer();
  clearMusicStyleMode();  // a music style chosen by MIDI in song mode is forgotten
  cancelSoundNameBlinkDelay();
  api::chordVariation::resetChordDetection();
}

void SongPage::onSwitch(int id, int state) {
  if (state == Switch_Released) {
    if (!releaseClosesPopup(id)) release(id);
    return;
  }
  // switchFrame() sees presses and repeats first, and its result decides whether press() runs.
  // repeat() does not depend on it.
  const bool act = switchFrame(id, state);
  if (state == Switch_Repeating) repeat(id);
  if (act) press(id);
}

void SongPage::pressTransport(int id) {
  // Selecting a song does not open it, so turning through the list stays cheap; the first
  // transport press pays for the load.
  if (songNeedsLoad()) {
    const int result = loadCurrentSong();
    if (result == kNotSupported) {
      showErrorPopup("Not Supported");
      return;
    }
    if (result != 0) return;  // the next press tries again
    setSongNeedsLoad(false);
  }
  if (selection().m_nKind == SongKind_Audio) {
    switch (id) {
      case kVari12:
        // This comes before setPanelMode(), so that the panel ends up in song mode.
        enterKeyboardSetMode();
        setPanelMode(PanelMode_Song);
        toggleAudioTimeLoop();
        break;
      case kVari34: stepAudioAbLoop(); break;
      case kFill: audioRewind(); break;
      case kCountIn: audioFastForward(); break;
      case kIntro: audioPause(); break;
      case kStartStop: audioStartStop(); break;
      default: return;
    }
  } else if (selection().m_nKind == SongKind_MidiReady) {
    const bool user = isUserSongSelected();
    switch (id) {
      case kVari12:
        enterKeyboardSetMode();
        setPanelMode(PanelMode_Song);
        toggleSongLoop();
        break;
      case kVari34: stepSongAbLoop(); break;
      case kFill: songRewind(); break;
      case kCountIn: songFastForward(); break;
      case kIntro: songPause(); break;
      case kStartStop: songStartStop(); break;
      case kSynchro:
        // Erasing and recording are for user songs. For others the press ends here, without
        // redrawing the song fields.
        if (!user) return;
        songErase();
        break;
      case kRec:
        if (!user) return;
        songRec();
        break;
      default: return;
    }
  } else {
    return;  // no playable song
  }
  showSongFields();
}

void SongPage::press(int id) {
  const bool shift = isShiftDown();
  if (id >= kVari12 && id <= kRec) {
    pressTransport(id);
    return;
  }
  const int part = partForSwitch(id);
  if (part >= 0) {
    // The keyboard parts can be selected for any song; Drum, Percussion and Bass only if the song
    // is not on USB, and Other parts never. The press acts with SHIFT only; a plain press waits
    // for release(), which toggles the mute.
    const bool selectable = part <= PanelPart_Lower || (part < PanelPart_OtherParts && !isCurrentSongOnUsbMedia());
    if (shift) pressPartSwitch(part, selectable, &showSongTransportMarks);
    return;
  }
  if (id >= kDigit0 && id <= kDigit9) {
    api::digitKeyControl::push(id - kDigit0);
    return;
  }
  switch (id) {
    case kStyle:
      if (!isSongOverdubbing()) requestPage(shift ? PageId_MusicStyle : PageId_Style);
      break;
    case kSong:
      enterKeyboardSetMode();
      setPanelMode(PanelMode_Song);
      break;
    case kGrandPiano:
      stopSongPlayback();
      showCurrentSong();
      grandPianoReset();
      break;
    case kMinus:
    case kPlus: pressTenKey(id); break;
    case kCategoryDown:
    case kCategoryUp: {
      const int direction = id == kCategoryDown ? -1 : 1;
      // The keyboard set or sound gets the first chance at the category switches; the song list
      // moves only if it declines and the panel is in song mode.
      if (categoryJumpKeyboardSetOrSound(direction)) break;
      if (panelMode() == PanelMode_Song) {
        int target = categoryJump(currentSongIndex(), direction, songListCounts());
        if (target < 0) break;  // no songs
        // The total is read anew here, so a list that has become shorter since the jump was worked
        // out leads back to the first song.
        if (target >= totalSongCount()) target = 0;
        stopSongPlayback();
        if (selectSong(target)) {
          resetSongMixer();
          showSelectedSong(target);
        }
      }
      break;
    }
    default: pressCommon(id, shift); break;  // SPLIT acts on release
  }
}

void SongPage::release(int id) {
  const int part = partForSwitch(id);
  if (part >= 0) {
    // releasePartSwitch() can claim the release, in which case the mute stays as it is.
    if (!releasePartSwitch(part)) return;
    if (part <= PanelPart_Lower) togglePartMute(part);
    else if (isCurrentSongReadyMidi() && !isSongEditing()) toggleSongPartMute(part);
    return;
  }
  switch (id) {
    case kSong:
      if (isQuickPopupOpen()) closeQuickPopup();
      break;
    case kCountIn: api::audioPlayer::enableSeek(); break;
    case kSplit:
      if (m_splitPointSet) m_splitPointSet = false;
      else toggleSplit();
      break;
    default: releaseCommon(id); break;
  }
}

// Holding rewind or fast forward calls the command directly, without the load check in
// pressTransport(); that belongs to the press.
void SongPage::repeat(int id) {
  if (id == kFill) {
    if (selection().m_nKind == SongKind_Audio) audioRewind();
    else if (selection().m_nKind == SongKind_MidiReady) songRewind();
  } else if (id == kCountIn) {
    if (selection().m_nKind == SongKind_Audio) audioFastForward();
    else if (selection().m_nKind == SongKind_MidiReady) songFastForward();
  } else if (id == kMinus || id == kPlus) {
    pressTenKey(id);
  }
}

// Returns true when a held switch has used the dial movement, so that onDial() does not also
// change the song. SHIFT comes first, then the song and keyboard set levels, the part switches and
// last the metronome.
bool SongPage::dialModifiers(int delta) {
  if (isShiftDown()) {
    api::globalTempo::advance(delta);
    // A running song must be told to follow the tempo set by hand.
    if (api::sequencer::isPlaying() || api::sequencer::isRecording()) api::sequencer::useManualTempo();
    return true;
  }
  if (dialLevel(kSong, &adjustSongLevel, delta) || dialLevel(kKeyboardSet, &adjustKeyboardSetVolume, delta))
    return true;
  // Goes by ascending switch id, so with several part switches held only the lowest one is
  // adjusted.
  for (int id = kUpper1; id <= kOtherParts; ++id) {
    if (!isSwitchDown(id)) continue;
    const int part = partForSwitch(id);
    openQuickPopup(QuickPopup_Level, 0);
    if (part <= PanelPart_Lower) adjustPartLevel(part, delta);
    else adjustSongPartLevel(part, delta);
    return true;
  }
  return dialLevel(kMetronome, &adjustMetronomeLevel, delta);
}

void SongPage::onDial(int id, int raw) {
  if (id != 0) return;
  const int delta = dialDelta(raw);
  if (dialModifiers(delta) || dialKeyboardSetOrSound(delta)) return;
  // While a loop length is being set the dial changes that, and the song stays.
  if (panelMode() != PanelMode_Song || stepLoopLength(delta)) return;
  const int index = wrapIndex(currentSongIndex(), delta, totalSongCount());
  if (index < 0) return;  // no songs
  // Playback stops while the old song is still the selected one; only then does selectSong()
  // replace it.
  stopSongPlayback();
  if (!selectSong(index)) return;
  api::chordVariation::resetChordDetection();
  resetSongMixer();
  showSelectedSong(index);
}

void SongPage::onTimer() {
  quickPopupTick();
  tickSoundNameBlinkDelay();
  applyPendingKeyboardSet();
}

void SongPage::onBarHead(int source, int value) {
  if (source == 1) songTransportBarHead(value);
}
void SongPage::onBeat(int source, int value) {
  if (source == 1) songTransportBeat(value);
}
void SongPage::onPlaybackEnded() { stopSongPlayback(); }

void SongPage::onUsbMediaState(int state) {
  int index = currentSongIndex() >= 0 ? currentSongIndex() : firstSongIndex();
  // State 0 gives up a USB song and falls back to the first song of the list; demo and user songs
  // stay selected.
  if (state == 0 && isCurrentSongOnUsbMedia()) index = firstSongIndex();
  if (index < 0) {
    requestPage(PageId_Style);
    return;
  }
  // Runs even if the index has not changed, as the USB list may have. The mixer reset that follows
  // also makes the song load again.
  selectSong(index);
  api::chordVariation::resetChordDetection();
  resetSongMixer();
  showCurrentSong();
  showSplitEnsembleLeds();
  showKeyboardSetName();
  setPanelMode(PanelMode_Song);
}

// Hands these functions out as pointers, so the style pages and the other users of rPeers can call
// them without including this page.
void addSongPageEntries(app::CorePeers& rPeers) {
  rPeers.stylePages.resetSongMixer = &resetSongMixer;
  rPeers.ui.isSongRunning = &isSongRunning;
  rPeers.ui.isAudioFileBusy = &isAudioFileBusy;
}

void resetSongPage() {
  forgetCurrentSong();
  selection().m_eCategory = SongCategory_Demo;
  selection().m_nKind = SongKind_Failed;
  selection().m_nUsbType = -1;
  // Not set, rather than Normal, so that the next song selection sets the track map without first
  // silencing tracks or reapplying the keyboard set.
  selection().m_nPartChannelMode.store(PartChannel_NotSet, std::memory_order_relaxed);
  setSongNeedsLoad(true);
  std::fill(std::begin(selection().m_anPartLevel), std::end(selection().m_anPartLevel), kLevelFull);
  std::fill(std::begin(selection().m_abPartMute), std::end(selection().m_abPartMute), false);
}

}  // namespace ui
}  // namespace m52600
