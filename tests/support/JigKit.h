#pragma once
// The factory jig on a host board: it writes its SysEx requests into the USB MIDI gadget's
// FIFO ("f_midi", ROOT/dev/snd/hostmidi/0-0/in) and reads the instrument's replies from the
// gadget's "out", split into whole F0 ... F7 messages. POSIX only; nothing of the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace jigkit {

using Message = std::vector<uint8_t>;

class CJig {
 public:
  // The gadget's folder; the reading end of "out" is opened at once (so the instrument's
  // non-blocking open of its output finds a reader).
  explicit CJig(const std::string& deviceFolder) : m_folder(deviceFolder) {
    m_out = ::open((m_folder + "/out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~CJig() {
    if (m_in >= 0) ::close(m_in);
    if (m_out >= 0) ::close(m_out);
  }
  CJig(const CJig&) = delete;
  CJig& operator=(const CJig&) = delete;

  bool listening() const { return m_out >= 0; }

  // Writes a request into "in" once the instrument reads it; false when it never does.
  bool send(const Message& bytes, int waitMs = 5000) {
    for (int i = 0; m_in < 0 && i < waitMs; ++i) {
      m_in = ::open((m_folder + "/in").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (m_in < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_in >= 0 && ::write(m_in, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }

  // The whole messages that arrived within the time, at most count of them.
  std::vector<Message> replies(size_t count, int waitMs = 2000) {
    for (int i = 0; i < waitMs && m_messages.size() < count; ++i) {
      if (!poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<Message> taken;
    const size_t n = std::min(count, m_messages.size());
    taken.assign(m_messages.begin(), m_messages.begin() + std::ptrdiff_t(n));
    m_messages.erase(m_messages.begin(), m_messages.begin() + std::ptrdiff_t(n));
    return taken;
  }
  // Whatever arrives within the time (to show that nothing does).
  std::vector<Message> quietFor(int ms) {
    for (int i = 0; i < ms; ++i)
      if (!poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<Message> taken;
    taken.swap(m_messages);
    return taken;
  }

 private:
  // Reads what waits; true when bytes came. Bytes outside F0 ... F7 are dropped.
  bool poll() {
    uint8_t buffer[256];
    const ssize_t n = m_out >= 0 ? ::read(m_out, buffer, sizeof buffer) : -1;
    for (ssize_t i = 0; i < n; ++i) {
      const uint8_t b = buffer[i];
      if (b == 0xF0) m_partial.assign(1, b);
      else if (!m_partial.empty()) {
        m_partial.push_back(b);
        if (b == 0xF7) {
          m_messages.push_back(m_partial);
          m_partial.clear();
        }
      }
    }
    return n > 0;
  }

  std::string m_folder;
  int m_in = -1;
  int m_out = -1;
  Message m_partial;
  std::vector<Message> m_messages;
};

// Each reply's code and data (the bytes from 6 up to the F7) as hexadecimal text, as "6E 0D"
// for an item frame or "6C 01 00" for a result.
inline std::vector<std::string> codesAndData(const std::vector<Message>& replies) {
  std::vector<std::string> v;
  for (const Message& r : replies) {
    std::string s;
    char hex[4];
    for (size_t i = 6; i + 1 < r.size(); ++i) {
      std::snprintf(hex, sizeof hex, i == 6 ? "%02X" : " %02X", r[i]);
      s += hex;
    }
    v.push_back(s);
  }
  return v;
}

}  // namespace jigkit
