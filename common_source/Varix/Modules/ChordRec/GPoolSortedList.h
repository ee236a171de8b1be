#pragma once
// A pool list whose derived class decides where each new object goes.
#include "Varix/Modules/ChordRec/GPoolList.h"

template <class T, int knCapacity = 128>
class GPoolSortedList : public GPoolList<T, knCapacity> {
 public:
  // False when the list is full (the object is not taken).
  virtual bool Insert(const T& rkoObj) = 0;
};
