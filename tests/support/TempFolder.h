#pragma once
// A folder of the test's own under /tmp, removed with everything in it when it goes, by the
// process that made it (a forked child leaves it to its maker). After a failed case it is
// kept, and its path printed, for a look at what the case left.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace test {

class TempFolder {
 public:
  // "/tmp/<prefix>XXXXXX"; path() is "" when it cannot be made.
  explicit TempFolder(const char* pszPrefix) : m_nMaker(getpid()) {
    std::string s = std::string("/tmp/") + pszPrefix + "XXXXXX";
    if (mkdtemp(&s[0])) m_sPath = s;
  }
  ~TempFolder() { remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_sPath; }
  std::string operator/(const std::string& rksName) const { return m_sPath + "/" + rksName; }

  // Removes it now (once); a failure so far keeps it.
  void remove() {
    if (m_sPath.empty() || getpid() != m_nMaker) return;
    const testing::UnitTest& rkUnit = *testing::UnitTest::GetInstance();
    if (rkUnit.current_test_info() ? testing::Test::HasFailure() : rkUnit.Failed()) {
      std::fprintf(stderr, "kept %s\n", m_sPath.c_str());
    } else {
      std::error_code tError;
      std::filesystem::remove_all(m_sPath, tError);
      if (tError) std::fprintf(stderr, "cannot remove %s: %s\n", m_sPath.c_str(), tError.message().c_str());
    }
    m_sPath.clear();
  }

 private:
  std::string m_sPath;
  pid_t m_nMaker;
};

}  // namespace test
