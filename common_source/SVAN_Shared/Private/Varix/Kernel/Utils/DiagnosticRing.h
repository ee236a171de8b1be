#pragma once
// The path of every engine diagnostic text. Inside the kernel's tick a text goes into a
// bounded ring, without locking, allocating or printing; a text that does not fit is dropped
// and counted. Drain hands the queued texts to the sink outside the tick. A text written
// anywhere else goes to the sink at once.
#include <atomic>
#include <cstddef>

#include "Varix/Kernel/Utils/VarixTypes.h"

class IDiagnosticSink;

class CDiagnosticRing {
 public:
  static constexpr DWORD kSize = DWORD(1) << 14;
  // The longest text kept; longer ones are cut.
  static constexpr std::size_t kMaxText = 512;

  static CDiagnosticRing& Instance();

  void Write(const char* pszText);
  // Single consumer at a time (serialised inside); never called from inside the tick.
  void Drain();
  // Null restores standard output. Returns the sink that was installed.
  IDiagnosticSink* SetSink(IDiagnosticSink* poSink);
  DWORD GetDroppedCount() const { return m_dwDropped.load(std::memory_order_relaxed); }

  // Marks the calling thread as running the kernel's tick for the lifetime of the scope.
  // Inline: the host port opens one on every tick.
  class CTickScope {
   public:
    CTickScope() : m_bOuter(!st_bInTick) { st_bInTick = true; }
    ~CTickScope() {
      if (m_bOuter) st_bInTick = false;
    }
    CTickScope(const CTickScope&) = delete;
    CTickScope& operator=(const CTickScope&) = delete;

   private:
    bool m_bOuter;
  };

 private:
  static inline thread_local bool st_bInTick = false;

  CDiagnosticRing() = default;
  bool Put(const char* pszText, std::size_t nLength);
  void WriteToSink(const char* pszText);

  char m_acData[kSize] = {};
  std::atomic<DWORD> m_dwPut{0};
  std::atomic<DWORD> m_dwGet{0};
  std::atomic<DWORD> m_dwDropped{0};
  DWORD m_dwDroppedReported = 0;
  IDiagnosticSink* m_poSink = nullptr;
};
