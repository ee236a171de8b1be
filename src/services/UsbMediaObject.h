#pragma once
// The USB media service's object: the stick's state, the watch's counter and suspension, the
// one media operation, and under one mutex the file list, the current song and the texts last
// read of the mount point and the device. One for the process (Media() in UsbMedia.cpp), made
// on first use and never destroyed, since the UI thread, the script and the system update may
// still call in while the process ends; the free functions of UsbMedia.h are the way in.
//
// Threads: the watch polls on the UI thread; the pages, the script and the system update call
// the rest. The state, the poll flags, the operation and the test counter are atomics; the
// list, the current song and the texts are under m_oMutex, held only for a copy.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "services/UsbMedia.h"

class CUsbMedia {
 public:
  enum EInfoText { InfoText_MountPoint, InfoText_Device };

  CUsbMedia() = default;
  CUsbMedia(const CUsbMedia&) = delete;
  CUsbMedia& operator=(const CUsbMedia&) = delete;

  int State() const { return m_nState.load(std::memory_order_acquire); }
  void SetState(int nState) { m_nState.store(nState, std::memory_order_release); }
  bool IsPollSuspended() const { return m_bPollSuspended.load(std::memory_order_acquire); }
  void SuspendPoll(bool bSuspended) { m_bPollSuspended.store(bSuspended, std::memory_order_release); }
  // True on every nPeriod-th call (the watch looks at the stick then).
  bool CountPoll(int nPeriod);
  // False while another media operation holds it.
  bool TryBeginOperation() { return !m_bOperationBusy.exchange(true, std::memory_order_acq_rel); }
  void EndOperation() { m_bOperationBusy.store(false, std::memory_order_release); }
  // The write-read test's pattern start: 0, 1, 2, ... from one test to the next.
  int NextWriteReadTestCount() { return m_nWriteReadTestCount.fetch_add(1, std::memory_order_relaxed); }

  void ReplaceFileList(std::vector<api::usbMedia::UsbMediaFile>& rvList);
  // The list emptied and no current song (a stick came or went).
  void ClearListAndSong();
  int FileListSize();
  std::vector<api::usbMedia::UsbMediaFile> FileList();
  bool FileAt(int nIndex, api::usbMedia::UsbMediaFile& rtFile);
  bool SetCurrentSong(int nIndex);
  int CurrentSongIndex();
  api::usbMedia::UsbMediaFile CurrentSong();
  std::string CurrentSongName();
  int CurrentSongType();

  void SetInfoText(EInfoText eText, const std::string& rks);
  // A copy of the text last read; bRead: rksLine was read just now and replaces it first.
  std::string InfoText(EInfoText eText, bool bRead, const std::string& rksLine);

  // Every value back to its start (tests).
  void Reset();

 private:
  std::string& Text(EInfoText eText) { return eText == InfoText_MountPoint ? m_sMountPointText : m_sDeviceText; }
  void ClearCurrentSongLocked();

  std::atomic<int> m_nState{api::usbMedia::UsbMediaNone};
  std::atomic<bool> m_bPollSuspended{false};
  std::atomic<int> m_nPollCounter{0};
  std::atomic<int> m_nWriteReadTestCount{0};
  std::atomic<bool> m_bOperationBusy{false};

  // Guards everything below.
  std::mutex m_oMutex;
  std::vector<api::usbMedia::UsbMediaFile> m_vFileList;
  api::usbMedia::UsbMediaFile m_tCurrentSong;
  int m_nCurrentSongIndex = -1;
  std::string m_sMountPointText;
  std::string m_sDeviceText;
};
