/*
 * Keeps the MIDI device numbers in step with a small text file of key=value lines. The first
 * GetInstance call builds the one shared object and loads the file, or writes one from the current
 * values when it cannot be opened. Load takes a number only when the key matches exactly and
 * ParseInt accepts the value, so a bad line leaves the earlier value in place.
 */
#include "Drivers/MIDIDriver/MIDIConfig.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Drivers/MIDIDriver/MidiCallLayer.h"
#include "Utility/FileUtil.h"

namespace {

// A whole decimal int, optionally signed; false for anything else.
bool ParseInt(const char* psz, int& rnValue) {
  if (!*psz) return false;
  char* pszEnd = nullptr;
  errno = 0;
  const long nValue = std::strtol(psz, &pszEnd, 10);
  // Where long is 64 bits, 3000000000 parses without an error, and only the range test stops it.
  if (errno != 0 || pszEnd == psz || *pszEnd != '\0' || nValue < INT_MIN || nValue > INT_MAX) return false;
  // strtol itself skips leading blanks and takes a plus sign, so those forms are turned away here:
  // "-1" passes, "+1" and " 1" do not.
  if (psz[0] == ' ' || psz[0] == '\t' || psz[0] == '+') return false;
  rnValue = int(nValue);
  return true;
}

std::string DeviceName(int nDevice, bool bInput) {
  MIDICAPS tCaps;
  const MMRESULT nResult =
      bInput ? midiInGetDevCaps(nDevice, &tCaps, sizeof tCaps) : midiOutGetDevCaps(nDevice, &tCaps, sizeof tCaps);
  return nResult == MMSYSERR_NOERROR ? std::string(tCaps.szPname) : std::string("None");
}

}  // namespace

CMIDIConfig& CMIDIConfig::GetInstance() {
  static CMIDIConfig* s_poInstance = [] {
    CMIDIConfig* po = new CMIDIConfig();
    po->Load(FileName());
    return po;
  }();
  return *s_poInstance;
}

std::string CMIDIConfig::FileName() { return std::string(midiLayerModuleName() + 1) + "-midi.conf"; }

void CMIDIConfig::Load(const std::string& rksPath) {
  std::FILE* pFile = std::fopen(rksPath.c_str(), "r");
  if (!pFile) {
    if (!Save(rksPath)) std::printf("[MIDI] cannot write %s\n", rksPath.c_str());
    return;
  }
  char szLine[knMaxLine + 2];  // the line, its newline and the terminator
  while (std::fgets(szLine, sizeof szLine, pFile)) {
    size_t uLength = std::strlen(szLine);
    const bool bWhole = uLength > 0 && szLine[uLength - 1] == '\n';
    // A last line without a newline has hit end of file and is still used, as long as it fits in
    // 79 characters.
    if (!bWhole && !std::feof(pFile)) {  // over 79 characters: skip it to its end
      int c;
      while ((c = std::fgetc(pFile)) != EOF && c != '\n') {
      }
      continue;
    }
    while (uLength > 0 && (szLine[uLength - 1] == '\n' || szLine[uLength - 1] == '\r')) szLine[--uLength] = '\0';
    char* pszEquals = std::strchr(szLine, '=');
    if (!pszEquals) continue;
    *pszEquals = '\0';
    int nValue;
    if (!ParseInt(pszEquals + 1, nValue)) continue;
    // The name lines that Save writes match neither key and are ignored; when a key is repeated,
    // the last valid value wins.
    if (std::strcmp(szLine, kMidiInDeviceId) == 0)
      m_nMidiInDevice = nValue;
    else if (std::strcmp(szLine, kMidiOutDeviceId) == 0)
      m_nMidiOutDevice = nValue;
  }
  std::fclose(pFile);
}

bool CMIDIConfig::Save(const std::string& rksPath) const {
  const std::string sText = "MIDI In Device Name=" + DeviceName(m_nMidiInDevice, true) + "\n" + kMidiInDeviceId + "=" +
                            std::to_string(m_nMidiInDevice) + "\n" +
                            "MIDI Out Device Name=" + DeviceName(m_nMidiOutDevice, false) + "\n" + kMidiOutDeviceId +
                            "=" + std::to_string(m_nMidiOutDevice) + "\n";
  return writeStringToFile(rksPath, sText);
}
