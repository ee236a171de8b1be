
/*
 * Creates the router's output tracks and then links them between modules as the active
 * configuration's table says. It runs in the phase before the start, when the modules are already
 * initialised and prepared and can be looked up by name.
 */
#include "Varix/Kernel/ModBase/ConfigDelegates.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"

void CLinkRTRouterTracks::DoBeforeStart() {
  CSystemApi::Get().Trace("CLinkRTRouterTracks");
  CRTRouterApiInstance& roApi = CRTRouterApiInstance::Instance();
  roApi.CreateOutputTracks();
  const SKernelConfig* poConfig = SKernelConfig::GetActive();
  const SRouterTrackLink* poRow = poConfig ? poConfig->GetRouterTrackLinks() : nullptr;
  for (; poRow && poRow->m_pszSender; ++poRow) {
    const HRouterHandle hSender = roApi.FindRouter(poRow->m_pszSender);
    // A null receiver name is not looked up, but is reported below like an unknown one.
    const HRouterHandle hReceiver = poRow->m_pszReceiver ? roApi.FindRouter(poRow->m_pszReceiver) : nullptr;
    if (!hSender) CSystemApi::Print("ERROR: RTRouter unable to find handle for sender module <%s>.\n", poRow->m_pszSender);
    if (!hReceiver)
      CSystemApi::Print("ERROR: RTRouter unable to find handle for receiver module <%s>.\n",
                        poRow->m_pszReceiver ? poRow->m_pszReceiver : "");
    // Both handles are checked before the row is dropped, so two bad names give two messages.
    // Later rows are still handled.
    if (!hSender || !hReceiver) continue;
    roApi.Connect(hSender, hReceiver,
                  poRow->m_dwOutputOn ? CRTRouterApi::eOutputEnabled : CRTRouterApi::eOutputDisabled);
    // The pair {0, 9} in the Arranger to MidiOut row becomes Link(Arranger, MidiOut, 0, 9).
    for (DWORD i = 0; i < poRow->m_dwPairCount; ++i)
      roApi.Link(hSender, hReceiver, poRow->m_pabyPairs[i][0], poRow->m_pabyPairs[i][1]);
  }
}
