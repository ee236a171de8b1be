#pragma once
// Posts the chord message to the user interface, which reads the chord word later, on its
// own thread, through the pointer in the message.
#include <atomic>

#include "Varix/Kernel/Utils/VarixTypes.h"

void PostChordToUi(const std::atomic<DWORD>* pkaChord);
// What the user interface does with a posted chord pointer.
DWORD ReadPostedChord(const void* pkvChord);
