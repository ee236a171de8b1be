/*
 * Hands the newest screen text from the feeding thread to a writer thread through a single pending
 * slot guarded by a mutex. Texts that arrive during a slow write replace one another there, so the
 * file may skip states but ends on the latest. Shutdown detaches the listener first, then lets the
 * writer empty the slot before joining it.
 */
#include "hostboard/ScreenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hostboard {

ScreenFile::ScreenFile(Screen& roScreen, std::string sPath) : m_roScreen(roScreen), m_sPath(std::move(sPath)) {
  const size_t uSlash = m_sPath.rfind('/');
  if (uSlash != std::string::npos && uSlash > 0) mkdir(m_sPath.substr(0, uSlash).c_str(), 0755);
  m_sPending = roScreen.text();
  m_bHasPending = true;
  m_roScreen.onChange([this](const std::string& sText) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_sPending = sText;  // only the newest text is worth writing
    m_bHasPending = true;
    m_oWake.notify_one();
  });
  m_oThread = std::thread([this] { run(); });
}

ScreenFile::~ScreenFile() {
  // Once this returns no callback is running, so none can touch the mutex or the slot while they
  // are destroyed.
  m_roScreen.onChange(nullptr);
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_bStop = true;
  }
  m_oWake.notify_one();
  m_oThread.join();
}

void ScreenFile::run() {
  bool bReported = false;
  std::unique_lock<std::mutex> oLock(m_oMutex);
  for (;;) {
    m_oWake.wait(oLock, [this] { return m_bStop || m_bHasPending; });
    // Tests the slot, not the stop flag, so a text still pending at shutdown is written first.
    if (!m_bHasPending) return;  // stopping, everything written
    const std::string sText = std::move(m_sPending);
    m_bHasPending = false;
    // The listener takes this mutex, so holding it through the sync would stall the feeding
    // thread.
    oLock.unlock();
    if (!write(sText) && !bReported) {
      std::fprintf(stderr, "[hostboard] cannot write the screen to %s: %s\n", m_sPath.c_str(), std::strerror(errno));
      bReported = true;
    }
    oLock.lock();
  }
}

bool ScreenFile::write(const std::string& sText) {
  const std::string sTemporary = m_sPath + ".tmp";
  const int nFd = open(sTemporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (nFd < 0) return false;
  size_t uDone = 0;
  while (uDone < sText.size()) {
    const ssize_t n = ::write(nFd, sText.data() + uDone, sText.size() - uDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    uDone += size_t(n);
  }
  const bool bWritten = uDone == sText.size() && fsync(nFd) == 0;
  if (close(nFd) != 0 || !bWritten) {
    unlink(sTemporary.c_str());
    return false;
  }
  return rename(sTemporary.c_str(), m_sPath.c_str()) == 0;
}

}  // namespace hostboard
