#pragma once
// Real faults of a file write, for the tests of the atomic writers: each holds for as long as
// its object lives, for the whole process (no other thread should write or open files then).
//   CFileSizeLimit    a file may grow to no more than the bytes given (RLIMIT_FSIZE, with
//                     SIGXFSZ ignored): a write past them fails with EFBIG, as on a full
//                     medium. Mind what the test itself writes meanwhile (a captured stdout).
//   CDescriptorLimit  no more than the given number of descriptors past those open now
//                     (RLIMIT_NOFILE): the open after them fails with EMFILE.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace test {

class CResourceLimit {
 public:
  CResourceLimit(int nResource, rlim_t uLimit) : m_nResource(nResource) {
    getrlimit(m_nResource, &m_tBefore);
    rlimit t = m_tBefore;
    t.rlim_cur = uLimit;
    setrlimit(m_nResource, &t);
  }
  ~CResourceLimit() { setrlimit(m_nResource, &m_tBefore); }
  CResourceLimit(const CResourceLimit&) = delete;
  CResourceLimit& operator=(const CResourceLimit&) = delete;

 private:
  int m_nResource;
  rlimit m_tBefore{};
};

class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t uBytes) : m_pfnBefore(signal(SIGXFSZ, SIG_IGN)), m_oLimit(RLIMIT_FSIZE, uBytes) {}
  ~CFileSizeLimit() { signal(SIGXFSZ, m_pfnBefore); }

 private:
  sighandler_t m_pfnBefore;
  CResourceLimit m_oLimit;
};

class CDescriptorLimit {
 public:
  explicit CDescriptorLimit(int nMore) : m_oLimit(RLIMIT_NOFILE, rlim_t(LowestFree() + nMore)) {}

 private:
  static int LowestFree() {
    const int fd = fcntl(0, F_DUPFD, 0);
    if (fd >= 0) close(fd);
    return fd;
  }
  CResourceLimit m_oLimit;
};

}  // namespace test
