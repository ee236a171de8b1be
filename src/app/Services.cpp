/*
 * Holds the process's one set of service pointers and reports those that are null. An install
 * copies the whole set, so a field that is null in the new one also clears the pointer held
 * before.
 */
#include "app/Services.h"

#include "Utility/EntryTable.h"

namespace app {
namespace {

Services g_tServices{};

#define SERVICE(name) ENTRY_NAME(Services, name)
// A field added to Services needs its name here as well, since this list is what the check is
// given.
const SEntryName kServicesNames[] = {
    SERVICE(clock),     SERVICE(device),        SERVICE(midiDevices),    SERVICE(panel),    SERVICE(keyScanner),
    SERVICE(audio),     SERVICE(ui),            SERVICE(script),         SERVICE(sequencer), SERVICE(beatClock),
    SERVICE(clockDetector), SERVICE(setList),   SERVICE(settings),       SERVICE(versions), SERVICE(presets),
    SERVICE(hub),       SERVICE(keyboardRouter), SERVICE(ensemble),      SERVICE(tempo),    SERVICE(audioVolume),
    SERVICE(diagnosis),
};
#undef SERVICE

}  // namespace

Services& services() { return g_tServices; }
void installServices(const Services& rkServices) { g_tServices = rkServices; }
int reportUninstalledServices() { return reportMissingEntries("Services", g_tServices, kServicesNames); }

}  // namespace app
