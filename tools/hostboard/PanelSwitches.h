#pragma once
// The panel's switches and LEDs by the names printed on the panel: one table for the host
// board's commands, its screen and the docs. A two-colour key has a red and a green LED, named
// "<switch> (R)" and "<switch> (G)"; POWER is the key scanner's button, not the panel's.
#include <string>
#include <vector>

namespace hostboard {

constexpr int kPanelLeds = 36;
constexpr int kNoLed = -1;

struct PanelSwitch {
  int id;
  const char* name;
  int led;       // the LED, or the red one of a two-colour key; kNoLed for none
  int greenLed;  // kNoLed unless the key has two colours
  bool onKeyScanner;
};

const std::vector<PanelSwitch>& panelSwitches();  // by id, 0..49
const PanelSwitch* panelSwitchById(int id);
// By name, without regard to case or repeated blanks: "start/stop", "VARI 1/2". A digit key's
// name is its digit, so a number names a digit key here; findPanelSwitch reads it as an id.
const PanelSwitch* panelSwitchByName(const std::string& sName);
// A switch as a user names it: a number is its id ("8" START/STOP), anything else its name; a
// digit key also answers to "<digit> (10Key)", in the manner of "- (10Key)". Null when none.
const PanelSwitch* findPanelSwitch(const std::string& sNameOrId);

// "START/STOP", "VARI 1/2 (G)"; empty for an id that is no LED.
std::string panelLedName(int nLed);
// The LED of that name (case and blanks as above), or kNoLed.
int panelLedByName(const std::string& sName);

}  // namespace hostboard
