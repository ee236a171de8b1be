// The system update from a stick on the host board: update files made by tools/updatefix, the
// container's password a setting of the board folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Utility/FileUtil.h"
#include "services/DeviceTestKit.h"
#include "services/SystemUpdate.h"
#include "services/UsbMedia.h"
#include "updatefix/UpdateFixture.h"

namespace {
namespace update = api::systemUpdate;
using updatefix::Bytes;

constexpr const char* kPassword = "test-container-password-0001";

// A board with a mounted stick, the password set up and the working directory its preset folder.
class Bench {
 public:
  Bench() {
    app::resetUsbMedia();
    update::resetSystemUpdate();
    m_oBoard.write("/home/root/tmp/mountpoint", "/home/root/usb\n");
    m_oBoard.write("/home/root/usb/.keep", "");
    for (int i = 0; i < 20; ++i) api::usbMedia::pollUsbMediaConnection();
    EXPECT_EQ(api::usbMedia::UsbMediaReady, api::usbMedia::getUsbMediaState());
    setPassword(kPassword, 0600);
    EXPECT_TRUE(app::enterPresetFolder());
  }
  ~Bench() {
    app::resetUsbMedia();
    update::resetSystemUpdate();
  }
  void setPassword(const std::string& password, mode_t mode) {
    m_oBoard.write(update::kPasswordFile, password + "\n");
    chmod(path(update::kPasswordFile).c_str(), mode);
  }
  std::string path(const std::string& board) const { return m_oBoard.path(board); }
  void put(const char* name, const Bytes& bytes) { ASSERT_TRUE(updatefix::writeFile(path(std::string("/home/root/usb/") + name), bytes)); }
  bool exists(const std::string& board) const {
    struct stat st;
    return lstat(path(board).c_str(), &st) == 0;
  }
  // A temporary file left in the working directory.
  bool leftovers() const {
    bool found = false;
    if (DIR* dir = opendir(path("/home/root/tmp").c_str())) {
      while (const dirent* entry = readdir(dir)) found = found || isUnfinishedWriteName(entry->d_name);
      closedir(dir);
    }
    return found;
  }
  test::TempBoard m_oBoard;
};

Bytes program(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

TEST(SystemUpdateTest, ASystemImageInstallsItsExactBytesOnlyWhenEveryCheckPasses) {
  Bench bench;
  updatefix::SystemBin valid;
  valid.program = program(100000);
  valid.major = 3;
  valid.minor = 12;
  const Bytes good = updatefix::encode(valid);
  struct Case {
    const char* what;
    Bytes file;
  };
  std::vector<Case> cases;
  auto variant = [&](const char* what, void (*change)(updatefix::SystemBin&)) {
    updatefix::SystemBin f = valid;
    change(f);
    cases.push_back({what, updatefix::encode(f)});
  };
  Bytes lastByte = good;
  lastByte.at(lastByte.size() - 1) ^= 1;
  cases.push_back({"last byte altered", lastByte});
  variant("model code", [](updatefix::SystemBin& f) { f.modelCode = 52601; });
  variant("head word", [](updatefix::SystemBin& f) { f.head[1] = 99; });
  variant("no head", [](updatefix::SystemBin& f) { f.withHead = false; });
  variant("no info", [](updatefix::SystemBin& f) { f.withInfo = false; });
  variant("no data", [](updatefix::SystemBin& f) { f.withData = false; });
  variant("empty data", [](updatefix::SystemBin& f) { f.program.clear(); });
  variant("wrong digest", [](updatefix::SystemBin& f) { f.wrongDigest = true; });
  cases.push_back({"cut data", Bytes(good.begin(), good.end() - 10)});
  cases.push_back({"cut in info", Bytes(good.begin(), good.begin() + 20 + 8 + 10)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench.put("SYSTEM.BIN", c.file);
    EXPECT_EQ(-22, update::checkSystemUpdate());
    EXPECT_FALSE(update::updateFromUpdateBin());
    EXPECT_EQ(-22, update::getNewVersionMajor());
    EXPECT_EQ(-22, update::runSystemUpdate());
    EXPECT_FALSE(bench.exists("/home/root/tmp/TM-62_new"));
  }

  bench.put("SYSTEM.BIN", good);
  ASSERT_EQ(0, update::checkSystemUpdate());
  EXPECT_EQ(3, update::getNewVersionMajor());
  EXPECT_EQ(12, update::getNewVersionMinor());
  ASSERT_EQ(0, update::runSystemUpdate());
  Bytes installed;
  ASSERT_TRUE(updatefix::readFile(bench.path("/home/root/tmp/TM-62_new"), installed));
  EXPECT_EQ(valid.program, installed);
  struct stat st;
  ASSERT_EQ(0, stat(bench.path("/home/root/tmp/TM-62_new").c_str(), &st));
  EXPECT_EQ(0755u, st.st_mode & 07777);
  EXPECT_FALSE(bench.leftovers());

  // Neither file: -2.
  std::remove(bench.path("/home/root/usb/SYSTEM.BIN").c_str());
  EXPECT_EQ(-2, update::checkSystemUpdate());
  EXPECT_EQ(-22, update::installSystemBin());
}

TEST(SystemUpdateTest, AFileSwappedBetweenCheckAndInstallInstallsNothing) {
  Bench bench;
  updatefix::SystemBin f;
  f.program = program(5000);
  updatefix::SystemBin other = f;
  other.program[10] ^= 0xFF;
  // Replaced by another file, and rewritten in place.
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    bench.put("SYSTEM.BIN", updatefix::encode(f));
    ASSERT_EQ(0, update::checkSystemUpdate());
    const std::string target = bench.path("/home/root/usb/SYSTEM.BIN");
    if (inPlace) {
      std::fstream io(target, std::ios::in | std::ios::out | std::ios::binary);
      io.seekp(-1, std::ios::end);
      io.put('\x55');
    } else {
      ASSERT_TRUE(updatefix::writeFile(target + ".new", updatefix::encode(other)));
      ASSERT_EQ(0, rename((target + ".new").c_str(), target.c_str()));
    }
    EXPECT_EQ(-22, update::runSystemUpdate());
    EXPECT_FALSE(bench.exists("/home/root/tmp/TM-62_new"));
    EXPECT_FALSE(bench.leftovers());
  }
}

// A container folder of the test's own: "contents/update" and what the case adds.
class Container {
 public:
  explicit Container(const Bench& bench) : m_folder(bench.path("/work")) {
    EXPECT_EQ(0, system(("mkdir -p '" + m_folder + "/contents'").c_str()));
  }
  void file(const std::string& name, const std::string& text) {
    EXPECT_EQ(0, system(("mkdir -p \"$(dirname '" + m_folder + "/" + name + "')\"").c_str()));
    std::ofstream(m_folder + "/" + name) << text;
  }
  Bytes zip(const std::vector<std::string>& entries = {"contents"}, const std::string& password = kPassword) {
    return updatefix::zipFolder(m_folder, entries, password);
  }
  std::string m_folder;
};

// A container whose script only marks that it ran ("/home/root/tmp/ran").
Bytes markingContainer(const Bench& bench, const std::string& password = kPassword) {
  Container c(bench);
  c.file("contents/update", "touch '" + bench.path("/home/root/tmp/ran") + "'\n");
  return c.zip({"contents"}, password);
}

Bytes updateBin(const Bytes& container, const std::string& prefix = "/home/root/usb/pkg", uint32_t version = 104) {
  updatefix::UpdateBin f;
  f.prefix = prefix;
  f.version = version;
  f.container = container;
  return updatefix::encode(f);
}

TEST(SystemUpdateTest, AnUpdatePackageRunsItsScriptLineByLineAndLeavesNothingBehind) {
  Bench bench;
  const std::string mark = bench.path("/home/root/tmp/mark");
  Container c(bench);
  c.file("contents/update", "# the package's script\necho one >> '" + mark + "'\nfalse\necho three >> '" + mark + "'\n");
  bench.put("UPDATE.BIN", updateBin(c.zip()));
  bench.put("SYSTEM.BIN", updatefix::encode(updatefix::SystemBin{}));
  ASSERT_EQ(0, update::checkSystemUpdate());
  EXPECT_TRUE(update::updateFromUpdateBin());
  EXPECT_EQ("1.4", update::getNewVersionText());
  EXPECT_EQ(-22, update::runSystemUpdate());
  EXPECT_EQ("one\n", bench.m_oBoard.read("/home/root/tmp/mark"));
  EXPECT_FALSE(bench.exists("/home/root/usb/pkg.tm62__container.zip"));
  EXPECT_FALSE(bench.exists("/home/root/usb/.tm62_updater"));

  // A line that starts with a blank and then "#" runs (and succeeds); mode bits are kept.
  std::remove(mark.c_str());
  c.file("contents/update", " # a comment for the shell\ntest -x '" + bench.path("/home/root/usb/.tm62_updater/contents/tool") +
                                "' && echo done >> '" + mark + "'\n");
  c.file("contents/tool", "#!/bin/sh\n");
  chmod((c.m_folder + "/contents/tool").c_str(), 04755);
  bench.put("UPDATE.BIN", updateBin(c.zip(), "/home/root/usb/pkg", 1205));
  ASSERT_EQ(0, update::checkSystemUpdate());
  EXPECT_EQ("12.5", update::getNewVersionText());
  EXPECT_EQ(0, update::runSystemUpdate());
  EXPECT_EQ("done\n", bench.m_oBoard.read("/home/root/tmp/mark"));
  EXPECT_FALSE(bench.exists("/home/root/usb/.tm62_updater"));
  // Nothing wrote the password anywhere.
  EXPECT_NE(0, system(("grep -rqs -- '" + std::string(kPassword) + "' '" + bench.path("/home/root/usb") + "' '" +
                       bench.path("/home/root/tmp") + "'").c_str()));

  // A check that took "UPDATE.BIN", then a stick with only "SYSTEM.BIN": the image installs.
  std::remove(bench.path("/home/root/usb/UPDATE.BIN").c_str());
  updatefix::SystemBin image;
  image.program = program(300);
  bench.put("SYSTEM.BIN", updatefix::encode(image));
  ASSERT_EQ(0, update::checkSystemUpdate());
  EXPECT_EQ(0, update::runSystemUpdate());
  Bytes installed;
  ASSERT_TRUE(updatefix::readFile(bench.path("/home/root/tmp/TM-62_new"), installed));
  EXPECT_EQ(image.program, installed);
}

TEST(SystemUpdateTest, PackagesThatWouldReachOutsideTheStickOrTheFolderAreRefused) {
  Bench bench;
  Container c(bench);
  c.file("contents/update", "true\n");
  const Bytes container = c.zip();
  ASSERT_FALSE(container.empty());
  // Prefixes: the container goes onto the stick only.
  for (const char* prefix : {"../../x", "/etc/x", "/home/root/usb/../tmp/x", "/home/root/usb", "", "relative"}) {
    SCOPED_TRACE(prefix);
    bench.put("UPDATE.BIN", updateBin(container, prefix));
    EXPECT_EQ(-22, update::checkSystemUpdate());
    EXPECT_EQ(-22, update::runSystemUpdate());
  }
  updatefix::UpdateBin noZero;
  noZero.prefix = "/home/root/usb/p";
  noZero.noZero = true;
  noZero.container = container;
  bench.put("UPDATE.BIN", updatefix::encode(noZero));
  EXPECT_EQ(-22, update::checkSystemUpdate());
  // Damaged packages; a valid system image beside one is not looked at.
  Bytes damaged = updateBin(container);
  damaged.at(damaged.size() - 1) ^= 1;
  bench.put("UPDATE.BIN", damaged);
  updatefix::SystemBin image;
  image.program = program(64);
  bench.put("SYSTEM.BIN", updatefix::encode(image));
  EXPECT_EQ(-22, update::checkSystemUpdate());
  EXPECT_TRUE(update::updateFromUpdateBin());
  EXPECT_EQ(-22, update::runSystemUpdate());
  EXPECT_FALSE(bench.exists("/home/root/tmp/TM-62_new"));
  std::remove(bench.path("/home/root/usb/SYSTEM.BIN").c_str());
  updatefix::UpdateBin noInfo;
  noInfo.withInfo = false;
  noInfo.container = container;
  bench.put("UPDATE.BIN", updatefix::encode(noInfo));
  EXPECT_EQ(-22, update::checkSystemUpdate());

  // Entries: a climb out of the folder, an absolute path, a link; nothing lands outside.
  const struct {
    const char* what;
    const char* placeholder;
    const char* name;
  } entries[] = {{"climb", "xx/evil", "../evil"}, {"absolute", "Zevil", "/evil"}, {"link", nullptr, nullptr}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.what);
    Container k(bench);
    k.file("contents/update", "touch '" + bench.path("/home/root/tmp/ran") + "'\n");
    Bytes zip;
    if (e.placeholder) {
      k.file(e.placeholder, "evil");
      zip = k.zip({"contents", e.placeholder});
      ASSERT_TRUE(updatefix::renameEntry(zip, e.placeholder, e.name));
    } else {
      ASSERT_EQ(0, symlink(bench.path("/home/root/tmp").c_str(), (k.m_folder + "/contents/link").c_str()));
      zip = k.zip();
      std::remove((k.m_folder + "/contents/link").c_str());
    }
    bench.put("UPDATE.BIN", updateBin(zip));
    ASSERT_EQ(0, update::checkSystemUpdate());
    testing::internal::CaptureStdout();
    EXPECT_EQ(-22, update::runSystemUpdate());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bench.exists("/home/root/tmp/ran"));
    EXPECT_FALSE(bench.exists("/home/root/evil"));
    EXPECT_FALSE(bench.exists("/home/root/usb/evil"));
    struct stat st;
    EXPECT_NE(0, lstat("/evil", &st));
    EXPECT_FALSE(bench.exists("/home/root/usb/.tm62_updater"));
    EXPECT_FALSE(bench.exists("/home/root/usb/pkg.tm62__container.zip"));
  }
}

