#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/ConfigDelegates.h"

void CLinkRTRouterTracks::DoBeforeStart() { CKernelHostPort::Instance().Trace("CLinkRTRouterTracks"); }
