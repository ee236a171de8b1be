#pragma once
// Run-time type query without the language's RTTI: a class answers for the type keys it
// implements (the address of a constant object of the class) with its own address.

class CRTTIBase {
 public:
  virtual void* QueryType(const void* pvTypeKey);

 protected:
  ~CRTTIBase() = default;
};
