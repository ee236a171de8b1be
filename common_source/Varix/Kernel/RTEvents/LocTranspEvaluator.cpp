#include "Varix/Kernel/RTEvents/LocTranspEvaluator.h"

namespace {
CDefLocTranspEvaluator s_oDefLocTranspEvaluator;
}

CDefLocTranspEvaluator& CDefLocTranspEvaluator::Instance() { return s_oDefLocTranspEvaluator; }

// Constant-initialised, so it is in force before any other static initialiser runs.
ILocTranspEvaluator* g_poLocTranspEvaluator = &s_oDefLocTranspEvaluator;
