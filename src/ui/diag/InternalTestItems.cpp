#include "ui/diag/InternalTestItems.h"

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
  switch (item) {
    case 2: return subtype < 2 ? next(2, subtype + 1) : next(3, 1);
    case 5: return subtype < 3 ? next(5, subtype + 1) : next(6, 1);
    case 8:
      if (bootMode == 13) return next(9, 1);
      return subtype < 2 ? next(8, subtype + 1) : next(9, 1);
    case 9: return next(10, 1);
    case 10: return bootMode == 13 ? next(0, 1) : next(11, 1);
    case 13: return bootMode == 13 ? next(14, 1) : next(13, 1);
    default: return next(item + 1, 1);
  }
}

const char* internalItemTitle(int item) { return textsOf(item).title; }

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

}  // namespace diag
}  // namespace ui
}  // namespace m52600
