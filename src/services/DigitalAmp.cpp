/*
 * Turns equaliser preset files into i2cset commands for the amplifier and runs them through the
 * shell. The first line of a file is the preset's name, loaded separately into g_vNames; the lines
 * after it are register writes. setEq reads the file, takes the amplifier lock, mutes, sends line
 * by line and unmutes if neither the phones nor the speaker setting forbid it. The lock is shared
 * with the jack watch, so mute changes and preset writes do not interleave.
 */
#include "services/DigitalAmp.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/BoardRoot.h"
#include "services/Gpio.h"
#include "services/ShellCommand.h"
#include "services/UiCalls.h"

namespace {
// The position is the preset index, used alike for the files and for g_vNames.
const char* const kapszEqFiles[digitalAmp::kEqCount] = {
    "/home/root/tmp/00_Standard.eqdata",    "/home/root/tmp/01_BassBoost.eqdata",
    "/home/root/tmp/02_BassReduce.eqdata",  "/home/root/tmp/03_TrebleBoost.eqdata",
    "/home/root/tmp/04_TrebleReduce.eqdata", "/home/root/tmp/05_MidBoost.eqdata",
    "/home/root/tmp/06_MidReduce.eqdata",   "/home/root/tmp/07_Loudness.eqdata",
};
constexpr size_t kNameMax = 255;

// Written at start-up, before the UI and the script run; read-only afterwards.
std::vector<std::string> g_vNames;
// The preset last written to the amplifier, -1 before any.
std::atomic<int> g_nWritten{-1};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A byte as i2cset reads it (strtol with base 0): "0x" and hexadecimal digits, "0" and octal
// digits, or decimal digits; 0..255. No sign, no other character.
bool ParseByte(const std::string& rks, int* pnValue) {
  int nBase = 10;
  size_t i = 0;
  // "0x1F" gives 31 and "010" gives 8. A lone "0" stays decimal, while "0x" without digits falls
  // to the octal case, where the x is refused.
  if (rks.size() > 2 && rks[0] == '0' && (rks[1] == 'x' || rks[1] == 'X')) nBase = 16, i = 2;
  else if (rks.size() > 1 && rks[0] == '0') nBase = 8, i = 1;
  if (i >= rks.size()) return false;
  int nValue = 0;
  for (; i < rks.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rks[i]);
    // 99 is above every base, so other characters fail the same test as a digit too large for the
    // base, such as the 8 in "08".
    const int nDigit = std::isdigit(c) ? c - '0' : std::isxdigit(c) ? std::tolower(c) - 'a' + 10 : 99;
    if (nDigit >= nBase) return false;
    nValue = nValue * nBase + nDigit;
    // Tested after every digit, so a long string of digits cannot overflow nValue.
    if (nValue > 0xFF) return false;
  }
  *pnValue = nValue;
  return true;
}

// The byte as the command line carries it.
std::string HexByte(int nValue) {
  char sz[8];
  std::snprintf(sz, sizeof sz, "0x%02x", nValue);
  return sz;
}

// A run of blanks separates once, and blanks at either end give no empty item.
std::vector<std::string> BlankSeparated(const std::string& rks) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < rks.size()) {
    while (i < rks.size() && IsBlank(rks[i])) ++i;
    const size_t uStart = i;
    while (i < rks.size() && !IsBlank(rks[i])) ++i;
    if (i > uStart) v.push_back(rks.substr(uStart, i - uStart));
  }
  return v;
}

std::vector<std::string> ReadLines(std::ifstream& roIn) {
  std::vector<std::string> v;
  for (std::string s; std::getline(roIn, s);) v.push_back(s);
  return v;
}
}  // namespace

// Stops at the first missing file instead of skipping it, so that name i still belongs to file i;
// the list may then be shorter than kEqCount.
void loadDigitalAmpEqNames() {
  g_vNames.clear();
  for (const char* pszFile : kapszEqFiles) {
    std::ifstream oIn(app::boardPath(pszFile));
    if (!oIn) {
      std::printf("digitalAmp EQ file %s NOT found!!\n", pszFile);
      return;
    }
    std::string sName;
    std::getline(oIn, sName);  // an empty file gives an empty name
    if (!sName.empty() && sName.back() == '\r') sName.pop_back();
    if (sName.size() > kNameMax) sName.resize(kNameMax);
    g_vNames.push_back(sName);
  }
}

