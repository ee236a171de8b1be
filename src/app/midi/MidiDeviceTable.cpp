/*
 * Flattens the devices a backend lists into one table entry per subdevice and can print a listing
 * on the way. An entry's position serves as the device number: find answers it for a name, and
 * RawMidi::openOutput takes such an index. The "hw:card,device,subdevice" text built here is the
 * form parseDeviceString splits again.
 */
#include "app/midi/MidiDeviceTable.h"

namespace app {
namespace midi {

// Appends without clearing, so earlier entries keep their positions and the totals add up across
// calls.
void MidiDeviceTable::fill(const std::vector<RawMidiDevice>& rkvDevices, FILE* pListing) {
  for (const RawMidiDevice& rkDevice : rkvDevices) {
    // Affects the listing only: a device with named subdevices still gets its entries below.
    if (!rkDevice.subdeviceNamed && pListing) {
      const char cIn = rkDevice.input ? 'I' : ' ', cOut = rkDevice.output ? 'O' : ' ';
      if (rkDevice.subdeviceCount > 1)
        std::fprintf(pListing, "%c%c  hw:%d,%d    %s (%d subdevices)\n", cIn, cOut, rkDevice.card, rkDevice.device,
                     rkDevice.name.c_str(), rkDevice.subdeviceCount);
      else
        std::fprintf(pListing, "%c%c  hw:%d,%d    %s\n", cIn, cOut, rkDevice.card, rkDevice.device,
                     rkDevice.name.c_str());
    }
    for (const RawMidiDevice::Subdevice& rkSub : rkDevice.subdevices) {
      MidiDeviceInfo tEntry;
      tEntry.name = rkSub.name;
      tEntry.subdeviceName = rkSub.subdeviceName;
      char szDevice[48];
      std::snprintf(szDevice, sizeof szDevice, "hw:%d,%d,%d", rkDevice.card, rkDevice.device, rkSub.number);
      tEntry.deviceString = szDevice;
      tEntry.input = rkSub.input ? 1 : 0;
      tEntry.output = rkSub.output ? 1 : 0;
      m_nInputs += tEntry.input;
      m_nOutputs += tEntry.output;
      m_vEntries.push_back(std::move(tEntry));
    }
  }
  if (pListing) std::fflush(pListing);
}

// With duplicate names the first entry wins; null or unknown gives -1.
int MidiDeviceTable::find(const char* pszName) const {
  if (!pszName) return -1;
  for (size_t i = 0; i < m_vEntries.size(); ++i)
    if (m_vEntries[i].name == pszName) return int(i);
  return -1;
}

// "hw:1,0,2" gives 1, 0 and 2; "hw:1,0" fails, and a failure leaves the outputs untouched.
bool parseDeviceString(const std::string& rks, int* pnCard, int* pnDevice, int* pnSub) {
  int anPart[3] = {0, 0, 0};
  if (rks.compare(0, 3, "hw:") != 0) return false;
  int nPart = 0, nDigits = 0;
  for (size_t i = 3; i < rks.size(); ++i) {
    const char c = rks[i];
    if (c >= '0' && c <= '9') {
      // Four digits cap each number at 9999, so the int cannot overflow.
      if (++nDigits > 4) return false;
      anPart[nPart] = anPart[nPart] * 10 + (c - '0');
    } else if (c == ',' && nPart < 2 && nDigits > 0) {
      ++nPart;
      nDigits = 0;
    } else {
      return false;
    }
  }
  if (nPart != 2 || nDigits == 0) return false;
  *pnCard = anPart[0];
  *pnDevice = anPart[1];
  *pnSub = anPart[2];
  return true;
}

}  // namespace midi
}  // namespace app
