/*
 * Holds the two constant parameter records and the count-in notes packed into words.
 * CCountInNotes::Set repacks the notes from a record, and Copy and Get read the packed table,
 * which is plain static data without a lock.
 */
#include "Varix/Modules/Arranger/ArrangerModuleParams.h"

namespace {
// 0xFF can end a list because MIDI controller numbers stop at 127.
const BYTE kabyReadCtrls[] = {1, 2, 16, 64, 80, 81, 0xFF};
const BYTE kabyPlayCtrls[] = {1, 2, 16, 64, 71, 74, 80, 81, 0xFF};
const BYTE kabyChordCtrls[] = {64, 0xFF};

const SArrangerModuleParams kDefault = {"CommonWheel",  {42, 42, 35, 49},  {90, 90, 127, 127},
                                        {100, 120, 0, 0}, kabyReadCtrls,     kabyReadCtrls,
                                        kabyReadCtrls,  kabyChordCtrls,    kabyReadCtrls};

// Key in the low byte, velocity in the high byte: key 42 at velocity 90 gives 90 * 256 + 42 =
// 23082.
WORD MakeNote(BYTE byKey, BYTE byVelocity) { return WORD(byVelocity * 256 + byKey); }

WORD s_awCountInNotes[SArrangerModuleParams::knCountInNotes] = {
    MakeNote(42, 90), MakeNote(42, 90), MakeNote(35, 127), MakeNote(49, 127)};
}  // namespace

const SArrangerModuleParams SArrangerModuleParams::sm_kBuiltIn = {
    "CommonWheel", {42, 42, 36, 42}, {90, 90, 127, 127}, {100, 120, 0, 0}, kabyReadCtrls, kabyPlayCtrls,
    kabyPlayCtrls, kabyChordCtrls,   kabyReadCtrls};
const SArrangerModuleParams& SArrangerModuleParams::Default() { return kDefault; }

void CCountInNotes::Set(const SArrangerModuleParams& rkoParams) {
  for (int i = 0; i < SArrangerModuleParams::knCountInNotes; ++i)
    s_awCountInNotes[i] = MakeNote(rkoParams.m_abyCountInKeys[i], rkoParams.m_abyCountInVelocities[i]);
}

void CCountInNotes::Copy(WORD* pwNotes, int nCount) {
  if (nCount > SArrangerModuleParams::knCountInNotes) nCount = SArrangerModuleParams::knCountInNotes;
  for (int i = 0; i < nCount; ++i) pwNotes[i] = s_awCountInNotes[i];
}

// Unlike Copy, this does not limit its argument: nIndex must be 0 to 3.
WORD CCountInNotes::Get(int nIndex) { return s_awCountInNotes[nIndex]; }
