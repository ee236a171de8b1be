/*
 * Drives joystick calibration through its free functions and checks the places where a result
 * shows: the JSON file, the frames the panel receives and the values held in memory. That state
 * belongs to the process, so the rig resets it first. A run goes enter, inputs, then finish or
 * cancel, and the state reads 1 after enter, 2 after finish and 0 after cancel. Frames are read as
 * those since the previous read, so one left unread would turn up in the next comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceTestKit.h"
#include "services/JoystickCalibration.h"

namespace {
using Lines = std::vector<std::string>;

const char kFile[] = "/home/root/tmp/joystickCalibration.json";
// An axis goes out as low, centre, high, divided by 16, low byte first: 2624 / 16 = 164 is A4 00,
// 8184 / 16 = 511 is FF 01 and 13744 / 16 = 859 is 5B 03. The count 0D covers the 02 and the
// twelve value bytes.
const char kDefaultsFrame[] = "F0 0D 0F 01 02 A4 00 FF 01 5B 03 A4 00 FF 01 5B 03";
const char kDefaultsText[] = R"({"joystick":{"xCenter":8184,"xHigh":13744,"xLow":2624,"yCenter":8184,"yHigh":13744,"yLow":2624}})";

// The panel link against the simulator on a board folder of the rig's own; the board root of
// the process is the rig's.
struct JoystickRig {
  JoystickRig() {
    resetJoystickCalibration();
    // Drains what was sent so far, so that a test compares just its own frames.
    oRig.frames();
  }
  std::string root() const { return app::boardRoot(); }
  void write(const std::string& rks) const {
    // An output stream creates the file but not its folders.
    std::system(("mkdir -p '" + root() + "/home/root/tmp'").c_str());
    std::ofstream(root() + kFile) << rks;
  }
  // A missing file reads as an empty string.
  std::string read() const {
    std::ifstream oIn(root() + kFile);
    return std::string(std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>());
  }
  test::PanelRig oRig;
};

LINK_TEST(JoystickCalibrationTest, FirstStartWritesTheDefaultsAndSendsThemToThePanel) {
  JoystickRig oJoystick;
  ASSERT_TRUE(oJoystick.oRig.ready());
  std::system(("mkdir -p '" + oJoystick.root() + "/home/root/tmp'").c_str());
  initJoystickCalibration();
  EXPECT_EQ(Lines{kDefaultsFrame}, oJoystick.oRig.hexFrames());
  EXPECT_EQ(kDefaultsText, oJoystick.read());

  // Files that cannot be used give the defaults and are left as they are.
  const char* const kapszBad[] = {
      R"({"joystick":{"xLow":1,"xHigh":2,"xCenter":3,"yLow":4,"yHigh":5}})",
      R"({"joystick":{"xLow":1,"xHigh":2,"xCenter":3,"yLow":4,"yHigh":5,"yCenter":"6"}})",
      R"({"joystick":{"xLow":1,"xHigh":2,"xCenter":3,"yLow":4,"yHigh":5,"yCenter":16384}})",
      R"({"joystick":{"xLow":-1,"xHigh":2,"xCenter":3,"yLow":4,"yHigh":5,"yCenter":6}})",
      R"({"joy":{}})",
      R"({"joystick":)",
  };
  // In order: a value missing, a string for a number, 16384 as one past the 14-bit range, a
  // negative value, no joystick object, and JSON cut short.
  for (const char* psz : kapszBad) {
    oJoystick.write(psz);
    testing::internal::CaptureStdout();
    loadJoystickCalibration();
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("[Joystick] ")) << psz;
    EXPECT_EQ(Lines{kDefaultsFrame}, oJoystick.oRig.hexFrames()) << psz;
    EXPECT_EQ(psz, oJoystick.read());
  }
  // A fraction is accepted. 4096.7 / 16 goes out as 256 (00 01), whether it is cut or rounded
  // first.
  oJoystick.write(R"({"joystick":{"xLow":16,"xHigh":4096,"xCenter":2048,"yLow":32,"yHigh":8192,"yCenter":4096.7}})");
  loadJoystickCalibration();
  EXPECT_EQ(Lines{"F0 0D 0F 01 02 01 00 80 00 00 01 02 00 00 01 00 02"}, oJoystick.oRig.hexFrames());
}

struct SCalibrationCase {
  const char* m_pszName;
  std::vector<int> m_vX, m_vY;  // the joystick messages of each axis
  // What finish returns. It is false when one axis is missing, even though the other axis is
  // stored and sent.
  bool m_bTaken;
  // Listed as low, high, centre for X and then Y, unlike the frame, which has the centre in the
  // middle.
  JoystickCalibration m_tStored;  // afterwards
  Lines m_vFrames;                // after the step-0 frame
};

// The ends move 128 inwards and the last reading is the centre: 3000, 8000, 14000, 8100 gives
// 3128, 13872 and 8100. An axis is refused when its centre is not between the moved ends. Readings
// 8000 to 8200 give 8128 and 8072, which have crossed, and a last reading of 14000 lies above
// 13872.
LINK_TEST(JoystickCalibrationTest, ConfirmTakesOnlyMeasuredAxesAndKeepsTheStoredValuesOtherwise) {
  const JoystickCalibration kD = kDefaultJoystickCalibration;
  const SCalibrationCase kaCases[] = {
      {"both axes",
       {3000, 8000, 14000, 8100},
       {1000, 16000, 8000},
       true,
       {3128, 13872, 8100, 1128, 15872, 8000},
       {"F0 01 0F 01 01", "F0 0D 0F 01 02 C3 00 FA 01 63 03 46 00 F4 01 E0 03"}},
      {"no data", {}, {}, false, kD, {"F0 01 0F 01 01"}},
      {"X only: Y keeps what was stored",
       {3000, 14000, 8100},
       {},
       false,
       {3128, 13872, 8100, kD.yLow, kD.yHigh, kD.yCenter},
       {"F0 01 0F 01 01", "F0 0D 0F 01 02 C3 00 FA 01 63 03 A4 00 FF 01 5B 03"}},
      {"a travel narrower than the margins", {8000, 8200, 8100}, {8000, 8100}, false, kD, {"F0 01 0F 01 01"}},
      {"the centre at an end", {3000, 14000}, {3000, 14000, 3000}, false, kD, {"F0 01 0F 01 01"}},
  };
  JoystickRig oJoystick;
  ASSERT_TRUE(oJoystick.oRig.ready());
  for (const SCalibrationCase& rk : kaCases) {
    resetJoystickCalibration();
    oJoystick.write(kDefaultsText);
    joystickCalibrationInput(1, 5000);  // not calibrating: nothing
    enterJoystickCalibration();
    EXPECT_EQ(1, joystickCalibrationState());
    for (int n : rk.m_vX) joystickCalibrationInput(1, n);
    for (int n : rk.m_vY) joystickCalibrationInput(0, n);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rk.m_bTaken, finishJoystickCalibration()) << rk.m_pszName;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2, joystickCalibrationState());
    const JoystickCalibration t = joystickCalibration();
    EXPECT_EQ((std::vector<int>{rk.m_tStored.xLow, rk.m_tStored.xHigh, rk.m_tStored.xCenter, rk.m_tStored.yLow,
                                rk.m_tStored.yHigh, rk.m_tStored.yCenter}),
              (std::vector<int>{t.xLow, t.xHigh, t.xCenter, t.yLow, t.yHigh, t.yCenter}))
        << rk.m_pszName;
    // Entering sends step 0. Finishing sends step 1 and, if an axis was taken, the values.
    Lines vExpected{"F0 01 0F 01 00"};
    vExpected.insert(vExpected.end(), rk.m_vFrames.begin(), rk.m_vFrames.end());
    EXPECT_EQ(vExpected, oJoystick.oRig.hexFrames()) << rk.m_pszName;
    if (rk.m_vFrames.size() == 1) {
      EXPECT_EQ(kDefaultsText, oJoystick.read()) << rk.m_pszName;
    }
  }
  // The file of the first case, read back.
  resetJoystickCalibration();
  enterJoystickCalibration();
  for (int n : {3000, 14000, 8100}) joystickCalibrationInput(1, n);
  for (int n : {1000, 16000, 8000}) joystickCalibrationInput(0, n);
  ASSERT_TRUE(finishJoystickCalibration());
  EXPECT_EQ(R"({"joystick":{"xCenter":8100,"xHigh":13872,"xLow":3128,"yCenter":8000,"yHigh":15872,"yLow":1128}})",
            oJoystick.read());
  // Cancel: step 1, state 0, the stored values stay.
  oJoystick.oRig.frames();
  enterJoystickCalibration();
  // Had this reading been taken, xLow would be 500 + 128 = 628.
  joystickCalibrationInput(1, 500);
  cancelJoystickCalibration();
  EXPECT_EQ(0, joystickCalibrationState());
  EXPECT_EQ((Lines{"F0 01 0F 01 00", "F0 01 0F 01 01"}), oJoystick.oRig.hexFrames());
  EXPECT_EQ(3128, joystickCalibration().xLow);
}

}  // namespace
