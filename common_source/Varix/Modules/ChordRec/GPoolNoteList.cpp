/*
 * Linear searches keep the list in order: with 60 and 64 held, a second 60 lands at index 1.
 */
#include "Varix/Modules/ChordRec/GPoolNoteList.h"

bool GPoolNoteList::Insert(const CTimedNoteObj& rkoNote) {
  int i = 0;
  while (i < GetCount() && At(i).m_byKey <= rkoNote.m_byKey) ++i;
  return InsertAt(i, rkoNote);
}

bool GPoolNoteList::RemoveKey(BYTE byKey) {
  for (int i = 0; i < GetCount(); ++i) {
    if (At(i).m_byKey == byKey) {
      RemoveAt(i);
      return true;
    }
  }
  return false;
}
