#pragma once
// The page ids the page manager builds pages for, and the main performance modes.
namespace m52600 {
namespace ui {

enum PageId : int {
  PageId_Style = 0,
  PageId_Song = 1,
  PageId_MusicStyle = 2,
  PageId_DemoSong = 3,
  PageId_Setting = 4,
  PageId_Media = 5,
  PageId_PedalCalibration = 10,
  PageId_FunctionEffect1 = 11,
  PageId_FunctionEffect2 = 12,
  PageId_SongDelete = 13,
  PageId_DiagWaitStartTest = 14,
  PageId_DiagMainBoardInternalTest = 15,
  PageId_DiagDcJackDetection = 16,
  PageId_DiagAudio = 17,
  PageId_DiagPedal = 18,
  PageId_DiagKeyScanner = 19,
  PageId_DiagSpeaker = 20,
  PageId_DiagPanelAllLed = 21,
  PageId_DiagPanelSwitches = 22,
  PageId_DiagPanelMasterVolume = 23,
  PageId_DiagPanelEncoder = 24,
  PageId_DiagPanelJoystick = 25,
  PageId_DiagPanelJoystickCalibration = 26,
  PageId_DiagPanelLcd = 27,
  PageId_DiagResult = 28,
  PageId_DiagInternalTest = 29,
  PageId_DiagKisPause = 30,
  PageId_DiagUsbToDeviceCurrent = 31,
  PageId_DiagAutoPowerOff = 32,
  PageId_ShowVersion = 33,
  PageId_FactoryReset = 34,
  PageId_ShowError = 36,
  PageId_None = 37,
};

enum MainMode : int {
  MainMode_Style = 0,
  MainMode_Song = 1,
  MainMode_MusicStyle = 2,
  MainMode_DemoSong = 3,
};

// Whether the id names a page (6-9, 35 and anything outside 0..36 do not).
inline bool hasPage(int id) { return id >= 0 && id <= 36 && !(id >= 6 && id <= 9) && id != 35; }

}  // namespace ui
}  // namespace m52600
