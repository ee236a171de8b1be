#pragma once
// Keeps a text file holding the screen's text (hostboard/Screen.h), replaced whole on each
// change (written beside it, synced, renamed over it), so a reader never sees half a screen.
// The writing happens on a thread of its own: a slow disk never holds up the panel's line.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "hostboard/Screen.h"

namespace hostboard {

class ScreenFile {
 public:
  // Writes the screen now and after each change until destroyed; the folder is made.
  ScreenFile(Screen& roScreen, std::string sPath);
  ~ScreenFile();
  ScreenFile(const ScreenFile&) = delete;
  ScreenFile& operator=(const ScreenFile&) = delete;

 private:
  void run();
  bool write(const std::string& sText);

  Screen& m_roScreen;
  const std::string m_sPath;
  std::mutex m_oMutex;
  std::condition_variable m_oWake;
  std::string m_sPending;
  bool m_bHasPending = false;
  bool m_bStop = false;
  std::thread m_oThread;
};

}  // namespace hostboard
