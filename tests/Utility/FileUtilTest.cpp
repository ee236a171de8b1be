/*
 * Runs the file helpers on real folders under /tmp: whole-file writes that succeed or fail, reads
 * with and without a size limit, existence checks and the clearing of leftover temporary files.
 * Each test fills a TempFolder of its own, calls the helper, then compares the file's text and the
 * folder's names with what must remain. Where a write has to fail, stdout is captured, because the
 * printed message tells which step gave up.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Utility/FileUtil.h"
#include "support/FileFaults.h"

namespace {

// Owns a fresh folder and deletes it with all its contents at the end of the scope, so each round
// of a loop starts with an empty one.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique ending into this array, so it must be writable and not a pointer
    // to a literal.
    char sz[] = "/tmp/m52600-fileXXXXXX";
    m_sPath = mkdtemp(sz) ? sz : "";
  }
  ~TempFolder() { std::system(("rm -rf '" + m_sPath + "'").c_str()); }
  std::string path(const char* pszName) const { return m_sPath + "/" + pszName; }
  // The names come in readdir's order, which is not sorted; sort them before comparing more than
  // one.
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    if (DIR* p = opendir(m_sPath.c_str())) {
      while (const dirent* pk = readdir(p))
        if (std::strcmp(pk->d_name, ".") != 0 && std::strcmp(pk->d_name, "..") != 0) v.push_back(pk->d_name);
      closedir(p);
    }
    return v;
  }

 private:
  std::string m_sPath;
};

// The stream is a temporary: it is flushed and closed at the end of the statement, so the next
// step sees the whole file.
void Put(const std::string& sPath, const std::string& sText) { std::ofstream(sPath, std::ios::binary) << sText; }

}  // namespace

// The medium failing the create or a write: the old file stays whole, no temporary file stays,
// and the failure is reported.
TEST(FileUtilTest, AWriteThatFailsLeavesTheOldFile) {
  const std::string sOld(5000, 'o');
  const std::string sNew(64 * 1024, 'n');
  const struct {
    const char* m_pszSaid;
    bool (*m_pfnWrite)(const std::string& rksTarget, const std::string& rksText);
  } kaCases[] = {
      {"[File] create failed", [](const std::string& rksTarget, const std::string& rksText) {
         // The limit ends when the lambda returns, so the checks that follow can open files and
         // the folder again.
         const test::CDescriptorLimit oNoMore(1);  // the folder's descriptor, and no other
         return writeStringToFile(rksTarget, rksText);
       }},
      {"[File] write failed", [](const std::string& rksTarget, const std::string& rksText) {
         // The limit is far below the 65536 bytes of sNew, so the write cannot finish.
         const test::CFileSizeLimit oFull(4096);
         return writeStringToFile(rksTarget, rksText);
       }},
  };
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszSaid);
    TempFolder oFolder;
    const std::string sTarget = oFolder.path("settings.json");
    Put(sTarget, sOld);
    testing::internal::CaptureStdout();
    const bool bWritten = rk.m_pfnWrite(sTarget, sNew);
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bWritten);
    EXPECT_NE(std::string::npos, sOut.find(rk.m_pszSaid)) << sOut;
    EXPECT_EQ(sOld, readFileToString(sTarget));
    EXPECT_EQ(std::vector<std::string>{"settings.json"}, oFolder.names()) << "no temporary file stays";
  }
  // The same write without a limit succeeds, which ties the failures above to the limits. Empty
  // text is valid too and leaves an empty file.
  TempFolder oFolder;
  const std::string sTarget = oFolder.path("settings.json");
  Put(sTarget, sOld);
  EXPECT_TRUE(writeStringToFile(sTarget, sNew));
  EXPECT_EQ(sNew, readFileToString(sTarget));
  EXPECT_TRUE(writeStringToFile(sTarget, ""));
  EXPECT_EQ("", readFileToString(sTarget));
  EXPECT_EQ(std::vector<std::string>{"settings.json"}, oFolder.names());
}

TEST(FileUtilTest, RealFailuresKeepTheOldFile) {
  TempFolder oFolder;
  testing::internal::CaptureStdout();
  // No such folder: nothing is created.
  EXPECT_FALSE(writeStringToFile(oFolder.path("missing/a.json"), "x"));
  // The target is a folder that holds a file: the rename fails, the folder stays.
  mkdir(oFolder.path("dir").c_str(), 0755);
  Put(oFolder.path("dir/keep"), "k");
  EXPECT_FALSE(writeStringToFile(oFolder.path("dir"), "x"));
  const std::string sOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, sOut.find("[File] create failed")) << sOut;
  EXPECT_NE(std::string::npos, sOut.find("[File] rename failed")) << sOut;
  EXPECT_EQ("k", readFileToString(oFolder.path("dir/keep")));
  // The failed rename left no temporary file beside the folder.
  EXPECT_EQ(std::vector<std::string>{"dir"}, oFolder.names());
}

TEST(FileUtilTest, ExistsAndReadWhole) {
  TempFolder oFolder;
  Put(oFolder.path("empty"), "");
  // The explicit length is needed: without it the string would end at the zero byte, after "a".
  Put(oFolder.path("bytes"), std::string("a\0b\xff", 4));
  EXPECT_TRUE(fileExists(oFolder.path("empty")));
  EXPECT_TRUE(fileExists(oFolder.path("").c_str()));  // a folder
  EXPECT_FALSE(fileExists(oFolder.path("none")));
  EXPECT_FALSE(fileExists(static_cast<const char*>(nullptr)));
  EXPECT_EQ("", readFileToString(oFolder.path("empty")));
  EXPECT_EQ("", readFileToString(oFolder.path("none")));
  EXPECT_EQ("", readFileToString(oFolder.path("")));
  EXPECT_EQ(std::string("a\0b\xff", 4), readFileToString(oFolder.path("bytes")));

  // The limit is inclusive: the file has 4 bytes, so 4 reads it whole, while 3 gives TooLarge and
  // an emptied string, not the first 3 bytes.
  std::string s = "stale";
  EXPECT_EQ(ReadFile_Ok, readFileToString(oFolder.path("bytes"), s, 4));
  EXPECT_EQ(4u, s.size());
  EXPECT_EQ(ReadFile_TooLarge, readFileToString(oFolder.path("bytes"), s, 3));
  EXPECT_EQ("", s);
  EXPECT_EQ(ReadFile_CannotOpen, readFileToString(oFolder.path("none"), s, 3));
  EXPECT_EQ(ReadFile_CannotOpen, readFileToString(oFolder.path(""), s, 100));
}

// A link at the file's name is replaced by the file; what it pointed to stays as it was. The
// temporary names are hidden and taken for leftovers only when they are another process's.
TEST(FileUtilTest, AWriteReplacesALinkAtItsNameAndTemporaryNamesAreKnown) {
  TempFolder oFolder;
  Put(oFolder.path("target"), "theirs");
  ASSERT_EQ(0, symlink(oFolder.path("target").c_str(), oFolder.path("song.mid").c_str()));
  EXPECT_TRUE(writeStringToFile(oFolder.path("song.mid"), "ours"));
  EXPECT_EQ("theirs", readFileToString(oFolder.path("target")));
  EXPECT_EQ("ours", readFileToString(oFolder.path("song.mid")));
  struct stat t;
  // lstat looks at the name itself; stat would follow a link that was still there and report a
  // regular file as well.
  ASSERT_EQ(0, lstat(oFolder.path("song.mid").c_str(), &t));
  EXPECT_TRUE(S_ISREG(t.st_mode));

  const std::string sOwn = unfinishedWriteName();
  EXPECT_EQ('.', sOwn[0]);
  EXPECT_NE(sOwn, unfinishedWriteName());
  for (const char* psz : {".m52600-part-0123456789abcdef-7", "settingData2.json.tmp512-3"}) EXPECT_TRUE(isUnfinishedWriteName(psz)) << psz;
  // Near misses: "x.tmp12-" lacks the second number, ".tmp1-2" has nothing before the suffix, and
  // "notes.tmp1-2.txt" goes on after it.
  for (const char* psz : {"UserSong_3", "a.tmp", "x.tmp12-", ".tmp1-2", "notes.tmp1-2.txt"}) EXPECT_FALSE(isUnfinishedWriteName(psz)) << psz;
  Put(oFolder.path(".m52600-part-0123456789abcdef-7"), "left");
  Put(oFolder.path("settingData2.json.tmp512-3"), "left");
  // This process's own name must survive the sweep, so 2 of the 3 temporary files are removed.
  Put(oFolder.path(sOwn.c_str()), "being written");
  const int fd = open(oFolder.path("").c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(2, removeUnfinishedWrites(fd));
  close(fd);
  std::vector<std::string> vNames = oFolder.names();
  std::sort(vNames.begin(), vNames.end());
  std::vector<std::string> vExpected = {sOwn, "song.mid", "target"};
  std::sort(vExpected.begin(), vExpected.end());
  EXPECT_EQ(vExpected, vNames);
}
