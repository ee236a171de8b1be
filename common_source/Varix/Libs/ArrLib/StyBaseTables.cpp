// The tables every style shares: the controller snapshot of the style tracks and the five
// controller lists the arranger installs.
#include <cstring>

#include "Varix/Libs/ArrLib/StyBase.h"

namespace {

// A list without controllers still holds its 0xFF byte, so the installed pointers never have to be
// null.
const BYTE kabyEmptyList[] = {0xFF};

// Fills the snapshot during static initialisation. Until then the array is all zeros, which would
// read as recorded values.
struct SSnapshotInit {
  SSnapshotInit() { CStyBase::ResetSnapshot(); }
};

}  // namespace

const BYTE* CStyBase::sm_apkbyCtrlLists[numof_lists] = {kabyEmptyList, kabyEmptyList, kabyEmptyList, kabyEmptyList,
                                                        kabyEmptyList};
BYTE CStyBase::sm_aabySnapshot[knTracks][knCtrls];

namespace {
const SSnapshotInit s_oSnapshotInit;
}  // namespace

void CStyBase::ResetSnapshot() {
  BYTE abyTemplate[knCtrls];
  std::memset(abyTemplate, kbyNotRecorded, sizeof(abyTemplate));
  // Controllers not named here keep kbyNotRecorded, which sets them apart from a real value of 0.
  for (BYTE by : {1, 2, 5, 64, 65, 66, 67, 80, 81, 92, 93, 94}) abyTemplate[by] = 0;
  for (BYTE by : {8, 10, 16, 71, 72, 73, 74, 75, 76, 77, 78}) abyTemplate[by] = 64;
  abyTemplate[7] = 100;
  abyTemplate[11] = 127;
  abyTemplate[91] = 40;
  abyTemplate[100] = 127;
  abyTemplate[101] = 127;
  for (auto& rabyTrack : sm_aabySnapshot) std::memcpy(rabyTrack, abyTemplate, sizeof(abyTemplate));
}

// A track or controller out of range answers just like one never recorded.
BYTE CStyBase::GetSnapshotValue(int nTrack, BYTE byCtrl) {
  if (nTrack < 0 || nTrack >= knTracks || byCtrl >= knCtrls) return kbyNotRecorded;
  return sm_aabySnapshot[nTrack][byCtrl];
}

// Arguments are stored in parameter order, which has to match the list enum. Only the pointers are
// kept, so the arrays must outlive their use.
void CStyBase::SetCtrlLists(const BYTE* pkbyRead, const BYTE* pkbyElem, const BYTE* pkbyChoVar, const BYTE* pkbyChord,
                            const BYTE* pkbyStop) {
  const BYTE* apkbyLists[numof_lists] = {pkbyRead, pkbyElem, pkbyChoVar, pkbyChord, pkbyStop};
  for (int i = 0; i < numof_lists; ++i) sm_apkbyCtrlLists[i] = apkbyLists[i] ? apkbyLists[i] : kabyEmptyList;
}