TEST(SystemUpdateTest, APasswordSettingThatIsNotPrivateOrEmptyOrWrongInstallsNoPackage) {
  Bench bench;
  Container c(bench);
  c.file("contents/update", "touch '" + bench.path("/home/root/tmp/ran") + "'\n");
  const struct {
    const char* what;
    std::string password;
    mode_t mode;
    std::string zipPassword;
  } cases[] = {
      {"others may read it", kPassword, 0644, kPassword},
      {"empty", "", 0600, kPassword},
      {"another password", "not-the-one", 0600, kPassword},
      {"the instrument's own where a setting is", kPassword, 0600, updatefix::kContainerPassword},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    bench.setPassword(k.password, k.mode);
    bench.put("UPDATE.BIN", updateBin(c.zip({"contents"}, k.zipPassword)));
    ASSERT_EQ(0, update::checkSystemUpdate());
    testing::internal::CaptureStdout();
    EXPECT_EQ(-22, update::runSystemUpdate());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, said.find(kPassword));
    EXPECT_EQ(std::string::npos, said.find(updatefix::kContainerPassword));
    EXPECT_FALSE(bench.exists("/home/root/tmp/ran"));
  }
}

// A stock board has no password setting: the instrument's own password opens its packages.
TEST(SystemUpdateTest, AStockBoardInstallsAPackageMadeWithTheInstrumentsPassword) {
  Bench bench;
  std::remove(bench.path(update::kPasswordFile).c_str());
  bench.put("UPDATE.BIN", updateBin(markingContainer(bench, updatefix::kContainerPassword)));
  ASSERT_EQ(0, update::checkSystemUpdate());
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, update::runSystemUpdate());
  EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find(updatefix::kContainerPassword));
  EXPECT_TRUE(bench.exists("/home/root/tmp/ran"));
  EXPECT_FALSE(bench.exists("/home/root/usb/.tm62_updater"));
  // Another password does not open it.
  std::remove(bench.path("/home/root/tmp/ran").c_str());
  bench.put("UPDATE.BIN", updateBin(markingContainer(bench)));
  ASSERT_EQ(0, update::checkSystemUpdate());
  testing::internal::CaptureStdout();
  EXPECT_EQ(-22, update::runSystemUpdate());
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(bench.exists("/home/root/tmp/ran"));
}

