/*
 * Keeps what the USB service knows about the stick for callers on several threads. Each call that
 * touches the list, the current song or the texts takes the mutex itself and hands out copies, so
 * no caller holds a reference into the object. The current song is a copy of its list entry:
 * replacing the list leaves it as it was.
 */
#include "services/UsbMediaObject.h"

using api::usbMedia::UsbMediaFile;

// With a period of 20, calls 1 to 19 store 1 to 19 and the 20th stores 0 and gives true. Load and
// store are separate steps, so the count is exact only with one polling thread.
bool CUsbMedia::CountPoll(int nPeriod) {
  const int nCount = m_nPollCounter.load(std::memory_order_relaxed) + 1;
  if (nCount % nPeriod != 0) {
    m_nPollCounter.store(nCount, std::memory_order_relaxed);
    return false;
  }
  m_nPollCounter.store(0, std::memory_order_relaxed);
  return true;
}

// The caller must hold m_oMutex; locking it again here would deadlock.
void CUsbMedia::ClearCurrentSongLocked() {
  m_nCurrentSongIndex = -1;
  m_tCurrentSong = UsbMediaFile();
}

void CUsbMedia::ReplaceFileList(std::vector<UsbMediaFile>& rvList) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  // The swap leaves the old list with the caller, where it is freed outside the lock.
  m_vFileList.swap(rvList);
}

void CUsbMedia::ClearListAndSong() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vFileList.clear();
  ClearCurrentSongLocked();
}

int CUsbMedia::FileListSize() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return int(m_vFileList.size());
}

std::vector<UsbMediaFile> CUsbMedia::FileList() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_vFileList;
}

bool CUsbMedia::FileAt(int nIndex, UsbMediaFile& rtFile) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  // On a bad index rtFile stays unchanged.
  if (nIndex < 0 || size_t(nIndex) >= m_vFileList.size()) return false;
  rtFile = m_vFileList[size_t(nIndex)];
  return true;
}

bool CUsbMedia::SetCurrentSong(int nIndex) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (nIndex < 0 || size_t(nIndex) >= m_vFileList.size()) return false;
  m_tCurrentSong = m_vFileList[size_t(nIndex)];
  m_nCurrentSongIndex = nIndex;
  return true;
}

int CUsbMedia::CurrentSongIndex() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_nCurrentSongIndex;
}

UsbMediaFile CUsbMedia::CurrentSong() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tCurrentSong;
}

std::string CUsbMedia::CurrentSongName() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tCurrentSong.name;
}

int CUsbMedia::CurrentSongType() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tCurrentSong.type;
}

void CUsbMedia::SetInfoText(EInfoText eText, const std::string& rks) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  Text(eText) = rks;
}

std::string CUsbMedia::InfoText(EInfoText eText, bool bRead, const std::string& rksLine) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  // Replacing and copying share one lock, so no other thread's text can slip in between.
  if (bRead) Text(eText) = rksLine;
  return Text(eText);
}

void CUsbMedia::Reset() {
  m_nState.store(api::usbMedia::UsbMediaNone);
  m_bPollSuspended.store(false);
  m_nPollCounter.store(0);
  m_nWriteReadTestCount.store(0);
  m_bOperationBusy.store(false);
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vFileList.clear();
  ClearCurrentSongLocked();
  m_sMountPointText.clear();
  m_sDeviceText.clear();
}
