#pragma once
// Helpers for tests that start the engine through the host port: the texts of the kernel
// trace in order, and a configuration record built from test tables.
#include <string>
#include <vector>

#include "Varix/Kernel/ModBase/KernelConfig.h"

namespace test {

// The texts in the kernel trace, oldest first (empty without a started kernel).
std::vector<std::string> TraceTexts();

// A configuration with nothing but the given entries; the others stay null.
SKernelConfig EmptyConfig();

// Drains every byte the engine produced.
std::vector<int> DrainMidiOut();

}  // namespace test
