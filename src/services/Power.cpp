/*
 * Gives the rest of the program free functions over one process-wide CPower, which keeps the
 * battery average, the auto power-off timer and the shutdown state. Most calls forward directly to
 * it. The two request functions bypass it and only send a query to the key scanner; the object
 * changes when setDcJack or setBatteryLevel is called.
 */
#include "services/Power.h"

#include "services/PowerObject.h"
#include "services/ServicePeers.h"

namespace api {
namespace power {
namespace {

// Made on first use and never destroyed: a power-off may run on a detached thread until the
// process ends.
CPower& Power() {
  // The language lets one thread construct a function-local static while others wait, so
  // simultaneous first calls share one object.
  static CPower* const s_poPower = new CPower();
  return *s_poPower;
}

}  // namespace

void resetPowerState() { Power().Reset(); }

// Passing false marks an explicit request, which may run the sequence again after an earlier run;
// the ticks pass true and may not.
void powerOff() { Power().PowerOff(false); }
void setAutoPowerOffTime() { Power().SetAutoPowerOffTime(); }
void autoPowerOffTick() { Power().AutoPowerOffTick(); }
void resetAutoPowerOffCounter() { Power().ResetAutoPowerOffCounter(); }
void stopAutoPowerOffCount() { Power().SetCounting(false); }
void startAutoPowerOffCount() { Power().SetCounting(true); }

namespace batteryLevelBuffer {
void init() { Power().InitBatteryLevelBuffer(); }
}  // namespace batteryLevelBuffer

void setDcJack(bool connected) { Power().SetDcJack(connected); }
bool isDcJackConnected() { return Power().IsDcJackConnected(); }

void requestDcJackData() {
  const uint8_t aby[2] = {0xD1, 0x00};
  services::servicePeers().power.keyScannerSend(aby, 2);
}

void requestBatteryData() {
  const uint8_t aby[2] = {0xD0, 0x01};
  services::servicePeers().power.keyScannerSend(aby, 2);
}

void batteryTick() { Power().BatteryTick(); }
void setBatteryLevel(int reading) { Power().SetBatteryLevel(reading); }
int getBatteryLevel() { return Power().BatteryLevel(); }
BatteryIndicationLevel getBatteryIndicationLevel() { return Power().IndicationLevel(); }
bool isBatteryEmptyAlert() { return Power().IsBatteryEmptyAlert(); }
bool isBatteryEmpty() { return Power().IsBatteryEmpty(); }

int autoPowerOffTimeout() { return Power().AutoPowerOffTimeout(); }
int autoPowerOffSeconds() { return Power().AutoPowerOffSeconds(); }
int batteryAverage() { return Power().BatteryAverage(); }
int powerOffRuns() { return Power().PowerOffRuns(); }

}  // namespace power
}  // namespace api
