#pragma once
// The device table: one entry per raw MIDI subdevice found at start, filled once before the
// threads start and never changed afterwards.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/midi/RawMidiBackend.h"

namespace app {
namespace midi {

struct MidiDeviceInfo {
  std::string name;           // the device name
  std::string subdeviceName;
  std::string deviceString;   // "hw:card,device,subdevice"
  uint8_t input = 0;          // 1: opened as an input
  uint8_t output = 0;         // 1: opened as an output
};

class MidiDeviceTable {
 public:
  // The entries of the walk's devices, each flag from its own stream; prints one listing line
  // per device whose subdevice has no name of its own:
  //   "IO  hw:1,0    f_midi" ("I" input, "O" output, a blank for a missing stream),
  //   "...    name (4 subdevices)" when it has several.
  void fill(const std::vector<RawMidiDevice>& rkvDevices, FILE* pListing = stdout);
  // The first entry of that name, or -1.
  int find(const char* pszName) const;
  const std::vector<MidiDeviceInfo>& entries() const { return m_vEntries; }
  int inputCount() const { return m_nInputs; }
  int outputCount() const { return m_nOutputs; }

 private:
  std::vector<MidiDeviceInfo> m_vEntries;
  int m_nInputs = 0;
  int m_nOutputs = 0;
};

}  // namespace midi
}  // namespace app
