// The path rule on a board folder of the test's own: resolution as the kernel walks a path
// (links, "." and ".." from the board's "/"), the scope's folders, folders opened without
// following links (openat2 and the component walk alike) and folders emptied entry by entry.
#include "Utility/PathRule.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// ROOT/home/root/{tmp/rec, usb} with links, and ROOT/../outside beside the board.
class PathRuleTest : public testing::Test {
 protected:
  PathRuleTest() {
    char sz[] = "/tmp/m52600-pathXXXXXX";
    m_sTop = mkdtemp(sz) ? sz : "";
    m_sRoot = m_sTop + "/board";
    for (const char* psz : {"/home/root/tmp/rec", "/home/root/usb/sub", "/etc"}) mkdirs(m_sRoot + psz);
    mkdirs(m_sTop + "/outside");
    put(m_sTop + "/outside/keep", "host");
    link("sub", "/home/root/usb/inside");                    // stays on the stick
    link("../tmp", "/home/root/usb/up");                     // leaves it
    link("/home/root/usb/sub", "/home/root/tmp/rec/abs");  // absolute, from the board's "/"
    link(m_sTop + "/outside", "/home/root/usb/host");       // a host path: no board path
    link("loop", "/home/root/usb/loop");
    put(m_sRoot + "/home/root/tmp/rec/UserSong_1", "MThd");
  }
  ~PathRuleTest() override {
    setOpenat2Allowed(true);
    std::system(("rm -rf '" + m_sTop + "'").c_str());
  }
  static void mkdirs(const std::string& s) { std::system(("mkdir -p '" + s + "'").c_str()); }
  static void put(const std::string& s, const std::string& sText) { std::ofstream(s) << sText; }
  void link(const std::string& sTarget, const std::string& sBoard) {
    ASSERT_EQ(0, symlink(sTarget.c_str(), (m_sRoot + sBoard).c_str())) << sBoard;
  }
  PathScope scope(std::vector<std::string> vFolders) const {
    return PathScope{m_sRoot, "/home/root/tmp", std::move(vFolders), "[Test]"};
  }
  // The resolved board path, or "refused" with what was printed.
  std::string resolve(const char* psz, const std::vector<std::string>& vFolders) {
    ResolvedPath t;
    testing::internal::CaptureStdout();
    const bool b = resolveInScope(psz, scope(vFolders), t);
    const std::string sSaid = testing::internal::GetCapturedStdout();
    if (!b) return "refused: " + sSaid;
    EXPECT_EQ("", sSaid);
    EXPECT_EQ(m_sRoot + t.board, t.host);
    return t.board + " in " + std::to_string(t.folder) + " as " + t.inFolder;
  }
  std::string m_sTop, m_sRoot;
};

