// Song memory out as a format-0 Standard MIDI File of one track at 480 ticks per quarter.
// The track is built from song memory under the object lock, then written outside it by the
// atomic writer: a temporary file beside the target, every write checked, synced, renamed over
// the target.
#include "app/sequencer/SmfWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/ByteSpinLock.h"
#include "Utility/FileUtil.h"
#include "app/sequencer/SongSequencer.h"

namespace app {
namespace sequencer {

namespace {

// Seven-bit groups are collected lowest first and pushed in reverse, so the group without the high
// bit comes last and ends the number. 480 (0x1E0) gives 0x60, then 0x83, and is written 83 60.
// Zero still gives one byte, and five bytes hold the full 32 bits.
void putVarLen(std::vector<uint8_t>& rv, uint32_t dw) {
  uint8_t aby[5];
  int n = 0;
  aby[n++] = uint8_t(dw & 0x7F);
  while (dw >>= 7) aby[n++] = uint8_t(0x80 | (dw & 0x7F));
  while (n) rv.push_back(aby[--n]);
}

}  // namespace

// The events of song memory as one track's bytes, end of track included.
void buildSmfTrack(const SSongEvent* pkt, int nCount, std::vector<uint8_t>& rv) {
  uint64_t qwWritten = 0, qwMeasureStart = 0;
  int nBarTicks = 0;
  int nWrittenCode = -1;
  bool bFirstMark = true;
  // An event that lies before the last one written gets delta 0, and qwWritten does not move back,
  // so later events keep their absolute time.
  const auto Delta = [&](uint64_t qwAt) {
    const uint64_t qwDelta = qwAt > qwWritten ? qwAt - qwWritten : 0;
    putVarLen(rv, uint32_t(qwDelta));
    qwWritten += qwDelta;
  };
  bool bEnded = false;
  for (int i = 0; i < nCount && !bEnded; ++i) {
    const SSongEvent& rk = pkt[i];
    const uint64_t qwAt = qwMeasureStart + uint64_t(rk.time());
    const uint8_t byChannel = uint8_t(rk.channel());
    switch (rk.kind()) {
      case Kind_Mark: {
        // A mark's time field is its measure number, so the start comes from adding up the lengths
        // of the bars before it. The first mark stays at 0 whatever its number.
        if (!bFirstMark) qwMeasureStart += uint64_t(nBarTicks);
        bFirstMark = false;
        const int nTicks = measureTicks(rk.byByte4);
        // A code outside the table is written as 4/4 and counted as 1920 ticks, so the signature
        // in the file and the bar length used here agree.
        const uint8_t byCode = nTicks ? rk.byByte4 : kbyCode44;
        nBarTicks = nTicks ? nTicks : 1920;
        if (byCode != nWrittenCode) {
          Delta(qwMeasureStart);
          // 0x23 gives numerator 3 + 1 = 4 and exponent 2, the file's form of 4/4. nWrittenCode
          // starts at -1, which no code equals, so the first mark writes its signature.
          const uint8_t aby[] = {0xFF, 0x58, 4, uint8_t((byCode & 0xF) + 1), uint8_t(byCode >> 4), 24, 8};
          rv.insert(rv.end(), aby, aby + sizeof aby);
          nWrittenCode = byCode;
        }
        break;
      }
      case Kind_End:
        bEnded = true;
        break;
      case Kind_Tempo: {
        const int nTempo = rk.halfword1() & 0x1FF;
        // Microseconds per quarter: 120 BPM gives 500000, bytes 07 A1 20. The test for 0 avoids a
        // division by zero.
        const uint32_t u = nTempo ? 60000000u / uint32_t(nTempo) : 0xFFFFFF;
        Delta(qwAt);
        const uint8_t aby[] = {0xFF, 0x51, 3, uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
        rv.insert(rv.end(), aby, aby + sizeof aby);
        break;
      }
      case Kind_NoteOff:
      case Kind_NoteOn:
      case Kind_KeyPressure:
      case Kind_Control:
      case Kind_PitchBend: {
        // Seven bits: the erase pass's mark in a velocity never reaches a file.
        Delta(qwAt);
        // Kinds 8 to 14 map onto the status nibbles: note on, 9, gives 0x80 | 0x10 = 0x90.
        rv.push_back(uint8_t(0x80 | ((rk.kind() - 8) << 4) | byChannel));
        rv.push_back(rk.byData1 & 0x7F);
        rv.push_back(rk.byData2 & 0x7F);
        break;
      }
      case Kind_Program:
        Delta(qwAt);
        rv.push_back(uint8_t(0xC0 | byChannel));
        rv.push_back(rk.byData1 & 0x7F);
        break;
      case Kind_ChannelPressure:
        Delta(qwAt);
        rv.push_back(uint8_t(0xD0 | byChannel));
        // The pressure value is kept in the second data byte, where recordStep() puts it.
        rv.push_back(rk.byData2 & 0x7F);
        break;
      default:
        break;  // SysEx slots and blanks are not saved
    }
  }
  // Delta 0 puts the end of track at the last event written; empty measures behind it add no time.
  putVarLen(rv, 0);
  const uint8_t abyEnd[] = {0xFF, 0x2F, 0};
  rv.insert(rv.end(), abyEnd, abyEnd + sizeof abyEnd);
}

int writeSmfFile(const char* pszPath, const std::vector<uint8_t>& rkvTrack) {
  const std::string sPath(pszPath);
  const size_t uSlash = sPath.rfind('/');
  // "song.mid" gives ".", "/song.mid" gives "/" and "a/song.mid" gives "a".
  const std::string sFolder = uSlash == std::string::npos ? "." : uSlash == 0 ? "/" : sPath.substr(0, uSlash);
  const int nFolder = ::open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (nFolder < 0) {
    // Taken before printf, which may change errno.
    const int nError = errno;
    std::printf("File open error [%s]\n", pszPath);
    return -nError;
  }
  std::printf("InitSaveSMF: format=%d, tracks=%d, reso=%X\n", 0, 1, 480);
  std::printf("Track %d: Offset = %ld\n", 0, 14L);
  const uint32_t dwLength = uint32_t(rkvTrack.size());
  // The header chunk is 14 bytes: body length 6, format 0, one track, 0x01E0 = 480 ticks. Numbers
  // are big-endian, as the format asks, whatever the host's byte order.
  std::vector<uint8_t> vFile = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                'M', 'T', 'r', 'k', uint8_t(dwLength >> 24), uint8_t(dwLength >> 16), uint8_t(dwLength >> 8),
                                uint8_t(dwLength)};
  vFile.insert(vFile.end(), rkvTrack.begin(), rkvTrack.end());
  EFileWriteStep eFailed = FileWriteStep_Count;
  const int nError = writeFileIn(nFolder, uSlash == std::string::npos ? sPath : sPath.substr(uSlash + 1), vFile.data(),
                                 vFile.size(), sPath, &eFailed);
  ::close(nFolder);
  if (nError == 0) return 0;
  if (eFailed == FileWriteStep_Open) std::printf("File open error [%s]\n", pszPath);
  std::printf("[Seq] save of %s failed: %s\n", pszPath, std::strerror(nError));
  return -nError;
}

bool SongSequencer::awaitTake() const {
  // Waits about five seconds at most. Call it without the object lock: the tick finishes the take
  // under that lock and could not get on.
  for (int i = 0; i < 5000 && isWriterBusy(); ++i) usleep(1000);
  return !isWriterBusy();
}

int SongSequencer::saveSmf(const char* pszPath) {
  if (!awaitTake()) {
    std::printf("[Seq] save of %s failed: the take is still being finished\n", pszPath);
    return -EBUSY;
  }
  std::vector<uint8_t> vTrack;
  vTrack.reserve(size_t(m_nSongEnd) * 4 + 64);
  {
    // The block ends the lock before the file is written, since tick() holds the same lock and
    // would otherwise wait for the disk.
    CByteSpinGuard oLock(m_byObjectLock);
    buildSmfTrack(m_atMemory, m_nSongEnd, vTrack);
  }
  return writeSmfFile(pszPath, vTrack);
}

}  // namespace sequencer
}  // namespace app
