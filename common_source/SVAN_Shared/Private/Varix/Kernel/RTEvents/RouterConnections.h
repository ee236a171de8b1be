/*
 * Keeps the entries in one block marked by three pointers: start, end of the used part and end of
 * the allocation. Entries can only be added, so a reused object keeps its earlier ones in front,
 * and growth moves the block, which invalidates iterators and references taken before.
 */
#pragma once
// The wiring report of GetReceivers and GetSenders: a caller-owned growable array of
// connections. A full array grows to the smallest 10 x 2^k entries that suffice.
#include <cstring>

#include "Varix/Kernel/Utils/VarixTypes.h"

class CRTRouter;
typedef CRTRouter* HRouterHandle;
constexpr HRouterHandle ROUTER_INVALID_HANDLE = nullptr;

struct SRouterConnection {
  HRouterHandle m_hSender;
  HRouterHandle m_hReceiver;
  BOOL m_bOutputEnabled;
};

class CRouterConnections {
 public:
  CRouterConnections() = default;
  ~CRouterConnections() { delete[] m_poBegin; }
  CRouterConnections(const CRouterConnections&) = delete;
  CRouterConnections& operator=(const CRouterConnections&) = delete;

  void PushBack(const SRouterConnection& rkoEntry) {
    if (m_poEnd == m_poCapEnd) Reserve(Size() + 1);
    *m_poEnd++ = rkoEntry;
  }
  unsigned Size() const { return static_cast<unsigned>(m_poEnd - m_poBegin); }
  unsigned Capacity() const { return static_cast<unsigned>(m_poCapEnd - m_poBegin); }
  const SRouterConnection& operator[](unsigned u) const { return m_poBegin[u]; }
  const SRouterConnection* begin() const { return m_poBegin; }
  const SRouterConnection* end() const { return m_poEnd; }

 private:
  void Reserve(unsigned uWanted) {
    // The search restarts at 10 on each call: the 11th entry asks for 11 and gets 20, the 21st
    // gets 40.
    unsigned uCapacity = 10;
    while (uCapacity < uWanted) uCapacity *= 2;
    SRouterConnection* poNew = new SRouterConnection[uCapacity];
    // Must be read before the pointers move, because Size() is computed from them.
    const unsigned uSize = Size();
    // On the first growth m_poBegin is null, which memcpy must not be given even for zero bytes.
    if (uSize) std::memcpy(poNew, m_poBegin, sizeof(SRouterConnection) * uSize);
    delete[] m_poBegin;
    m_poBegin = poNew;
    m_poEnd = poNew + uSize;
    m_poCapEnd = poNew + uCapacity;
  }

  SRouterConnection* m_poBegin = nullptr;
  SRouterConnection* m_poEnd = nullptr;
  SRouterConnection* m_poCapEnd = nullptr;
};
