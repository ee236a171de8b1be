/*
 * Answers a type query with null, whatever type is asked for.
 */
#include "Varix/Kernel/Utils/RTTIBase.h"

void* CRTTIBase::QueryType(const void*) { return nullptr; }
