// The state machine's tables: which fill auto-fill plays between two variations, and the
// rows that say which variation a fill or break returns to.
#include "Varix/Libs/ArrLib/Style.h"

namespace {

// [fill mode][from variation][to variation]; 6, 7, 13, 14 are fills 1-4.
const BYTE kaabyAutoFill[CStyle::knFillModes][CStyle::knVariations][CStyle::knVariations] = {
    {{6, 7, 13, 14}, {6, 7, 13, 14}, {6, 7, 13, 14}, {6, 7, 13, 14}},
    {{6, 6, 6, 6}, {7, 7, 7, 7}, {13, 13, 13, 13}, {14, 14, 14, 14}},
    {{6, 7, 7, 13}, {6, 7, 13, 13}, {7, 7, 13, 14}, {7, 13, 13, 14}},
    {{6, 6, 7, 7}, {7, 7, 7, 13}, {7, 13, 13, 13}, {13, 13, 14, 14}},
    {{6, 7, 13, 14}, {7, 7, 13, 14}, {13, 13, 13, 14}, {14, 14, 14, 14}},
    {{6, 6, 6, 6}, {6, 7, 7, 7}, {6, 7, 13, 13}, {6, 7, 13, 14}},
    {{6, 7, 7, 13}, {7, 7, 13, 13}, {7, 13, 13, 14}, {13, 13, 14, 14}},
    {{6, 6, 7, 7}, {6, 7, 7, 13}, {7, 7, 13, 13}, {7, 13, 13, 14}},
    {{6, 6, 6, 6}, {6, 6, 6, 6}, {7, 7, 7, 7}, {7, 7, 7, 7}},
};

// The variation to return to, indexed by the return variation when the fill is pressed.
const BYTE kaabyFillRows[CStyle::knRows][CStyle::knVariations] = {
    {0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 1, 2, 0}, {0, 2, 1, 3},
    {0, 3, 2, 1}, {0, 1, 3, 2}, {1, 2, 3, 0}, {3, 0, 1, 2}, {1, 2, 3, 3},
    {0, 0, 1, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3},
};

int Clamp(int nValue, int nCount) { return nValue < 0 ? 0 : (nValue >= nCount ? nCount - 1 : nValue); }

}  // namespace

int CStyle::AutoFill(int nMode, int nFrom, int nTo) {
  return kaabyAutoFill[Clamp(nMode, knFillModes)][Clamp(nFrom, knVariations)][Clamp(nTo, knVariations)];
}

const BYTE* CStyle::FillRow(int nRow) { return kaabyFillRows[Clamp(nRow, knRows)]; }
