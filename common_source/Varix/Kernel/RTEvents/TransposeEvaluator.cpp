#include "Varix/Kernel/RTEvents/TransposeEvaluator.h"

namespace {
CDefTransposeEvaluator s_oDefTransposeEvaluator;
}

CDefTransposeEvaluator& CDefTransposeEvaluator::Instance() { return s_oDefTransposeEvaluator; }

// Constant-initialised, so it is in force before any other static initialiser runs.
ITransposeEvaluator* g_poTransposeEvaluator = &s_oDefTransposeEvaluator;