// A stick whose updater folder is a link to another folder: the link is removed as a link (the
// folder keeps its files) and the package unpacks into a folder of its own.
TEST(SystemUpdateTest, AnUpdaterFolderThatIsALinkEmptiesNothingOffTheStick) {
  Bench bench;
  bench.m_oBoard.write("/home/root/victim/keep", "mine");
  const std::string victim = bench.path("/home/root/victim");
  const Bytes container = markingContainer(bench);
  for (const std::string& target : {victim, std::string("../victim")}) {
    SCOPED_TRACE(target);
    std::remove(bench.path("/home/root/tmp/ran").c_str());
    ASSERT_EQ(0, symlink(target.c_str(), bench.path("/home/root/usb/.tm62_updater").c_str()));
    bench.put("UPDATE.BIN", updateBin(container));
    ASSERT_EQ(0, update::checkSystemUpdate());
    EXPECT_EQ(0, update::runSystemUpdate());
    EXPECT_TRUE(bench.exists("/home/root/tmp/ran"));  // unpacked into a folder of its own
    EXPECT_EQ("mine", bench.m_oBoard.read("/home/root/victim/keep"));
    EXPECT_FALSE(bench.exists("/home/root/victim/contents"));
    EXPECT_FALSE(bench.exists("/home/root/usb/.tm62_updater"));
    std::remove(bench.path("/home/root/usb/.tm62_updater").c_str());  // should it have stayed
  }
}

