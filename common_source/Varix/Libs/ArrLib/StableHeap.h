#pragma once
// A binary heap in a growable array whose equal elements come out first in, first out:
// every node carries its insertion number, which breaks ties. The children of node i sit at
// 2i + 1 and 2i + 2. The array grows to max(8, the next power of two) and never shrinks, so
// a queue that has reached its working size allocates no more.
#include <cstring>
#include <new>
#include <type_traits>

#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

template <class T>
struct TStableHeapNode {
  unsigned m_uInsertion;
  T m_oValue;

  // T orders by operator<; equal values by insertion.
  bool Before(const TStableHeapNode& rkoOther) const {
    if (m_oValue < rkoOther.m_oValue) return true;
    if (rkoOther.m_oValue < m_oValue) return false;
    return m_uInsertion < rkoOther.m_uInsertion;
  }
};

template <class TNode>
class THeap {
  static_assert(std::is_trivially_copyable<TNode>::value, "THeap moves its nodes as bytes");

 public:
  static constexpr int32_t knFirstCapacity = 8;

  THeap() = default;
  ~THeap() { ::operator delete(m_pNodes); }
  THeap(const THeap&) = delete;
  THeap& operator=(const THeap&) = delete;

  int32_t Size() const { return m_nSize; }
  int32_t GetCapacity() const { return m_nCapacity; }
  const TNode& GetHead() const {
    VARIX_ASSERT(Size());
    return m_pNodes[0];
  }
  // Node i in array order (not sorted), for walks over every node.
  const TNode& At(int32_t nIndex) const { return m_pNodes[nIndex]; }

  void Push(const TNode& rkoNode) {
    if (m_nSize == m_nCapacity) Grow();
    int32_t i = m_nSize++;
    while (i > 0) {
      const int32_t nParent = (i - 1) / 2;
      if (!rkoNode.Before(m_pNodes[nParent])) break;
      m_pNodes[i] = m_pNodes[nParent];
      i = nParent;
    }
    m_pNodes[i] = rkoNode;
  }

  void PopHead() {
    VARIX_ASSERT(Size());
    const TNode oLast = m_pNodes[--m_nSize];
    int32_t i = 0;
    for (;;) {
      int32_t nChild = 2 * i + 1;
      if (nChild >= m_nSize) break;
      if (nChild + 1 < m_nSize && m_pNodes[nChild + 1].Before(m_pNodes[nChild])) ++nChild;
      if (!m_pNodes[nChild].Before(oLast)) break;
      m_pNodes[i] = m_pNodes[nChild];
      i = nChild;
    }
    if (m_nSize > 0) m_pNodes[i] = oLast;
  }

  // Forgets every node; the storage stays.
  void Clear() { m_nSize = 0; }

 private:
  void Grow() {
    int32_t nCapacity = knFirstCapacity;
    while (nCapacity < m_nSize + 1) nCapacity *= 2;
    TNode* pNew = static_cast<TNode*>(::operator new(sizeof(TNode) * static_cast<size_t>(nCapacity)));
    if (m_nSize) std::memcpy(static_cast<void*>(pNew), m_pNodes, sizeof(TNode) * static_cast<size_t>(m_nSize));
    ::operator delete(m_pNodes);
    m_pNodes = pNew;
    m_nCapacity = nCapacity;
  }

  TNode* m_pNodes = nullptr;
  int32_t m_nSize = 0;
  int32_t m_nCapacity = 0;
};
