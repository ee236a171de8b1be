// The board's raw MIDI devices through ALSA: the control interface walks cards and devices,
// the raw MIDI interface opens the streams non-blocking.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdio>

#include "app/midi/RawMidiBackend.h"

namespace app {
namespace midi {
namespace {

// Lists the raw MIDI devices of every card it can query and opens single streams of them by device
// string. Enumeration goes from card to device to subdevice and reuses one information buffer,
// which StreamInfo refills on each query, so names and counts must be copied out before the next
// one. An opened stream is handed over as an AlsaInput or AlsaOutput, which owns its handle and
// closes it on destruction. Reads and writes return a byte count or a negative error number.
class AlsaInput final : public RawMidiInput {
 public:
  explicit AlsaInput(snd_rawmidi_t* poHandle) : m_poHandle(poHandle) {}
  ~AlsaInput() override { snd_rawmidi_close(m_poHandle); }
  int read(uint8_t* pbyBytes, int nMax) override {
    const ssize_t n = snd_rawmidi_read(m_poHandle, pbyBytes, size_t(nMax));
    // In non-blocking mode -EAGAIN only means that no bytes are waiting, so it becomes 0; other
    // errors stay negative.
    return n == -EAGAIN ? 0 : int(n);
  }

 private:
  snd_rawmidi_t* m_poHandle;
};

class AlsaOutput final : public RawMidiOutput {
 public:
  explicit AlsaOutput(snd_rawmidi_t* poHandle) : m_poHandle(poHandle) {}
  ~AlsaOutput() override { snd_rawmidi_close(m_poHandle); }
  int write(const uint8_t* pkbyBytes, int nCount) override {
    // Here -EAGAIN is passed on, so a full buffer reaches the caller as a negative result. The
    // count may also be smaller than nCount, and the rest is then still unsent.
    return int(snd_rawmidi_write(m_poHandle, pkbyBytes, size_t(nCount)));
  }

 private:
  snd_rawmidi_t* m_poHandle;
};

// The information of one stream of a subdevice: 1 when it exists, 0 when the device has no
// such stream, a negative error number otherwise.
int StreamInfo(snd_ctl_t* poCtl, snd_rawmidi_info_t* poInfo, int nDevice, int nSub, snd_rawmidi_stream_t eStream) {
  // Device, subdevice and stream are the key of the query, so all three are set before the call
  // fills in the rest.
  snd_rawmidi_info_set_device(poInfo, unsigned(nDevice));
  snd_rawmidi_info_set_subdevice(poInfo, unsigned(nSub));
  snd_rawmidi_info_set_stream(poInfo, eStream);
  const int nErr = snd_ctl_rawmidi_info(poCtl, poInfo);
  if (nErr == -ENXIO) return 0;
  return nErr < 0 ? nErr : 1;
}

class AlsaBackend final : public RawMidiBackend {
 public:
  std::vector<RawMidiDevice> enumerate() override {
    std::vector<RawMidiDevice> vDevices;
    // Starting from -1 asks for the first card; the same value comes back after the last one and
    // ends the loop below.
    int nCard = -1;
    int nErr = snd_card_next(&nCard);
    if (nErr < 0) {
      std::fprintf(stderr, "cannot determine card number: %s\n", snd_strerror(nErr));
      return vDevices;
    }
    if (nCard < 0) {
      std::fprintf(stderr, "no sound cards found\n");
      return vDevices;
    }
    snd_rawmidi_info_t* poInfo = nullptr;
    if (snd_rawmidi_info_malloc(&poInfo) < 0) return vDevices;
    while (nCard >= 0) {
      WalkCard(nCard, poInfo, vDevices);
      nErr = snd_card_next(&nCard);
      if (nErr < 0) {
        std::fprintf(stderr, "cannot determine card number: %s\n", snd_strerror(nErr));
        // Devices found before the error are kept and returned.
        break;
      }
    }
    snd_rawmidi_info_free(poInfo);
    return vDevices;
  }

  std::unique_ptr<RawMidiInput> openInput(const std::string& rksDevice) override {
    snd_rawmidi_t* poHandle = nullptr;
    // Passing null for the output handle opens the input direction alone; openOutput does the
    // reverse.
    if (snd_rawmidi_open(&poHandle, nullptr, rksDevice.c_str(), SND_RAWMIDI_NONBLOCK) < 0) return nullptr;
    return std::make_unique<AlsaInput>(poHandle);
  }

  std::unique_ptr<RawMidiOutput> openOutput(const std::string& rksDevice) override {
    snd_rawmidi_t* poHandle = nullptr;
    if (snd_rawmidi_open(nullptr, &poHandle, rksDevice.c_str(), SND_RAWMIDI_NONBLOCK) < 0) return nullptr;
    return std::make_unique<AlsaOutput>(poHandle);
  }