TEST_F(PathRuleTest, PathsResolveAsTheKernelWalksThemAndMustEndInAFolderOfTheScope) {
  const std::vector<std::string> vSongsOrStick = {"/home/root/tmp/rec", "/home/root/usb"};
  const struct {
    const char* path;
    const char* expected;  // a result, or the start of the refusal
  } cases[] = {
      {"rec/UserSong_1", "/home/root/tmp/rec/UserSong_1 in 0 as UserSong_1"},
      {"./rec/../rec//new.mid", "/home/root/tmp/rec/new.mid in 0 as new.mid"},
      {"/home/root/usb/inside/x.mid", "/home/root/usb/sub/x.mid in 1 as sub/x.mid"},
      {"rec/abs/x", "/home/root/usb/sub/x in 1 as sub/x"},
      {"/home/root/usb", "/home/root/usb in 1 as "},
      {"/home/root/usb/new/deeper/x", "/home/root/usb/new/deeper/x in 1 as new/deeper/x"},
      {"../../../../../../../etc/passwd", "refused: [Test] ../../../../../../../etc/passwd refused: outside /home/root/tmp/rec and /home/root/usb\n"},
      {"/home/root/usb/up/settingData2.json", "refused: [Test] /home/root/usb/up/settingData2.json refused: outside"},
      {"/home/root/usb/host/keep", "refused: [Test] /home/root/usb/host/keep refused: outside"},
      {"/home/root/usb/loop/x", "refused: [Test] /home/root/usb/loop/x refused: too many links\n"},
      {"/home/root/usb/none/../../tmp/x", "refused: [Test] /home/root/usb/none/../../tmp/x refused: it climbs out of a missing folder\n"},
      {"rec/UserSong_1/../../x", "refused: [Test] rec/UserSong_1/../../x refused: a part of it is not a folder\n"},
      {"/home/root/usbx/a", "refused: [Test] /home/root/usbx/a refused: outside"},
      {"", "refused: [Test]  refused: no path\n"},
      {"bad\x01name", "refused: [Test] bad?name refused: outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string s = resolve(c.path, vSongsOrStick);
    EXPECT_EQ(0u, s.find(c.expected)) << s;
  }
  // A name longer than a file system takes, and a path longer than the kernel takes.
  EXPECT_EQ(0u, resolve(("rec/" + std::string(300, 'n')).c_str(), vSongsOrStick).find("refused: [Test] rec/nnn"));
  EXPECT_NE(std::string::npos, resolve(std::string(5000, 'a').c_str(), vSongsOrStick).find("too long"));
  EXPECT_EQ(0u, resolve(nullptr, vSongsOrStick).find("refused: [Test]  refused: no path"));
  // A folder of the scope that is itself a link is taken where it leads.
  EXPECT_EQ("/home/root/usb/sub/x in 0 as x", resolve("/home/root/usb/sub/x", {"/home/root/usb/inside"}));
}

TEST_F(PathRuleTest, FoldersOpenBeneathTheirBaseOnlyWithoutALinkOnTheWay) {
  for (bool bOpenat2 : {true, false}) {
    SCOPED_TRACE(bOpenat2 ? "openat2 where the kernel has it" : "the component walk");
    setOpenat2Allowed(bOpenat2);
    const std::string sBase = m_sRoot + "/home/root";
    int fd = openFolderBeneath(sBase, "tmp/rec", false);
    EXPECT_GE(fd, 0);
    struct stat t;
    EXPECT_EQ(0, fstatat(fd, "UserSong_1", &t, 0));
    close(fd);
    for (const char* psz : {"usb/inside", "usb/up", "tmp/rec/abs", "usb/host"}) {
      SCOPED_TRACE(psz);
      EXPECT_EQ(-1, openFolderBeneath(sBase, psz, false));
      EXPECT_EQ(ELOOP, errno);
      EXPECT_EQ(-1, openFolderBeneath(sBase, std::string(psz) + "/made", true));
    }
    EXPECT_FALSE(std::ifstream(m_sTop + "/outside/made").good());
    struct stat tMade;
    EXPECT_NE(0, lstat((m_sRoot + "/home/root/usb/sub/made").c_str(), &tMade));
    EXPECT_EQ(-1, openFolderBeneath(sBase, "tmp/../tmp", false));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(-1, openFolderBeneath(sBase, "tmp/none", false));
    EXPECT_EQ(ENOENT, errno);
    fd = openFolderBeneath(sBase, "usb/new/deeper", true);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(0, std::system(("rm -rf '" + m_sRoot + "/home/root/usb/new'").c_str()));
  }
  // The base and its parents are made as mkdir -p would.
  const int fd = openFolderBeneath(m_sRoot + "/made/base", "x", true);
  EXPECT_GE(fd, 0);
  close(fd);
}

TEST_F(PathRuleTest, EmptyingAFolderRemovesItsLinksAsLinksAndNothingTheyLeadTo) {
  const std::string sTree = m_sRoot + "/home/root/usb/tree";
  mkdirs(sTree + "/a/b/c");
  put(sTree + "/a/b/c/file", "x");
  put(sTree + "/top", "x");
  ASSERT_EQ(0, symlink((m_sTop + "/outside").c_str(), (sTree + "/a/out").c_str()));
  ASSERT_EQ(0, symlink((m_sTop + "/outside/keep").c_str(), (sTree + "/keep").c_str()));
  const int fdStick = openFolderBeneath(m_sRoot + "/home/root/usb", "", false);
  ASSERT_GE(fdStick, 0);
  EXPECT_TRUE(removeEntryAt(fdStick, "tree"));
  EXPECT_TRUE(removeEntryAt(fdStick, "tree"));  // gone already
  EXPECT_TRUE(removeEntryAt(fdStick, "up"));    // a link to a folder: the link goes
  struct stat t;
  EXPECT_NE(0, lstat(sTree.c_str(), &t));
  EXPECT_NE(0, lstat((m_sRoot + "/home/root/usb/up").c_str(), &t));
  EXPECT_EQ(0, lstat((m_sRoot + "/home/root/tmp/rec/UserSong_1").c_str(), &t));
  std::ifstream oKeep(m_sTop + "/outside/keep");
  std::string s;
  oKeep >> s;
  EXPECT_EQ("host", s);
  // Deeper than the limit: left, and said so.
  std::string sDeep = m_sRoot + "/home/root/usb/deep";
  for (int i = 0; i <= kMaxFolderDepth + 1; ++i) sDeep += "/d";
  mkdirs(sDeep);
  EXPECT_FALSE(removeEntryAt(fdStick, "deep"));
  const int fdDeep = openFolderBeneath(m_sRoot + "/home/root/usb", "deep", false);
  ASSERT_GE(fdDeep, 0);
  EXPECT_EQ((std::vector<std::string>{"d"}), folderEntries(fdDeep));
  close(fdDeep);
  close(fdStick);
}

}  // namespace
