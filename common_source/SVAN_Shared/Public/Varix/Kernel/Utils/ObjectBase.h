#pragma once
// Root of the kernel's polymorphic objects.
class CObjectBase {
 public:
  CObjectBase() = default;
  virtual ~CObjectBase() = default;
  CObjectBase(const CObjectBase&) = delete;
  CObjectBase& operator=(const CObjectBase&) = delete;
};