 private:
  // A card whose control interface does not open is reported and skipped, and the caller goes on
  // with the next card.
  static void WalkCard(int nCard, snd_rawmidi_info_t* poInfo, std::vector<RawMidiDevice>& rvDevices) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "hw:%d", nCard);
    snd_ctl_t* poCtl = nullptr;
    int nErr = snd_ctl_open(&poCtl, szName, 0);
    if (nErr < 0) {
      std::fprintf(stderr, "cannot open control for card %d: %s\n", nCard, snd_strerror(nErr));
      return;
    }
    int nDevice = -1;
    for (;;) {
      nErr = snd_ctl_rawmidi_next_device(poCtl, &nDevice);
      if (nErr < 0) {
        std::fprintf(stderr, "cannot determine device number: %s\n", snd_strerror(nErr));
        // Leaves the loop rather than the function, so that the control handle is still closed.
        break;
      }
      if (nDevice < 0) break;
      RawMidiDevice tDevice;
      if (ReadDevice(poCtl, poInfo, nCard, nDevice, tDevice)) rvDevices.push_back(std::move(tDevice));
    }
    snd_ctl_close(poCtl);
  }

  // Both streams are asked for, each flag from its own stream.
  static bool ReadDevice(snd_ctl_t* poCtl, snd_rawmidi_info_t* poInfo, int nCard, int nDevice, RawMidiDevice& rt) {
    rt.card = nCard;
    rt.device = nDevice;
    int nOutputs = 0, nInputs = 0;
    std::string sName, sSubName;
    const snd_rawmidi_stream_t aeStreams[2] = {SND_RAWMIDI_STREAM_OUTPUT, SND_RAWMIDI_STREAM_INPUT};
    for (snd_rawmidi_stream_t eStream : aeStreams) {
      // Subdevice 0 answers for the whole stream: its information tells whether the stream exists
      // and how many subdevices it has.
      const int nState = StreamInfo(poCtl, poInfo, nDevice, 0, eStream);
      if (nState < 0) {
        std::fprintf(stderr, "cannot get rawmidi information %d:%d: %s\n", nCard, nDevice, snd_strerror(nState));
        return false;
      }
      if (nState == 0) continue;
      const int nCount = int(snd_rawmidi_info_get_subdevices_count(poInfo));
      (eStream == SND_RAWMIDI_STREAM_OUTPUT ? nOutputs : nInputs) = nCount;
      // The output stream is asked first, so its names win; the input's are used when there is no
      // output or its name is empty.
      if (sName.empty()) {
        sName = snd_rawmidi_info_get_name(poInfo);
        sSubName = snd_rawmidi_info_get_subdevice_name(poInfo);
      }
    }
    if (nOutputs == 0 && nInputs == 0) return false;
    rt.name = sName;
    rt.output = nOutputs > 0;
    rt.input = nInputs > 0;
    // With 2 outputs and 4 inputs the count is 4: subdevices 0 and 1 are queried as outputs and
    // flagged for both directions, 2 and 3 are queried as inputs and flagged for input only.
    rt.subdeviceCount = nOutputs > nInputs ? nOutputs : nInputs;
    rt.subdeviceNamed = !sSubName.empty();
    for (int nSub = 0; nSub < rt.subdeviceCount; ++nSub) {
      const snd_rawmidi_stream_t eStream = nSub < nOutputs ? SND_RAWMIDI_STREAM_OUTPUT : SND_RAWMIDI_STREAM_INPUT;
      const int nState = StreamInfo(poCtl, poInfo, nDevice, nSub, eStream);
      // A missing stream yields 0, which has no error text of its own, so -ENXIO is printed for
      // it. Only this subdevice is dropped, so the list can be shorter than subdeviceCount, and
      // number, not the position in the list, identifies an entry.
      if (nState <= 0) {
        std::fprintf(stderr, "cannot get rawmidi information %d:%d:%d: %s\n", nCard, nDevice, nSub,
                     snd_strerror(nState < 0 ? nState : -ENXIO));
        continue;
      }
      RawMidiDevice::Subdevice tSub;
      tSub.number = nSub;
      tSub.name = snd_rawmidi_info_get_name(poInfo);
      tSub.subdeviceName = snd_rawmidi_info_get_subdevice_name(poInfo);
      tSub.output = nSub < nOutputs;
      tSub.input = nSub < nInputs;
      rt.subdevices.push_back(std::move(tSub));
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<RawMidiBackend> makeAlsaRawMidiBackend() { return std::make_unique<AlsaBackend>(); }

}  // namespace midi
}  // namespace app
