/*
 * Checks how raw pedal readings turn into MIDI messages, how the calibrated travel is loaded,
 * measured and stored, and how pedal frames travel from a simulated key scanner to MIDI out.
 * Readings go in through dataInput, and the results come back as text lines from recording seams.
 * The pedal service keeps its state between calls, so PedalBoard resets it before loading and
 * again on destruction, and works in a temporary board folder that holds the calibration file. The
 * last test uses the hub's own routing function instead and runs the key scanner thread, so there
 * the results are polled for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DeviceTestKit.h"
#include "app/ServiceTables.h"
#include "app/hub/MidiApi.h"
#include "app/synth/Scales.h"
#include "hostboard/KeyScannerSimulator.h"
#include "services/KeyScannerLink.h"
#include "services/Pedal.h"
#include "tests/app/midi/HubKit.h"

namespace {
using Lines = std::vector<std::string>;
using namespace api::pedal;

const char kFile[] = "/home/root/tmp/pedalCalibration.json";

// A board folder with the pedal loaded from it: the default travel unless a file is given.
struct PedalBoard {
  // A null pszFile leaves no calibration file, so initialize takes its first-start path; an empty
  // string writes an empty file, which is a different case. The reset comes first because the
  // pedal state outlives any one board.
  explicit PedalBoard(const char* pszFile = nullptr) {
    ::pedal::resetPedal();
    // Makes the tmp folder exist, so the default calibration file has a place to be written.
    oBoard.write("/home/root/tmp/.keep", "");
    if (pszFile) oBoard.write(kFile, pszFile);
    initialize(OperationMode_Damper);
    // Drops whatever initialize sent, so the first take() in a test sees only that test's own
    // messages.
    oSeams.take();
  }
  ~PedalBoard() { ::pedal::resetPedal(); }
  test::TempBoard oBoard;
  test::RecordingSeams oSeams;
};

// m_vSent can be shorter than m_vRaw because a reading that maps to the value already sent adds no
// message.
struct SMappingCase {
  const char* m_pszName;
  int m_nMode;
  int m_nPolarity;
  std::vector<int> m_vRaw;
  Lines m_vSent;  // after setMode and setPolarity (which sends the rest position)
};

TEST(PedalTest, ModesMapTheCalibratedTravelWithEitherPolarity) {
  // Trace of the first row: setPolarity sends 00; 75 is the bottom and 60 is clamped to it, so
  // both stay silent; 170 sends 7F and 200 is clamped to the same value; the first 100 sends 44
  // and the second repeats it silently.
  const SMappingCase kaCases[] = {
      {"damper plus", OperationMode_Damper, Polarity_Plus, {75, 60, 170, 200, 100, 100},
       {"hub B0 40 00", "hub B0 40 7F", "hub B0 40 44"}},
      {"damper minus", OperationMode_Damper, Polarity_Minus, {170, 75, 150}, {"hub B0 40 00", "hub B0 40 7F", "hub B0 40 30"}},
      {"expression plus: index 192", OperationMode_Expression, Polarity_Plus, {170, 255, 75},
       {"hub B0 0B 00", "hub B0 0B 7F", "hub B0 0B 00"}},
      {"expression minus", OperationMode_Expression, Polarity_Minus, {170, 75}, {"hub B0 0B 00", "hub B0 0B 7F"}},
      {"foot switch plus: on at v 127", OperationMode_FootSwitch, Polarity_Plus, {122, 123, 122},
       {"hub B0 40 00", "hub B0 40 7F", "hub B0 40 00"}},
      {"foot switch minus", OperationMode_FootSwitch, Polarity_Minus, {124, 123, 124},
       {"hub B0 40 00", "hub B0 40 7F", "hub B0 40 00"}},
      {"no function", OperationMode_AssOff, Polarity_Plus, {75, 170}, {}},
  };
  // One board serves all rows, so mode and polarity carry over; each row therefore sets both
  // before feeding its readings.
  PedalBoard oPedal;
  for (const SMappingCase& rk : kaCases) {
    setMode(rk.m_nMode);
    setPolarity(rk.m_nPolarity);
    // The default travel is 95 wide. With plus, the foot switch turns on between 122 and 123,
    // which are 47 and 48 above the bottom; with minus, it turns on between 124 and 123, which are
    // 46 and 47 below the top.
    for (int nRaw : rk.m_vRaw) dataInput(nRaw);
    EXPECT_EQ(rk.m_vSent, oPedal.oSeams.take()) << rk.m_pszName;
    // The raw reading is kept whatever the mode does with it: the row with no function ends on 170
    // although nothing is sent.
    EXPECT_EQ(rk.m_vRaw.empty() ? -1 : rk.m_vRaw.back(), getRawData()) << rk.m_pszName;
  }
}

TEST(PedalTest, ModesOutsideTheSettableOnesAndPolaritiesOutsideTwoAreIgnored) {
  PedalBoard oPedal;
  // Calibration is refused here because that mode is entered through enterCalibration, not
  // setMode. Damper, given to initialize, must survive each attempt.
  for (int nMode : {int(OperationMode_Unknown), int(OperationMode_Calibration), 7, -1, 1000}) {
    setMode(nMode);
    EXPECT_EQ(OperationMode_Damper, getMode()) << nMode;
  }
  setPolarity(Polarity_Plus);
  setPolarity(2);
  setPolarity(-1);
  EXPECT_EQ(Polarity_Plus, getPolarity());
  // Readings before initialize only update the raw value.
  ::pedal::resetPedal();
  oPedal.oSeams.take();
  dataInput(200);
  EXPECT_EQ(200, getRawData());
  EXPECT_EQ(Lines{}, oPedal.oSeams.take());
}

struct SFileCase {
  const char* m_pszText;
  int m_nMin, m_nMax;
};

// A pair is used only if both ends are numbers within range and min is below max. Fractions are
// cut, so 10.9 and 200.2 give 10 and 200. Anything else falls back to 75..170 as a pair; a good
// max is not kept beside a bad min.
TEST(PedalTest, CalibrationFilesThatCannotBeUsedGiveTheDefaultTravel) {
  const SFileCase kaCases[] = {
      {R"({"pedal": {"min": 10, "max": 200}})", 10, 200},
      {R"({"pedal": {"min": 10.9, "max": 200.2}})", 10, 200},
      {R"({"pedal": {"min": 100, "max": 100}})", 75, 170},  // a calibration without pedal data
      {R"({"pedal": {"min": 150, "max": 100}})", 75, 170},
      {R"({"pedal": {"min": -5, "max": 100}})", 75, 170},
      {R"({"pedal": {"min": 10, "max": 300}})", 75, 170},
      {R"({"pedal": {"min": 10, "max": 1e400}})", 75, 170},
      {R"({"pedal": {"min": "10", "max": 200}})", 75, 170},
      {R"({"pedal": {"max": 200}})", 75, 170},
      {R"({"pedal": [10, 200]})", 75, 170},
      {R"({"other": 1})", 75, 170},
      {R"([1, 2])", 75, 170},
      {R"({"pedal": {"min": 10, "max": )", 75, 170},
      {"", 75, 170},
  };
  for (const SFileCase& rk : kaCases) {
    // Capturing starts before the board is built because the constructor's initialize loads the
    // file and prints the diagnostic.
    testing::internal::CaptureStdout();
    PedalBoard oPedal(rk.m_pszText);
    const std::string sOutput = testing::internal::GetCapturedStdout();
    int nMin, nMax;
    ::pedal::calibratedRange(nMin, nMax);
    EXPECT_EQ(rk.m_nMin, nMin) << rk.m_pszText;
    EXPECT_EQ(rk.m_nMax, nMax) << rk.m_pszText;
    // A minimum of 75 doubles as the mark of a fallback row: the diagnostic must be there for
    // those rows and must not open the output for the others. A usable file with min 75 would
    // break this test's logic.
    EXPECT_EQ(rk.m_nMin == 75, sOutput.find("[Pedal] ") == 0) << rk.m_pszText << ": " << sOutput;
    // Unlike a missing file, an unusable one is not replaced by the default.
    EXPECT_EQ(rk.m_pszText, oPedal.oBoard.read(kFile)) << "left as it was";
    // The mapping divides by the travel it uses: raw 100 over 75..170 is v 67.
    setPolarity(Polarity_Plus);
    // Removes the rest position that setPolarity sends, leaving only the answer to the reading of
    // 100.
    oPedal.oSeams.take();
    dataInput(100);
    if (rk.m_nMin == 75) {
      EXPECT_EQ(Lines{"hub B0 40 44"}, oPedal.oSeams.take()) << rk.m_pszText;
    }
  }
}

TEST(PedalTest, FirstStartWritesTheDefaultFile) {
  PedalBoard oPedal;
  // The comparison is exact, so the compact form and the key order, max before min, are part of
  // what is checked.
  EXPECT_EQ(R"({"pedal":{"max":170,"min":75}})", oPedal.oBoard.read(kFile));
  int nMin, nMax;
  ::pedal::calibratedRange(nMin, nMax);
  EXPECT_EQ(75, nMin);
  EXPECT_EQ(170, nMax);
}

// Each step: readings, then nextCalibration (or cancel); the state, the working travel, and the
// file afterwards ("" : unchanged).
struct SCalibrationStep {
  std::vector<int> m_vRaw;
  bool m_bCancel;
  int m_nState;
  int m_nMode;
  const char* m_pszFile;
};

struct SCalibrationCase {
  const char* m_pszName;
  std::vector<SCalibrationStep> m_vSteps;
  int m_nMin, m_nMax;  // the travel in use at the end
};

// The first phase keeps the lowest reading (120, 100, 130 give 100) and the second the highest
// (150, 210, 180 give 210). The pair is judged only at the end of the second phase: with no
// readings, or 100 in both, it goes back to measuring the minimum and the file stays as it was.
TEST(PedalTest, CalibrationAdoptsOnlyAMeasuredTravelAndCancelStopsIt) {
  const char* const kpszDefault = R"({"pedal":{"max":170,"min":75}})";
  const SCalibrationCase kaCases[] = {
      {"min then max",
       {{{120, 100, 130}, false, CalibrationState_CalibratingMax, OperationMode_Calibration, kpszDefault},
        {{150, 210, 180}, false, CalibrationState_CalibrationFinished, OperationMode_Expression,
         R"({"pedal":{"max":210,"min":100}})"},
        {{}, false, CalibrationState_CalibrationFinished, OperationMode_Expression, R"({"pedal":{"max":210,"min":100}})"}},
       100, 210},
      {"no pedal data: measuring the minimum again",
       {{{}, false, CalibrationState_CalibratingMax, OperationMode_Calibration, kpszDefault},
        {{}, false, CalibrationState_CalibratingMin, OperationMode_Calibration, kpszDefault},
        {{90}, false, CalibrationState_CalibratingMax, OperationMode_Calibration, kpszDefault},
        {{200}, false, CalibrationState_CalibrationFinished, OperationMode_Expression, R"({"pedal":{"max":200,"min":90}})"}},
       90, 200},
      {"a pedal that never moved", 
       {{{100}, false, CalibrationState_CalibratingMax, OperationMode_Calibration, kpszDefault},
        {{100}, false, CalibrationState_CalibratingMin, OperationMode_Calibration, kpszDefault}},
       75, 170},
      {"cancelled: a later next does nothing",
       {{{100}, false, CalibrationState_CalibratingMax, OperationMode_Calibration, kpszDefault},
        {{200}, true, CalibrationState_CalibratingMax, OperationMode_Expression, kpszDefault},
        {{}, false, CalibrationState_CalibratingMax, OperationMode_Expression, kpszDefault}},
       75, 170},
  };
  for (const SCalibrationCase& rk : kaCases) {
    PedalBoard oPedal;
    // Expression is the mode that must come back after finishing or cancelling, so it is set
    // before calibration begins.
    setMode(OperationMode_Expression);
    nextCalibration();  // not calibrating: nothing
    EXPECT_EQ(CalibrationState_Unknown, getCalibrationState());
    enterCalibration();
    setMode(OperationMode_Calibration);  // ignored
    EXPECT_EQ(OperationMode_Calibration, getMode());
    testing::internal::CaptureStdout();
    for (const SCalibrationStep& rkStep : rk.m_vSteps) {
      for (int nRaw : rkStep.m_vRaw) dataInput(nRaw);
      rkStep.m_bCancel ? cancelCalibration() : nextCalibration();
      EXPECT_EQ(rkStep.m_nState, getCalibrationState()) << rk.m_pszName;
      EXPECT_EQ(rkStep.m_nMode, getMode()) << rk.m_pszName;
      EXPECT_EQ(rkStep.m_pszFile, oPedal.oBoard.read(kFile)) << rk.m_pszName;
    }
    testing::internal::GetCapturedStdout();
    int nMin, nMax;
    ::pedal::calibratedRange(nMin, nMax);
    EXPECT_EQ(rk.m_nMin, nMin) << rk.m_pszName;
    EXPECT_EQ(rk.m_nMax, nMax) << rk.m_pszName;
    // Nothing was sent while calibrating.
    const Lines vSent = oPedal.oSeams.take();
    // front() on an empty vector would be undefined, but the streamed message is evaluated only
    // when the check fails, and then there is a first line.
    EXPECT_TRUE(vSent.empty()) << rk.m_pszName << ": " << vSent.front();
  }
}

// The measured travel is 80..160, so the final 160 is its top and switches on. The two expected
// lines come after calibration: the rest position from setPolarity, then the reading.
TEST(PedalTest, SetModeDuringACalibrationChangesOnlyTheModeItReturnsTo) {
  PedalBoard oPedal;
  enterCalibration();
  setMode(OperationMode_FootSwitch);
  EXPECT_EQ(OperationMode_Calibration, getMode());
  dataInput(80);
  nextCalibration();
  dataInput(160);
  nextCalibration();
  EXPECT_EQ(OperationMode_FootSwitch, getMode());
  setPolarity(Polarity_Plus);
  dataInput(160);
  EXPECT_EQ((Lines{"hub B0 40 00", "hub B0 40 7F"}), oPedal.oSeams.take());
}

// The key scanner's pedal messages through the link and the hub to MIDI out, and the
// quarter-tone pedal with the tone generator's scale.
LINK_TEST(PedalTest, KeyScannerPedalFramesReachMidiOutAndTheQuarterTonePedal) {
  hubkit::Rig oRig;
  test::TempBoard oBoard;
  oBoard.write("/home/root/tmp/.keep", "");
  services::ServicePeers tSeamsPeers = app::programServicePeers();
  services::LinkPeers& tSeams = tSeamsPeers.links;
  // Keyboard MIDI goes into the real hub here, so the peers must be installed before the pedal or
  // the scanner thread produces anything.
  tSeams.routeKeyboardMidiInput = &api::midi::routeKeyboardMidiInput;
  services::installServicePeers(tSeamsPeers);
  ::pedal::resetPedal();
  initialize(OperationMode_Damper);
  setPolarity(Polarity_Plus);
  hostboard::KeyScannerSimulator::Options tOptions;
  // The simulator's pedal value carries six extra low bits: 170 << 6 is 10880 and arrives as the
  // reading 170.
  tOptions.pedal = 170 << 6;
  hostboard::KeyScannerSimulator oScanner(oBoard.root(), tOptions);
  ASSERT_TRUE(oScanner.ok()) << oScanner.error();
  std::thread oThread(&keyScannerThread);
  for (int i = 0; i < 2000 && !isKeyScannerReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(isKeyScannerReady());
  // Discards what start-up and setPolarity put out, so the first check sees only the answer to the
  // request.
  oRig.midiOut();
  const auto midiOutAfter = [&](const std::function<void()>& fnPlay) {
    fnPlay();
    std::string s;
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const std::string sMore = oRig.midiOut();
      // An empty poll ends the wait only once something has arrived; before that it means the
      // message is still on its way. With no output at all, the loop gives up after about a
      // second.
      if (sMore.empty() && !s.empty()) break;
      s += (s.empty() || sMore.empty() ? "" : " ") + sMore;
    }
    return s;
  };
  // The hub hands the keyboard's controllers to the four keyboard parts' channels.
  const auto parts = [](const std::string& rks) { return "B3 " + rks + " B0 " + rks + " B1 " + rks + " B2 " + rks; };
  const uint8_t kabyRequest[2] = {0xD0, 0x00};
  EXPECT_EQ(parts("40 7F"), midiOutAfter([&] { keyScannerSend(kabyRequest, 2); }));
  EXPECT_EQ(1, oScanner.log().pedalRequests);
  EXPECT_EQ(parts("40 44"), midiOutAfter([&] { oScanner.pedal(100 << 6); }));
  EXPECT_EQ(parts("40 00"), midiOutAfter([&] { oScanner.pedal(75 << 6); }));
  setMode(OperationMode_Expression);
  EXPECT_EQ(parts("0B 7F"), midiOutAfter([&] { oScanner.pedal(170 << 6); }));

  // Quarter tone: down sets the pedal state and the reset flag; up resets the scale only while
  // the flag is still set.
  setMode(OperationMode_QuarterTone);
  struct SStep {
    int m_nRaw;
    bool m_bClearFlag;  // the flag cleared while the pedal is down
    int m_nPedalState, m_nResetFlag, m_nScale;
  };
  // Steps one and two: the scale is set to -50 with the flag at 1, so releasing the pedal resets
  // it to 0. Steps three and four: the flag is cleared while the pedal is down, so the release
  // leaves -50 in place.
  const SStep kaSteps[] = {{170, false, 1, 1, -50}, {75, false, 0, 0, 0}, {170, true, 1, 0, -50}, {75, false, 0, 0, -50}};
  for (const SStep& rk : kaSteps) {
    oScanner.pedal(rk.m_nRaw << 6);
    for (int i = 0; i < 400 && api::midi::getQuarterTonePedalState() != rk.m_nPedalState; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above ends as soon as the pedal state matches; this pause lets the rest of the
    // handling finish before the flag and scale are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rk.m_nPedalState, api::midi::getQuarterTonePedalState()) << rk.m_nRaw;
    if (rk.m_nPedalState) {
      api::quarterTone::setScale(4, -50);
      if (rk.m_bClearFlag) api::quarterTone::setResetFlag(0);
    }
    EXPECT_EQ(rk.m_nResetFlag, api::quarterTone::getResetFlag()) << rk.m_nRaw;
    EXPECT_EQ(rk.m_nScale, getQuarterToneScaleValue(4)) << rk.m_nRaw;
  }
  EXPECT_EQ("", oRig.midiOut());  // the quarter-tone pedal sends nothing
  // The thread has to be told to stop before join, which would otherwise wait for a loop that is
  // still running.
  stopKeyScannerThread();
  oThread.join();
}

}  // namespace
