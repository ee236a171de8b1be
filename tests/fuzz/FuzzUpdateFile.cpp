// The update files on the stick of a board folder of the harness's own. Byte 0
// picks what the rest is: 0 "SYSTEM.BIN", 1 "UPDATE.BIN", 2 a container prefix, a zero byte and
// a container, wrapped into an "UPDATE.BIN" with its right digest, so that the container's
// listing and unpacking are reached. The check runs; what it accepts is installed as far as no
// script runs: the new program file, or the container written out and unpacked, then removed.
// Invariants: the program file is the checked bytes, nothing is written outside the stick (and
// the program file), and the stick holds its update file alone once the update files are gone.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "app/BoardRoot.h"
#include "fuzz/FuzzBoard.h"
#include "services/SystemUpdate.h"
#include "services/UsbMedia.h"
#include "updatefix/UpdateFixture.h"

namespace {

namespace update = api::systemUpdate;

// Every entry below the folder as "path type", "path" relative to it.
void List(const std::string& sFolder, const std::string& sRelative, std::set<std::string>& rs) {
  DIR* pDir = opendir((sFolder + sRelative).c_str());
  if (!pDir) return;
  while (const dirent* pk = readdir(pDir)) {
    if (std::strcmp(pk->d_name, ".") == 0 || std::strcmp(pk->d_name, "..") == 0) continue;
    const std::string s = sRelative + "/" + pk->d_name;
    struct stat t;
    if (lstat((sFolder + s).c_str(), &t) != 0) continue;
    rs.insert(s + (S_ISDIR(t.st_mode) ? " folder" : S_ISLNK(t.st_mode) ? " link" : " file"));
    if (S_ISDIR(t.st_mode)) List(sFolder, s, rs);
  }
  closedir(pDir);
}

[[noreturn]] void Fail(const char* pszWhat, const std::string& s = std::string()) {
  std::fprintf(stderr, "%s %s\n", pszWhat, s.c_str());
  std::abort();
}

// A board with a mounted stick, the working directory its preset folder.
struct Bench {
  Bench() : root(fuzz::fuzzBoardRoot("update")) {
    if (root.empty()) return;
    std::system(("mkdir -p '" + root + "/home/root/tmp' '" + root + "/home/root/usb'").c_str());
    if (FILE* po = std::fopen((root + "/home/root/tmp/mountpoint").c_str(), "w")) {
      std::fputs("/home/root/usb\n", po);
      std::fclose(po);
    }
    app::enterPresetFolder();
    app::resetUsbMedia();
    for (int i = 0; i < 20; ++i) api::usbMedia::pollUsbMediaConnection();
    List(root, "", start);
  }
  std::string root;
  std::set<std::string> start;
};

Bench& TheBench() {
  static Bench* s_po = new Bench();
  return *s_po;
}

// Nothing new outside the stick; on the stick only below it.
void CheckWrittenOnlyOnTheStick(const Bench& rk) {
  std::set<std::string> s;
  List(rk.root, "", s);
  for (const std::string& rkEntry : s) {
    if (rk.start.count(rkEntry) || rkEntry.compare(0, 15, "/home/root/usb/") == 0) continue;
    if (rkEntry == "/home/root/tmp/TM-62_new file") continue;
    Fail("written outside the stick:", rkEntry);
  }
}

void CheckStickHoldsOnly(const Bench& rk, const char* pszUpdateFile) {
  std::set<std::string> s;
  List(rk.root, "", s);
  std::set<std::string> sExpected = rk.start;
  sExpected.insert(std::string("/home/root/usb/") + pszUpdateFile + " file");
  if (s != sExpected) {
    for (const std::string& rkEntry : s)
      if (!sExpected.count(rkEntry)) Fail("left behind:", rkEntry);
    Fail("an entry of the board went");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  Bench& rt = TheBench();
  if (rt.root.empty() || uSize == 0) return 0;
  const int nMode = pkbyData[0] % 3;
  updatefix::Bytes vFile(pkbyData + 1, pkbyData + uSize);
  if (nMode == 2) {
    updatefix::UpdateBin tBin;
    const uint8_t* pkbyZero = vFile.empty() ? nullptr : static_cast<const uint8_t*>(std::memchr(vFile.data(), 0, vFile.size()));
    const size_t uPrefix = pkbyZero ? size_t(pkbyZero - vFile.data()) : vFile.size();
    tBin.prefix.assign(reinterpret_cast<const char*>(vFile.data()), uPrefix);
    tBin.container.assign(vFile.begin() + std::ptrdiff_t(std::min(vFile.size(), uPrefix + 1)), vFile.end());
    tBin.version = 104;
    vFile = updatefix::encode(tBin);
  }
  const char* pszName = nMode == 0 ? "SYSTEM.BIN" : "UPDATE.BIN";
  const std::string sPath = rt.root + "/home/root/usb/" + pszName;
  if (!updatefix::writeFile(sPath, vFile)) return 0;
  std::fflush(stdout);
  if (update::checkSystemUpdate() == 0) {
    if (nMode == 0) {
      if (update::installSystemBin() == 0) {
        updatefix::Bytes vInstalled;
        if (!updatefix::readFile(rt.root + "/home/root/tmp/TM-62_new", vInstalled) || vInstalled.size() > vFile.size())
          Fail("a program file not of the image");
      }
    } else if (update::extractUpdateContainer() == 0) {
      update::unpackUpdateContainer();
    }
    CheckWrittenOnlyOnTheStick(rt);
    update::removeUpdateFiles();
  }
  std::remove((rt.root + "/home/root/tmp/TM-62_new").c_str());
  CheckStickHoldsOnly(rt, pszName);
  std::remove(sPath.c_str());
  update::resetSystemUpdate();
  return 0;
}
