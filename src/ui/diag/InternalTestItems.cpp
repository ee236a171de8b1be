/*
 * Orders, names and runs the items of the internal test, each identified by an item number and a
 * sub-type. The page texts come from one table, except where items 2, 5 and 8 choose by sub-type
 * in code. Running an item blocks the calling thread until there is a result, which goes both to
 * the caller and to the jig. Items share the last-announced item kept in the jig state, which
 * decides whether a result needs an item frame before it, and the poll pause kept in the diagnosis
 * object.
 */
#include "ui/diag/InternalTestItems.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>

#include "app/BoardRoot.h"
#include "services/Gpio.h"
#include "services/Power.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"
#include "services/Version.h"
#include "ui/core/LcdModel.h"
#include "ui/diag/Diagnosis.h"
#include "ui/diag/JigSysEx.h"
#include "ui/diag/MainBoardChecks.h"

namespace m52600 {
namespace ui {
namespace diag {
namespace {

struct SItemTexts {
  const char* title;
  const char* prompt;
  const char* shortName;
};
// Items 1..13 by sub-type 1 where the sub-type matters; the others below.
constexpr SItemTexts kItems[14] = {
    {"???", "", "??"},
    {"USB to Host", "", "USB to Host"},
    {"USB to Device", "Write/Read", "USB to Dev"},
    {"DDR3", "", "DDR3"},
    {"NAND Flash", "", "NAND Flash"},
    {"I2C Device", "PMIC", "I2C PMIC"},
    {"Key Scan IC", "", "Key Scan"},
    {"Panel IC", "", "Panel"},
    {"Battery A/D", "Battery High", "Battery High"},
    {"AC Adaptor", "Plug Adaptor", "AC Adaptor"},
    {"AC Adaptor", "", "AC Adptr AD"},
    {"Audio Input", "Plug AudioIn", "Audio In"},
    {"Phones", "Plug Phones", "Phones"},
    {"Unique ID", "", "Unique ID"},
};

const SItemTexts& textsOf(int item) { return kItems[item >= 1 && item <= 13 ? item : 0]; }

}  // namespace

// The two outputs are written only when the result is true. Boot mode 1 walks 8, 9, 10 and then
// returns false; in the other modes an answer is produced for whatever item comes in.
bool nextInternalItem(int bootMode, int item, int subtype, int& nextItem, int& nextSubtype) {
  auto next = [&](int i, int s) {
    nextItem = i;
    nextSubtype = s;
    return true;
  };
  if (bootMode == 1) {
    if (item == 8) return next(9, 1);
    if (item == 9) return next(10, 1);
    return false;
  }
  // Sub-types are used up before the item number moves on: 2/1 leads to 2/2 and then 3/1, and 5/1
  // leads to 5/2, 5/3 and then 6/1.
  switch (item) {
    case 2: return subtype < 2 ? next(2, subtype + 1) : next(3, 1);
    case 5: return subtype < 3 ? next(5, subtype + 1) : next(6, 1);
    // Boot mode 13 leaves out the low-battery half: 8/1 goes straight to 9/1, where the other
    // modes go through 8/2.
    case 8:
      if (bootMode == 13) return next(9, 1);
      return subtype < 2 ? next(8, subtype + 1) : next(9, 1);
    case 9: return next(10, 1);
    case 10: return bootMode == 13 ? next(0, 1) : next(11, 1);
    // Outside boot mode 13 the last item follows itself, so a caller that keeps advancing stays on
    // 13/1.
    case 13: return bootMode == 13 ? next(14, 1) : next(13, 1);
    default: return next(item + 1, 1);
  }
}

const char* internalItemTitle(int item) { return textsOf(item).title; }

// Sub-type 127 of item 2 exists for its text alone; runInternalItem answers -1 for it.
const char* internalItemPrompt(int item, int subtype) {
  if (item == 2) return subtype == 1 ? "Write/Read" : subtype == 127 ? "USB Detect" : "Unplug Memory";
  if (item == 5) return subtype == 2 ? "CODEC" : subtype == 3 ? "Power AMP" : "PMIC";
  if (item == 8) return subtype == 1 ? "Battery High" : "Battery Low";
  return textsOf(item).prompt;
}

const char* internalItemShortName(int item, int subtype) {
  if (item == 5) return subtype == 2 ? "I2C CODEC" : subtype == 3 ? "I2C AMP" : "I2C PMIC";
  if (item == 8) return subtype == 1 ? "Battery High" : "Battery Low";
  return textsOf(item).shortName;
}

// The sub-type is not needed: item 5 uses the sub-type as its failure code, and each non-zero code
// of items 5, 6 and 7 gives the same text.
const char* internalItemErrorText(int item, int, int result) {
  if (result == 0) return "Success";
  switch (item) {
    case 2: return result == 7 ? "USB Mem R/W" : "";
    case 3: return result == 1 ? "Read/Write" : "";
    case 4: return result == 1 ? "Checksum" : "";
    case 5: case 6: case 7: return "Commu Err";
    case 8: return result == 1 ? "A/D Low" : result == 2 ? "A/D High" : "";
    case 10: return "A/D Low";
    case 9: case 11: case 12: return result == 1 ? "Connected" : "";
    default: return "";
  }
}

namespace {
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void pollPause() { pause(diagnosis().itemPollMs()); }
// The result frame of a finished item, after its item frame again if another was announced.
int end(int item, int kind, int result) {
  sendItemResult(item, kind, result);
  return result;
}
bool shell(const char* line) { return runShellCommand(line) == 1; }
// Waits until the test holds, polling; true when it already held at the start.
template <class Test>
bool heldAtStart(Test&& test) {
  // A contact that is already closed here was not plugged during the test, and items 9, 11 and 12
  // report that as failure 1. Otherwise the loop blocks until the contact closes and the item
  // passes.
  if (test()) return true;
  while (!test()) pollPause();
  return false;
}
// Five battery readings for item 8; fails at once with the code when one is out of range.
int batteryReadings(bool high) {
  if (!high) pause(200);
  for (int i = 0; i < 5; ++i) {
    api::power::requestBatteryData();
    pollPause();
    const int level = api::power::getBatteryLevel();
    // The high test needs each level at or above BatteryLevelLow and fails with 1 (too low); the
    // low test needs each level at or below BatteryLevelEmptyAlert and fails with 2 (too high).
    // The codes match the A/D texts of internalItemErrorText.
    if (high ? level < api::power::BatteryLevelLow : level > api::power::BatteryLevelEmptyAlert) return high ? 1 : 2;
  }
  return 0;
}
}  // namespace

void setInternalItemPollMs(int ms) { diagnosis().setItemPollMs(ms); }

// Items 1, 3, 4 and 5 announce themselves before the work, so the jig sees the item while it runs.
// The others leave the item frame to sendItemResult, which skips it when the item was the last one
// announced: 8/2 straight after 8/1 sends a result frame only.
int runInternalItem(int item, int subtype) {
  switch (item) {
    case 1: {
      sendItemFrame(1);
      // At most 100 pauses of 100 ms, so about ten seconds. These pauses are fixed and do not
      // follow setInternalItemPollMs.
      for (int i = 0; i < 100 && !isJigReplyReceived(); ++i) pause(100);
      return end(1, 1, isJigReplyReceived() ? 0 : 1);
    }
    case 2:
      if (subtype == 1) {
        const std::string line = "test -d '" + app::boardPath("/home/root/usb/") + "'";
        if (!shell(line.c_str())) {
          pause(100);
          return -1;
        }
        return end(2, 1, api::usbMedia::writeReadTest() ? 0 : 7);
      }
      if (subtype == 2) {
        // The loop refreshes the media state itself after each pause and leaves on the first state
        // other than 2, so this sub-type can only pass or keep waiting.
        while (api::usbMedia::getUsbMediaState() == 2) {
          pollPause();
          api::usbMedia::pollUsbMediaConnection();
        }
        return end(2, 2, 0);
      }
      return -1;
    case 3:
    {
      sendItemFrame(3);
      const bool passed = runDdrCheck(defaultDdrRegion());
      if (passed) markInternalTestPassed(BoardCheck_Ddr);  // the board check's byte, as it keeps it
      return end(3, 1, passed ? 0 : 1);
    }
    case 4:
      sendItemFrame(4);
      runInternalTest(BoardCheck_Nand);
      return end(4, 1, internalTestResult(BoardCheck_Nand) == 1 ? 0 : 1);
    case 5: {
      if (subtype < 1 || subtype > 3) return -1;
      // Indexed by sub-type minus 1, which the range check above keeps within 0..2; the order must
      // match the sub-type texts of internalItemPrompt. For sub-type 2 an answer alone is not
      // enough: the four bytes read must equal the expected text.
      static const char* const kLines[] = {
          "i2cget -y -f 1 0x08 0x00",
          "result=$(i2cget -y -f 1 0x12 0x00 i 4) && [ \"$result\" = \"4: 0x03 0x00 0x14 0x46\" ]",
          "i2cget -y -f 1 0x2a 0x00",
      };
      sendItemFrame(5);
      return end(5, subtype, shell(kLines[subtype - 1]) ? 0 : subtype);
    }
    case 6:
    case 7: {
      // The controller is asked afresh, its known version forgotten first as in the board
      // check: the version start-up got may be from before a flash (start-up does not ask
      // again) or from a controller that has gone silent since, and either would decide the
      // item without an answer.
      const int check = item == 6 ? BoardCheck_KeyScanner : BoardCheck_Panel;
      runInternalTest(check);
      return end(item, 1, internalTestResult(check) == 1 ? 0 : 1);
    }
    case 8:
      if (subtype != 1 && subtype != 2) return -1;
      return end(8, subtype, batteryReadings(subtype == 1));
    case 9:
      return end(9, 1, heldAtStart([] { return api::power::isDcJackConnected(); }) ? 1 : 0);
    case 10: {
      int count = 0, level = 0;
      for (int i = 0; i < 5; ++i) {
        api::power::requestBatteryData();
        pollPause();
        level = api::power::getBatteryLevel();
        // Five votes of +1 or -1 cannot cancel out, so the sign of count is the majority. The last
        // reading must also exceed 2999: low, low, high, high, high gives 1 and passes, while the
        // same five ending on a low one fail.
        count += level > 2999 ? 1 : -1;
      }
      return end(10, 1, count < 0 || level <= 2999 ? 1 : 0);
    }
    case 11:
    case 12: {
      const int gpio = item == 11 ? 115 : 23;
      return end(item, 1, heldAtStart([gpio] { return api::gpio::get(gpio) != 0; }) ? 1 : 0);
    }
    case 13: {
      const uint64_t id = api::uniqueId::getId();
      // The result goes to the jig before anything is displayed, and an id of zero ends the item
      // with nothing drawn.
      end(13, 1, id == 0 ? 1 : 0);
      if (id == 0) return 1;
      char text[12];
      // The 64-bit id is shown as two halves of eight digits, the upper one first:
      // 0x0123456789abcdef gives "01234567" and then "89abcdef". Leading zeros are kept, and each
      // half with its terminator fits the buffer.
      std::snprintf(text, sizeof text, "%08" PRIx32, uint32_t(id >> 32));
      api::lcd::nameDisp(text, 1, 1, 0);
      std::snprintf(text, sizeof text, "%08" PRIx32, uint32_t(id));
      api::lcd::nameDisp(text, 1, 1, 1);
      return 0;
    }
    default:
      return -1;
  }
}

}  // namespace diag
}  // namespace ui
}  // namespace m52600
