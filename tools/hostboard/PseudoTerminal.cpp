/*
 * Opens a pseudo-terminal pair, publishes the slave under a fixed path as a symlink and writes to
 * the master. The constructor reports failure through the error text and leaves the descriptors at
 * -1, which the other methods take as closed. The object owns both descriptors and the link until
 * it is destroyed.
 */
#include "hostboard/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostboard {
namespace {
void MakeFolders(const std::string& sPath) {
  // Creates the parents of the path but not its last part. A folder that exists already makes
  // mkdir fail, which is ignored.
  for (size_t i = 1; i < sPath.size(); ++i) {
    if (sPath[i] != '/') continue;
    mkdir(sPath.substr(0, i).c_str(), 0755);
  }
}
}  // namespace

PseudoTerminal::PseudoTerminal(const std::string& sLinkPath) : m_sLink(sLinkPath) {
  int nMaster = -1;
  int nSlave = -1;
  termios tRaw;
  std::memset(&tRaw, 0, sizeof tRaw);
  cfmakeraw(&tRaw);
  if (openpty(&nMaster, &nSlave, nullptr, &tRaw, nullptr) != 0) {
    m_sError = std::string("openpty: ") + std::strerror(errno);
    return;
  }
  tcsetattr(nSlave, TCSANOW, &tRaw);
  // Close-on-exec keeps programs started from this process from holding the line open.
  fcntl(nMaster, F_SETFD, FD_CLOEXEC);
  fcntl(nSlave, F_SETFD, FD_CLOEXEC);
  fcntl(nMaster, F_SETFL, fcntl(nMaster, F_GETFL) | O_NONBLOCK);
  char szName[128];
  if (ttyname_r(nSlave, szName, sizeof szName) != 0) {
    m_sError = "ttyname_r failed";
    close(nMaster);
    close(nSlave);
    return;
  }
  MakeFolders(sLinkPath);
  // A link left by an earlier run would make symlink fail.
  unlink(sLinkPath.c_str());
  if (symlink(szName, sLinkPath.c_str()) != 0) {
    m_sError = "cannot link " + sLinkPath + ": " + std::strerror(errno);
    close(nMaster);
    close(nSlave);
    return;
  }
  // Set last, so ok() is true just when each step succeeded.
  m_nMaster = nMaster;
  m_nSlave = nSlave;
}

PseudoTerminal::~PseudoTerminal() {
  if (m_nMaster < 0) return;
  unlink(m_sLink.c_str());
  close(m_nMaster);
  close(m_nSlave);
}

void PseudoTerminal::write(const uint8_t* pbyBytes, size_t uCount) {
  while (uCount > 0 && m_nMaster >= 0) {
    const ssize_t n = ::write(m_nMaster, pbyBytes, uCount);
    if (n > 0) {
      pbyBytes += n;
      uCount -= size_t(n);
      continue;
    }
    // A full line is waited for in steps of at most 10 ms; another error drops the remaining
    // bytes.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd tPoll{m_nMaster, POLLOUT, 0};
    poll(&tPoll, 1, 10);
  }
}

}  // namespace hostboard
