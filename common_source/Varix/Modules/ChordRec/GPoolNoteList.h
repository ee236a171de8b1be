#pragma once
// The held keys in ascending key order; a key pressed twice is listed twice.
#include "Varix/Modules/ChordRec/GPoolSortedList.h"
#include "Varix/Modules/ChordRec/TimedNoteObj.h"

class GPoolNoteList : public GPoolSortedList<CTimedNoteObj> {
 public:
  // Goes after every entry with a lower or equal key.
  bool Insert(const CTimedNoteObj& rkoNote) override;
  // Removes the first entry of that key; false when there is none.
  bool RemoveKey(BYTE byKey);
  BYTE GetLowestKey() const { return At(0).m_byKey; }
  BYTE GetHighestKey() const { return At(GetCount() - 1).m_byKey; }
};