// Container prefixes through links on the stick: one to a folder off the stick is refused, and
// nothing there is written or removed; one that stays on the stick is followed. "UPDATE.BIN"
// itself a link off the stick, and a mount point off it, are not read.
TEST(SystemUpdateTest, AContainerPrefixThroughALinkWritesNothingOffTheStick) {
  Bench bench;
  bench.m_oBoard.write("/home/root/victim/pkg.tm62__container.zip", "mine too");
  const std::string victim = bench.path("/home/root/victim");
  const Bytes container = markingContainer(bench);
  ASSERT_EQ(0, symlink(victim.c_str(), bench.path("/home/root/usb/lnkdir").c_str()));
  ASSERT_EQ(0, symlink("../victim", bench.path("/home/root/usb/rellnk").c_str()));
  for (const char* prefix : {"/home/root/usb/lnkdir/pkg", "/home/root/usb/rellnk/pkg", "/home/root/usb/lnkdir/../../victim/pkg"}) {
    SCOPED_TRACE(prefix);
    bench.put("UPDATE.BIN", updateBin(container, prefix));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-22, update::checkSystemUpdate());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("refused"));
    EXPECT_EQ(-22, update::runSystemUpdate());
    EXPECT_EQ("mine too", bench.m_oBoard.read("/home/root/victim/pkg.tm62__container.zip"));
  }
  // A link that stays on the stick is followed, and the container goes where it leads.
  bench.m_oBoard.write("/home/root/usb/sub/.keep", "");
  ASSERT_EQ(0, symlink("sub", bench.path("/home/root/usb/inside").c_str()));
  std::remove(bench.path("/home/root/tmp/ran").c_str());
  bench.put("UPDATE.BIN", updateBin(container, "/home/root/usb/inside/pkg"));
  ASSERT_EQ(0, update::checkSystemUpdate());
  EXPECT_EQ(0, update::runSystemUpdate());
  EXPECT_TRUE(bench.exists("/home/root/tmp/ran"));
  EXPECT_FALSE(bench.exists("/home/root/usb/sub/pkg.tm62__container.zip"));

  // "UPDATE.BIN" itself a link off the stick, and a mount point off the stick: nothing is read.
  std::remove(bench.path("/home/root/usb/UPDATE.BIN").c_str());
  ASSERT_TRUE(updatefix::writeFile(bench.path("/home/root/victim/UPDATE.BIN"), updateBin(container)));
  ASSERT_EQ(0, symlink("../victim/UPDATE.BIN", bench.path("/home/root/usb/UPDATE.BIN").c_str()));
  testing::internal::CaptureStdout();
  EXPECT_EQ(-2, update::checkSystemUpdate());
  bench.m_oBoard.write("/home/root/tmp/mountpoint", "/home/root/victim\n");
  EXPECT_EQ(-2, update::checkSystemUpdate());
  testing::internal::GetCapturedStdout();
}

}  // namespace
