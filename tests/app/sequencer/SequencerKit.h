#pragma once
// The song sequencer's tests: a sequencer of the test's own ticked at chosen times, songs put
// together event by event, Standard MIDI Files written byte by byte, and the notifications.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BoardRoot.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/sequencer/SongSequencer.h"
#include "tests/support/TempFolder.h"

namespace seqkit {

using app::sequencer::SSongEvent;
using app::sequencer::SongSequencer;
using Bytes = std::vector<uint8_t>;

// What the notification slots were called with, in order: {slot, value}.
inline std::vector<std::pair<int, int>>& notes() {
  static std::vector<std::pair<int, int>> s_v;
  return s_v;
}
template <int Slot>
void record(int n) {
  notes().push_back({Slot, n});
}
inline int countOf(int nSlot, int nValue) {
  int n = 0;
  for (const auto& r : notes()) n += r.first == nSlot && r.second == nValue;
  return n;
}

// A sequencer initialised as the system does, every slot recorded, its clock at 0 ms.
struct Rig {
  std::unique_ptr<SongSequencer> seq{new SongSequencer()};
  uint32_t ms = 0;
  Rig() {
    seq->initialize(64);
    seq->setCallback(&record<0>, 0);
    seq->setCallback(&record<1>, 1);
    seq->setCallback(&record<2>, 2);
    seq->setCallback(&record<3>, 3);
    seq->setCallback(&record<4>, 4);
    notes().clear();
  }
  // Ticks every 2 ms for the given time.
  void run(int nMs) {
    for (int i = 0; i < nMs / 2; ++i) seq->tick(ms += 2);
  }
  Bytes drain() {
    Bytes v;
    while (seq->midiOutCount() > 0) v.push_back(uint8_t(seq->midiOutByte()));
    return v;
  }
  std::vector<SSongEvent> song() {
    std::vector<SSongEvent> v(SongSequencer::knMemoryEvents);
    v.resize(size_t(seq->copySong(v.data(), int(v.size()))));
    return v;
  }
};

// Song memory put together: marks, events, the end.
struct SongBuilder {
  std::vector<SSongEvent> v;
  SongBuilder& mark(int nMeasure, uint8_t byCode = 0x23) {
    v.push_back(app::sequencer::makeMark(nMeasure, byCode));
    return *this;
  }
  SongBuilder& ev(int nKind, int nTime, int nData1, int nData2, int nChannel = 0) {
    v.push_back(app::sequencer::makeEvent(nKind, nTime, uint8_t(nData1), uint8_t(nData2), nChannel));
    return *this;
  }
  SongBuilder& tempo(int nTime, int nBpm) {
    v.push_back(app::sequencer::makeTempo(nTime, nBpm));
    return *this;
  }
  SongBuilder& end(int nMeasure) {
    v.push_back(app::sequencer::makeEnd(nMeasure, false));
    return *this;
  }
};

// Standard MIDI File bytes.
inline void putVarLen(Bytes& rv, uint32_t dw) {
  uint8_t aby[5];
  int n = 0;
  aby[n++] = uint8_t(dw & 0x7F);
  while (dw >>= 7) aby[n++] = uint8_t(0x80 | (dw & 0x7F));
  while (n) rv.push_back(aby[--n]);
}
inline Bytes header(int nFormat, int nTracks, int nDivision) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(nFormat), uint8_t(nTracks >> 8), uint8_t(nTracks),
          uint8_t(nDivision >> 8), uint8_t(nDivision)};
}
// A track chunk; its length as given, or the data's own.
inline Bytes chunk(const Bytes& rkData, int64_t nLength = -1) {
  const uint32_t dw = nLength < 0 ? uint32_t(rkData.size()) : uint32_t(nLength);
  Bytes v{'M', 'T', 'r', 'k', uint8_t(dw >> 24), uint8_t(dw >> 16), uint8_t(dw >> 8), uint8_t(dw)};
  v.insert(v.end(), rkData.begin(), rkData.end());
  return v;
}
inline Bytes cat(std::initializer_list<Bytes> l) {
  Bytes v;
  for (const Bytes& r : l) v.insert(v.end(), r.begin(), r.end());
  return v;
}
inline const Bytes kEot{0x00, 0xFF, 0x2F, 0x00};

// The sequencer's peers: the song transport stopped, the songs selected recorded.
class RecordingPeers final : public app::sequencer::SequencerPeers {
 public:
  std::vector<int> vSelected;
  bool isSongTransportPlaying() override { return false; }
  void selectSong(int n) override { vSelected.push_back(n); }
  void currentStyleBankAndPc(uint8_t* pby) override { pby[0] = pby[1] = pby[2] = 0; }
  int keyboardSetNumber() override { return 0; }
  int partVolume(int) override { return 100; }
  int partExpression(int) override { return 127; }
  void setBeatClockUnit(int) override {}
};

// A fresh folder of the test's own under /tmp, gone with the object.
struct TempDir : test::TempFolder {
  TempDir() : test::TempFolder("m52600-seq") {}
};
// A board folder of the test's own as the board root, its preset folder the working
// directory until the object goes (the directory before is restored then).
class TempBoard {
 public:
  TempBoard() {
    char sz[4096];
    m_sPrevious = getcwd(sz, sizeof sz) ? sz : "/";
    const std::string& rksRoot = m_oFolder.path();
    if (!rksRoot.empty() && app::setBoardRoot(rksRoot.c_str()) &&
        std::system(("mkdir -p " + rksRoot + "/home/root/tmp").c_str()) == 0 && app::enterPresetFolder())
      m_sRoot = rksRoot;
  }
  ~TempBoard() {
    if (chdir(m_sPrevious.c_str()) != 0) std::fprintf(stderr, "cannot return to %s\n", m_sPrevious.c_str());
  }
  // "" when it could not be made.
  const std::string& root() const { return m_sRoot; }

 private:
  std::string m_sPrevious, m_sRoot;
  TempDir m_oFolder;
};
inline bool writeFile(const std::string& sPath, const Bytes& rkv) {
  std::ofstream o(sPath, std::ios::binary);
  o.write(reinterpret_cast<const char*>(rkv.data()), std::streamsize(rkv.size()));
  return bool(o);
}
inline Bytes readFile(const std::string& sPath) {
  std::ifstream i(sPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
}
// Every entry of the folder, hidden ones too, sorted.
inline std::vector<std::string> namesIn(const std::string& sFolder) {
  std::vector<std::string> v;
  if (DIR* p = opendir(sFolder.c_str())) {
    while (const dirent* pk = readdir(p))
      if (std::string(pk->d_name) != "." && std::string(pk->d_name) != "..") v.push_back(pk->d_name);
    closedir(p);
  }
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace seqkit