namespace digitalAmp {

const char* eqFile(int index) { return index >= 0 && index < kEqCount ? kapszEqFiles[index] : ""; }

// The line is "register,values", and text after a second comma is ignored. "0x10,1 2,note" gives
// "i2cset -f -y 1 0x2a 0x10 0x01 0x02 i". Only parsed numbers are printed into the command, so no
// text of the file reaches the shell. An empty result means the line was refused, with the reason
// in why when that is not null.
std::string eqLineCommand(const std::string& line, std::string* why) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\r' || IsBlank(s.back()))) s.pop_back();
  const size_t uComma = s.find(',');
  if (uComma == std::string::npos) {
    if (why) *why = "no comma";
    return "";
  }
  const size_t uEnd = s.find(',', uComma + 1);
  const std::vector<std::string> vRegister = BlankSeparated(s.substr(0, uComma));
  const std::vector<std::string> vValues =
      BlankSeparated(s.substr(uComma + 1, uEnd == std::string::npos ? std::string::npos : uEnd - uComma - 1));
  int nRegister = 0;
  if (vRegister.size() != 1 || !ParseByte(vRegister[0], &nRegister)) {
    if (why) *why = "the register is not one byte";
    return "";
  }
  if (vValues.empty()) {
    if (why) *why = "no value";
    return "";
  }
  std::string sCommand = "i2cset -f -y 1 0x2a " + HexByte(nRegister);
  for (const std::string& rk : vValues) {
    int nValue = 0;
    if (!ParseByte(rk, &nValue)) {
      if (why) *why = "a value is not a byte";
      return "";
    }
    sCommand += " " + HexByte(nValue);
  }
  // Several bytes are a block write.
  if (vValues.size() > 1) sCommand += " i";
  return sCommand;
}

int loadedEqNameCount() { return int(g_vNames.size()); }

// The pointer is into g_vNames and holds only until the names are loaded again or cleared.
const char* eqNameText(int index) {
  return index >= 0 && size_t(index) < g_vNames.size() ? g_vNames[size_t(index)].c_str() : "";
}

void clearEqNames() { g_vNames.clear(); }

int writtenEq() { return g_nWritten.load(std::memory_order_relaxed); }

}  // namespace digitalAmp

namespace api {
namespace digitalAmp {

int numberOfEq() { return ::digitalAmp::kEqCount; }

std::string eqName(int index) {
  return index >= 0 && size_t(index) < g_vNames.size() ? g_vNames[size_t(index)] : std::string();
}

// Returns -2 for a bad index or a file that does not open, -5 when a command failed, else 0. The
// file is read before the lock is taken, so a missing file leaves the amplifier untouched.
int setEq(int index) {
  // A negative index turns into a large unsigned number, so one comparison covers both ends.
  if (unsigned(index) >= unsigned(::digitalAmp::kEqCount)) return -2;
  std::ifstream oIn(app::boardPath(kapszEqFiles[index]));
  if (!oIn) return -2;
  const std::vector<std::string> vLines = ReadLines(oIn);
  bool bFailed = false;
  const std::unique_lock<std::mutex> oLock = lockDigitalAmp();
  // A result of 0 counts as a failed command, here and below. A failure is only noted, so the
  // remaining lines are still sent and the unmute is still reached.
  bFailed |= digitalAmpMuteLocked(true) == 0;
  // Stored before the register writes, so writtenEq names this preset even when some of them fail.
  g_nWritten.store(index, std::memory_order_relaxed);
  for (size_t i = 1; i < vLines.size(); ++i) {
    std::string sWhy;
    const std::string sCommand = ::digitalAmp::eqLineCommand(vLines[i], &sWhy);
    if (sCommand.empty()) {
      // Blank lines are passed over silently; the printed line number counts from 1.
      if (vLines[i].find_first_not_of(" \t\r") != std::string::npos)
        std::printf("[EQ] %s line %zu skipped: %s\n", kapszEqFiles[index], i + 1, sWhy.c_str());
      continue;
    }
    bFailed |= runShellCommand(sCommand.c_str()) == 0;
  }
  // Under the lock: a jack plugged meanwhile is seen here, or its watch mutes after us.
  if (!isPhonesPlugged() && !services::uiCalls().isSpeakerOff()) bFailed |= digitalAmpMuteLocked(false) == 0;
  return bFailed ? -5 : 0;
}

}  // namespace digitalAmp
}  // namespace api
