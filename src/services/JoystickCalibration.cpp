/*
 * Keeps the joystick calibration in two copies: g_tStored, which matches what the panel is sent,
 * and g_tWorking, which gathers a measurement. Loading fills the stored copy from the JSON file or
 * the defaults. A measurement runs enter, any number of inputs, then finish, which takes over the
 * usable axes, writes the file and sends the result; cancel leaves the stored copy alone. The
 * state is 0 when idle, 1 while measuring and 2 when finished. Nothing here locks, so the calls
 * must not overlap.
 */
#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"
#include "services/JoystickCalibration.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include "services/PanelCommands.h"
#include "services/ShellCommand.h"

namespace {
// The calibration file under the board root; small, so a longer file is not one of ours.
constexpr size_t kCalibrationFileCap = 4096;
bool BoardFileExists(const char* pszFile) { return fileExists(app::boardPath(pszFile)); }
bool ReadBoardFile(const char* pszFile, std::string& rsText) {
  return readFileToString(app::boardPath(pszFile), rsText, kCalibrationFileCap) == ReadFile_Ok;
}
bool WriteBoardFile(const char* pszFile, const std::string& rksText) { return writeStringToFile(app::boardPath(pszFile), rksText); }

constexpr int kAxisMax = 16383;
// Taken off both ends of the measured range, so that the stick reaches full scale slightly before
// its mechanical end.
constexpr int kNarrowing = 128;
const char* const kapszMembers[6] = {"xLow", "xHigh", "xCenter", "yLow", "yHigh", "yCenter"};

JoystickCalibration g_tStored = kDefaultJoystickCalibration;
JoystickCalibration g_tWorking = kDefaultJoystickCalibration;
int g_nState = 0;

// The order must match kapszMembers, as both are indexed together; i has to be 0..5.
int* Field(JoystickCalibration& rt, int i) {
  int* const apn[6] = {&rt.xLow, &rt.xHigh, &rt.xCenter, &rt.yLow, &rt.yHigh, &rt.yCenter};
  return apn[i];
}

void SendToPanel(const JoystickCalibration& rk) {
  panelSendJoystickCalibration(rk.xLow, rk.xHigh, rk.xCenter, rk.yLow, rk.yHigh, rk.yCenter);
}

// Takes a copy because Field needs an object it may change.
bool WriteFile(JoystickCalibration t) {
  nlohmann::json o;
  for (int i = 0; i < 6; ++i) o["joystick"][kapszMembers[i]] = *Field(t, i);
  const bool bOk = WriteBoardFile(kJoystickCalibrationFile, o.dump());
  if (!bOk) std::printf("[Joystick] cannot write %s\n", kJoystickCalibrationFile);
  runShellCommand("sync");
  return bOk;
}

// Parsing without exceptions gives a discarded value for bad text. On failure rt may already hold
// some of the new members, so the caller has to reset it.
bool Parse(const std::string& rks, JoystickCalibration& rt, std::string& rsWhy) {
  const nlohmann::json o = nlohmann::json::parse(rks, nullptr, false);
  if (o.is_discarded() || !o.is_object()) return rsWhy = "not a JSON object", false;
  const auto it = o.find("joystick");
  if (it == o.end() || !it->is_object()) return rsWhy = "no object \"joystick\"", false;
  for (int i = 0; i < 6; ++i) {
    const auto itValue = it->find(kapszMembers[i]);
    if (itValue == it->end() || !itValue->is_number()) return rsWhy = std::string("no number \"") + kapszMembers[i] + "\"", false;
    const double d = itValue->get<double>();
    // Checked before the conversion, as casting a double outside the int range is undefined.
    // 16383.9 passes and is cut to 16383.
    if (!std::isfinite(d) || d < 0 || d >= kAxisMax + 1) return rsWhy = std::string("\"") + kapszMembers[i] + "\" outside 0..16383", false;
    *Field(rt, i) = int(d);
  }
  return true;
}

bool IsUsableAxis(int nLow, int nCenter, int nHigh) { return nLow >= 0 && nLow < nCenter && nCenter < nHigh && nHigh <= kAxisMax; }
}  // namespace

void initJoystickCalibration() { loadJoystickCalibration(); }

