#pragma once
// Small text helpers of the kernel, used to build numbered names.
#include <string>

#include "Varix/Kernel/Utils/VarixTypes.h"

// Appends the decimal form of iValue to rsText; with bAppend FALSE the text is emptied first.
void StrAppendInt(int32_t iValue, std::string& rsText, BOOL bAppend);
