/*
 * Takes diagnostic texts from the tick to a sink without making the tick wait on a lock. A text
 * written while st_bInTick is set is queued in a byte ring, or counted as dropped when it does not
 * fit; other texts go straight to the sink under a mutex. Drain holds the same mutex, empties the
 * ring and then reports the drops added since its last report.
 */
#include "Varix/Kernel/Utils/DiagnosticRing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Varix/Interfaces/TMI/DiagnosticSink.h"

namespace {
// Serialises the consumers: Drain and the direct writes made outside the tick.
std::mutex& SinkMutex() {
  static std::mutex s_oMutex;
  return s_oMutex;
}
}  // namespace

CDiagnosticRing& CDiagnosticRing::Instance() {
  // Never destroyed, so texts written by statics at process exit still have a way out.
  static CDiagnosticRing* s_poInstance = new CDiagnosticRing();
  return *s_poInstance;
}

void CDiagnosticRing::Write(const char* pszText) {
  if (!pszText) return;
  if (st_bInTick) {
    if (!Put(pszText, strnlen(pszText, kMaxText - 1))) m_dwDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::lock_guard<std::mutex> oLock(SinkMutex());
  WriteToSink(pszText);
}

// Producer side: the text and its terminating zero, or nothing when they do not fit.
bool CDiagnosticRing::Put(const char* pszText, std::size_t nLength) {
  const DWORD dwPut = m_dwPut.load(std::memory_order_relaxed);
  // The counters run on without being masked, so their difference is the fill level: put 10 and
  // get 4 mean 6 bytes in use. Masking with kSize - 1 needs a power of two.
  const DWORD dwFree = kSize - (dwPut - m_dwGet.load(std::memory_order_acquire));
  if (nLength + 1 > dwFree) return false;
  const DWORD dwIndex = dwPut & (kSize - 1);
  // A text may wrap: with 6 bytes left before the end, 10 characters are split into 6 there and 4
  // at the start.
  const std::size_t nFirst = std::min<std::size_t>(nLength, kSize - dwIndex);
  std::memcpy(m_acData + dwIndex, pszText, nFirst);
  std::memcpy(m_acData, pszText + nFirst, nLength - nFirst);
  m_acData[(dwPut + nLength) & (kSize - 1)] = 0;
  // Publishes the text only once its bytes are in place; pairs with the acquire load in Drain.
  m_dwPut.store(dwPut + DWORD(nLength) + 1, std::memory_order_release);
  return true;
}

void CDiagnosticRing::Drain() {
  std::lock_guard<std::mutex> oLock(SinkMutex());
  char szText[kMaxText];
  DWORD dwGet = m_dwGet.load(std::memory_order_relaxed);
  const DWORD dwPut = m_dwPut.load(std::memory_order_acquire);
  while (dwGet != dwPut) {
    std::size_t n = 0;
    // Characters beyond the buffer are consumed but not kept, so the next text still starts at its
    // own first byte.
    for (char c; (c = m_acData[dwGet++ & (kSize - 1)]) != 0;)
      if (n < kMaxText - 1) szText[n++] = c;
    szText[n] = 0;
    WriteToSink(szText);
  }
  // Frees the space only after the texts have been copied out, since Put may overwrite it from
  // here on.
  m_dwGet.store(dwGet, std::memory_order_release);
  const DWORD dwDropped = GetDroppedCount();
  if (dwDropped != m_dwDroppedReported) {
    std::snprintf(szText, sizeof szText, "CDiagnosticRing::Drain - %u diagnostic text(s) dropped\n",
                  unsigned(dwDropped - m_dwDroppedReported));
    m_dwDroppedReported = dwDropped;
    WriteToSink(szText);
  }
}

IDiagnosticSink* CDiagnosticRing::SetSink(IDiagnosticSink* poSink) {
  std::lock_guard<std::mutex> oLock(SinkMutex());
  IDiagnosticSink* poOld = m_poSink;
  m_poSink = poSink;
  return poOld;
}

void CDiagnosticRing::WriteToSink(const char* pszText) {
  if (m_poSink) {
    m_poSink->Write(pszText);
    return;
  }
  std::fputs(pszText, stdout);
}
