// A field that other threads read or write without a lock: a relaxed atomic of the field's
// own width, which the board compiles to a plain load or store. Reads and writes look like
// those of the plain field.
#pragma once

#include <atomic>

namespace tonegen {

template <class T>
class TRelaxed {
 public:
  static_assert(std::atomic<T>::is_always_lock_free, "shared fields must be lock-free");

  constexpr TRelaxed() noexcept : m_value(T()) {}
  constexpr TRelaxed(T v) noexcept : m_value(v) {}  // NOLINT: reads like the plain field
  TRelaxed(const TRelaxed&) = delete;

  operator T() const noexcept { return m_value.load(std::memory_order_relaxed); }
  TRelaxed& operator=(T v) noexcept {
    m_value.store(v, std::memory_order_relaxed);
    return *this;
  }
  TRelaxed& operator=(const TRelaxed& other) noexcept { return *this = static_cast<T>(other); }

 private:
  std::atomic<T> m_value;
};

}  // namespace tonegen
