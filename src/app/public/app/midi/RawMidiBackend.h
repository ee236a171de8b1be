#pragma once
// The raw MIDI devices as the instrument sees them: a walk over the cards and their devices,
// and non-blocking input and output streams. ALSA serves on the board; on the host a folder
// of FIFOs stands in for the sound cards (docs/host-board.md, "External MIDI").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {
namespace midi {

// One raw MIDI device of a card, as the walk finds it.
struct RawMidiDevice {
  struct Subdevice {
    int number = 0;
    std::string name;  // the device's name as the subdevice reports it
    std::string subdeviceName;
    bool input = false;
    bool output = false;
  };
  int card = 0;
  int device = 0;
  std::string name;
  bool input = false;   // the device has an input stream
  bool output = false;  // the device has an output stream
  int subdeviceCount = 0;
  bool subdeviceNamed = false;  // subdevice 0 has a name of its own
  std::vector<Subdevice> subdevices;  // those whose information could be read
};

class RawMidiInput {
 public:
  virtual ~RawMidiInput() = default;
  // Never blocks: the bytes read (at most maxBytes), 0 when none are waiting, or a negative
  // error number.
  virtual int read(uint8_t* bytes, int maxBytes) = 0;
};

class RawMidiOutput {
 public:
  virtual ~RawMidiOutput() = default;
  // Never blocks: the bytes taken (possibly fewer than count), -EAGAIN when the device takes
  // none now, another negative error number when it is gone.
  virtual int write(const uint8_t* bytes, int count) = 0;
};

class RawMidiBackend {
 public:
  virtual ~RawMidiBackend() = default;
  // Every card's raw MIDI devices in card and device order; problems are printed on standard
  // error and the card or device they concern is left out.
  virtual std::vector<RawMidiDevice> enumerate() = 0;
  // Opens "hw:card,device,subdevice" non-blocking; null when it cannot.
  virtual std::unique_ptr<RawMidiInput> openInput(const std::string& deviceString) = 0;
  virtual std::unique_ptr<RawMidiOutput> openOutput(const std::string& deviceString) = 0;
};

// ALSA's raw MIDI and control interfaces.
std::unique_ptr<RawMidiBackend> makeAlsaRawMidiBackend();
// The host's stand-in: every folder "<card>-<device>" of the given folder is a device with one
// subdevice, named by the first line of its file "name"; its FIFO "in" is the instrument's
// input and its FIFO "out" the instrument's output.
std::unique_ptr<RawMidiBackend> makeFifoRawMidiBackend(const std::string& folder);

// "hw:card,device,subdevice" back into its numbers; false when the text is not of that form.
bool parseDeviceString(const std::string& deviceString, int* card, int* device, int* subdevice);

}  // namespace midi
}  // namespace app
