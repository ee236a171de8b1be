#pragma once
// One simulated serial line: a pseudo-terminal whose slave is set raw (no echo, no line
// discipline, 8-bit clean) before anyone opens it, reached through a symlink such as
// <root>/dev/ttymxc2. One slave descriptor stays open here, so the instrument's close and
// reopen of the line leave it usable.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hostboard {

class PseudoTerminal {
 public:
  // Creates the pair and the symlink at sLinkPath (its folder is made); check ok().
  explicit PseudoTerminal(const std::string& sLinkPath);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return m_nMaster >= 0; }
  const std::string& error() const { return m_sError; }
  // The master side (non-blocking).
  int master() const { return m_nMaster; }
  // Writes all bytes to the line (waits while the line is full).
  void write(const uint8_t* pbyBytes, size_t uCount);

 private:
  int m_nMaster = -1;
  int m_nSlave = -1;
  std::string m_sLink;
  std::string m_sError;
};

}  // namespace hostboard
