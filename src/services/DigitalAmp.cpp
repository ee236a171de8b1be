#include "services/DigitalAmp.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/BoardRoot.h"
#include "services/DeviceSeams.h"
#include "services/Gpio.h"
#include "services/ShellCommand.h"

namespace {
const char* const kapszEqFiles[digitalAmp::kEqCount] = {
    "/home/root/tmp/00_Standard.eqdata",    "/home/root/tmp/01_BassBoost.eqdata",
    "/home/root/tmp/02_BassReduce.eqdata",  "/home/root/tmp/03_TrebleBoost.eqdata",
    "/home/root/tmp/04_TrebleReduce.eqdata", "/home/root/tmp/05_MidBoost.eqdata",
    "/home/root/tmp/06_MidReduce.eqdata",   "/home/root/tmp/07_Loudness.eqdata",
};
constexpr size_t kNameMax = 255;

// Written at start-up, before the UI and the script run; read-only afterwards.
std::vector<std::string> g_vNames;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "0x" and one or two hexadecimal digits: a byte as i2cset takes it.
bool IsHexByte(const std::string& rks) {
  if (rks.size() < 3 || rks.size() > 4 || rks[0] != '0' || (rks[1] != 'x' && rks[1] != 'X')) return false;
  for (size_t i = 2; i < rks.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(rks[i]))) return false;
  return true;
}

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
  if (vRegister.size() != 1 || !IsHexByte(vRegister[0])) {
    if (why) *why = "the register is not one hexadecimal byte";
    return "";
  }
  if (vValues.empty()) {
    if (why) *why = "no value";
    return "";
  }
  std::string sValueText, sCommand = "i2cset -f -y 1 0x2a " + shellQuote(vRegister[0]);
  for (const std::string& rk : vValues) {
    if (!IsHexByte(rk)) {
      if (why) *why = "a value is not a hexadecimal byte";
      return "";
    }
    sValueText += (sValueText.empty() ? "" : " ") + rk;
    sCommand += " " + shellQuote(rk);
  }
  // Several bytes are a block write.
  if (sValueText.size() > 7) sCommand += " i";
  return sCommand;
}

int loadedEqNameCount() { return int(g_vNames.size()); }

const char* eqNameText(int index) {
  return index >= 0 && size_t(index) < g_vNames.size() ? g_vNames[size_t(index)].c_str() : "";
}

void clearEqNames() { g_vNames.clear(); }

}  // namespace digitalAmp

namespace api {
namespace digitalAmp {

int numberOfEq() { return ::digitalAmp::kEqCount; }

std::string eqName(int index) {
  return index >= 0 && size_t(index) < g_vNames.size() ? g_vNames[size_t(index)] : std::string();
}

int setEq(int index) {
  if (unsigned(index) >= unsigned(::digitalAmp::kEqCount)) return -2;
  std::ifstream oIn(app::boardPath(kapszEqFiles[index]));
  if (!oIn) return -2;
  const std::vector<std::string> vLines = ReadLines(oIn);
  bool bFailed = false;
  const std::unique_lock<std::mutex> oLock = lockDigitalAmp();
  bFailed |= digitalAmpMuteLocked(true) == 0;
  for (size_t i = 1; i < vLines.size(); ++i) {
    std::string sWhy;
    const std::string sCommand = ::digitalAmp::eqLineCommand(vLines[i], &sWhy);
    if (sCommand.empty()) {
      if (vLines[i].find_first_not_of(" \t\r") != std::string::npos)
        std::printf("[EQ] %s line %zu skipped: %s\n", kapszEqFiles[index], i + 1, sWhy.c_str());
      continue;
    }
    bFailed |= runShellCommand(sCommand.c_str()) == 0;
  }
  // Under the lock: a jack plugged meanwhile is seen here, or its watch mutes after us.
  if (!isPhonesPlugged() && !deviceSeams().isSpeakerOff()) bFailed |= digitalAmpMuteLocked(false) == 0;
  return bFailed ? -5 : 0;
}

}  // namespace digitalAmp
}  // namespace api