// A missing file is created with the defaults; one that cannot be read or parsed is left as it is.
// The panel is sent values in every case.
void loadJoystickCalibration() {
  if (!BoardFileExists(kJoystickCalibrationFile)) {
    g_tStored = kDefaultJoystickCalibration;
    WriteFile(g_tStored);
  } else {
    std::string sText, sWhy;
    JoystickCalibration t = kDefaultJoystickCalibration;
    if (!ReadBoardFile(kJoystickCalibrationFile, sText)) {
      std::printf("[Joystick] cannot read %s: defaults used\n", kJoystickCalibrationFile);
    } else if (!Parse(sText, t, sWhy)) {
      std::printf("[Joystick] %s: %s, defaults used\n", kJoystickCalibrationFile, sWhy.c_str());
      t = kDefaultJoystickCalibration;
    }
    g_tStored = t;
  }
  SendToPanel(g_tStored);
}

void enterJoystickCalibration() {
  g_nState = 1;
  panelSendJoystickCalibrationStep(0);
  // -1 marks an end with no sample yet.
  g_tWorking = {-1, -1, -1, -1, -1, -1};
}

// Widens the axis range and takes the latest value as the centre, so the stick must be at rest
// before finish. The inputs 8000, 200, 16000, 8100 give low 200, high 16000 and centre 8100.
void joystickCalibrationInput(int isX, int value) {
  if (g_nState != 1) return;
  int& rnLow = isX ? g_tWorking.xLow : g_tWorking.yLow;
  int& rnHigh = isX ? g_tWorking.xHigh : g_tWorking.yHigh;
  (isX ? g_tWorking.xCenter : g_tWorking.yCenter) = value;
  // The low end needs the test for -1, since no axis value lies below it; the high end rises from
  // -1 by itself.
  if (rnLow == -1 || value < rnLow) rnLow = value;
  if (value > rnHigh) rnHigh = value;
}

bool finishJoystickCalibration() {
  g_nState = 2;
  panelSendJoystickCalibrationStep(1);
  JoystickCalibration& rt = g_tWorking;
  // A range of 200..16000 becomes 328..15872. An axis without input becomes low 127, centre -1,
  // high -129, which IsUsableAxis rejects.
  rt.xLow += kNarrowing;
  rt.xHigh -= kNarrowing;
  rt.yLow += kNarrowing;
  rt.yHigh -= kNarrowing;
  const bool bX = IsUsableAxis(rt.xLow, rt.xCenter, rt.xHigh);
  const bool bY = IsUsableAxis(rt.yLow, rt.yCenter, rt.yHigh);
  if (!bX) std::printf("[Joystick] X axis not measured (low %d, centre %d, high %d): stored values kept\n", rt.xLow, rt.xCenter, rt.xHigh);
  if (!bY) std::printf("[Joystick] Y axis not measured (low %d, centre %d, high %d): stored values kept\n", rt.yLow, rt.yCenter, rt.yHigh);
  // With neither axis usable, the file and the panel's values stay as they were, though the step
  // has been sent and the state is 2.
  if (!bX && !bY) return false;
  if (bX) {
    g_tStored.xLow = rt.xLow;
    g_tStored.xHigh = rt.xHigh;
    g_tStored.xCenter = rt.xCenter;
  }
  if (bY) {
    g_tStored.yLow = rt.yLow;
    g_tStored.yHigh = rt.yHigh;
    g_tStored.yCenter = rt.yCenter;
  }
  const bool bWritten = WriteFile(g_tStored);
  SendToPanel(g_tStored);
  // One good axis is stored and sent, yet the result is false so that the caller learns of the
  // other.
  return bX && bY && bWritten;
}

void cancelJoystickCalibration() {
  g_nState = 0;
  panelSendJoystickCalibrationStep(1);
}

int joystickCalibrationState() { return g_nState; }
JoystickCalibration joystickCalibration() { return g_tStored; }
JoystickCalibration joystickCalibrationWorkingValues() { return g_tWorking; }

// Resets memory only; the file and the panel are not touched.
void resetJoystickCalibration() {
  g_tStored = g_tWorking = kDefaultJoystickCalibration;
  g_nState = 0;
}
