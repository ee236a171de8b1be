#pragma once
// The MIDI ports' configuration: buffer counts and sizes and the device numbers, -1 where
// the caller's default applies. The device numbers come from "ziz-midi.conf" in the working
// directory (named after the layer's module name less its first letter), which is written
// with the current values when it cannot be read. Buffer counts and sizes are never read
// from the file.
#include <string>

class CMIDIConfig {
 public:
  // Created on first use, reading (or writing) the file in the working directory.
  static CMIDIConfig& GetInstance();
  // "ziz-midi.conf".
  static std::string FileName();

  CMIDIConfig() = default;
  // Reads the device numbers from the file; writes it (Save) when it cannot be opened.
  // Lines are key "=" value; a line over 79 characters is skipped whole, and a value that is
  // not a decimal int is ignored.
  void Load(const std::string& rksPath);
  // Writes the four lines atomically; false when it cannot.
  bool Save(const std::string& rksPath) const;

  int GetRXBufferCount(int nDefault) const { return Or(m_nRXBufferCount, nDefault); }
  int GetRXBufferSize(int nDefault) const { return Or(m_nRXBufferSize, nDefault); }
  int GetTXBufferCount(int nDefault) const { return Or(m_nTXBufferCount, nDefault); }
  int GetTXBufferSize(int nDefault) const { return Or(m_nTXBufferSize, nDefault); }
  int GetMidiInDevice() const { return m_nMidiInDevice; }
  int GetMidiOutDevice() const { return m_nMidiOutDevice; }

  static constexpr const char* kMidiInDeviceId = "MIDI In Device ID";
  static constexpr const char* kMidiOutDeviceId = "MIDI Out Device ID";
  static constexpr int knMaxLine = 79;

 private:
  static int Or(int nValue, int nDefault) { return nValue == -1 ? nDefault : nValue; }

  int m_nRXBufferCount = -1;
  int m_nRXBufferSize = -1;
  int m_nMidiInDevice = -1;
  int m_nTXBufferCount = -1;
  int m_nTXBufferSize = -1;
  int m_nMidiOutDevice = -1;
};
