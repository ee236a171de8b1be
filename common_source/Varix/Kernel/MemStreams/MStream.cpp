/*
 * Reads and writes bytes through a begin, position and end pointer over one buffer. Reads and
 * skips go through Available, which may call Refill for more; writes grow the buffer through
 * Resize and Reallocate. Failures collect as bits in m_dwError, and callers also see them as a
 * short count or a null pointer.
 */
#include "Varix/Kernel/MemStreams/MStream.h"

#include <cstring>

void CMStream::Open(EOpenMode eMode, BYTE* pbyBuffer, DWORD dwLength) {
  VARIX_ASSERT(m_eStatus == stClose);
  m_pbyBegin = pbyBuffer;
  m_pbyPosition = pbyBuffer;
  m_pbyEnd = pbyBuffer + dwLength;
  m_eStatus = eMode == omRead ? stOpenRead : stOpenWrite;
}

DWORD CMStream::Available(DWORD dwLength) {
  DWORD dwRemaining = GetRemaining();
  if (dwLength <= dwRemaining) return dwLength;
  // Asks only for the shortfall: with 4 bytes left and 10 wanted, Refill gets 6. If none arrive,
  // the answer is 4 and the short-data bit is set.
  if (Refill(dwLength - dwRemaining)) dwRemaining = GetRemaining();
  if (dwLength <= dwRemaining) return dwLength;
  m_dwError |= kdwErrorShortData;
  return dwRemaining;
}

DWORD CMStream::Read(void* pvData, DWORD dwLength) {
  VARIX_ASSERT(IsOpen());
  const DWORD dwRead = Available(dwLength);
  if (dwRead != 0) std::memcpy(pvData, m_pbyPosition, dwRead);
  m_pbyPosition += dwRead;
  VARIX_ASSERT(m_pbyPosition <= m_pbyEnd || dwRead == 0);
  return dwRead;
}

DWORD CMStream::Skip(DWORD dwLength) {
  VARIX_ASSERT(IsOpen());
  const DWORD dwSkipped = Available(dwLength);
  m_pbyPosition += dwSkipped;
  VARIX_ASSERT(m_pbyPosition <= m_pbyEnd || dwSkipped == 0);
  return dwSkipped;
}

DWORD CMStream::Write(const void* pvData, DWORD dwLength) {
  VARIX_ASSERT(m_eStatus == stOpenWrite);
  // All or nothing: without room, no byte is written. At offset 90, 20 bytes with a growth step of
  // 64 resize to 174, so small writes do not each reallocate.
  if (dwLength > GetRemaining() && !Resize(GetOffset() + dwLength + m_dwGrowthStep)) return 0;
  if (dwLength != 0) std::memcpy(m_pbyPosition, pvData, dwLength);
  m_pbyPosition += dwLength;
  VARIX_ASSERT(m_pbyBegin <= m_pbyPosition && m_pbyPosition <= m_pbyEnd);
  return dwLength;
}

IDeserializer& CMStream::GetBool(bool& rbValue) {
  uint8_t byValue = 0;
  // On a short read the caller's value stays as it was.
  if (Read(&byValue, 1) == 1) rbValue = byValue != 0;
  return *this;
}

const BYTE* CMStream::GetConstDataPointer(DWORD dwLength) const {
  VARIX_ASSERT(IsOpen());
  VARIX_ASSERT(m_pbyBegin != nullptr);
  return dwLength <= GetRemaining() ? m_pbyPosition : nullptr;
}

BYTE* CMStream::GetDataPointer(DWORD dwLength) {
  VARIX_ASSERT(IsOpen());
  if (dwLength <= GetRemaining()) return m_pbyPosition;
  VARIX_ASSERT(m_eStatus == stOpenWrite);
  return Resize(GetOffset() + dwLength + m_dwGrowthStep) ? m_pbyPosition : nullptr;
}

BOOL CMStream::Resize(DWORD dwNewSize) {
  VARIX_ASSERT(m_eStatus == stOpenWrite);
  BYTE* pbyNew = Reallocate(m_pbyBegin, dwNewSize);
  if (pbyNew == nullptr) {
    m_dwError |= kdwErrorNoRoom;
    return FALSE;
  }
  DWORD dwOffset = GetOffset();
  // After shrinking, the position stops at the new end: offset 100 in a size of 60 becomes 60.
  if (dwOffset > dwNewSize) dwOffset = dwNewSize;
  m_pbyBegin = pbyNew;
  m_pbyPosition = pbyNew + dwOffset;
  m_pbyEnd = pbyNew + dwNewSize;
  return TRUE;
}

template <typename TChar>
void CMStream::PutText(const TChar* pText) {
  const DWORD dwErrorBefore = m_dwError;
  for (; *pText != 0; ++pText) {
    if (Write(pText, sizeof(TChar)) != sizeof(TChar)) return;
  }
  // Compared with the value on entry, so an error left by an earlier call does not suppress the
  // terminator.
  if (m_dwError == dwErrorBefore) {
    const TChar kTerminator = 0;
    Write(&kTerminator, sizeof(TChar));
  }
}

template <typename TString>
void CMStream::GetText(TString& rsText) {
  typedef typename TString::value_type TChar;
  rsText.clear();
  do {
    TChar ch = 0;
    if (Read(&ch, sizeof(TChar)) != sizeof(TChar) || ch == 0) return;
    rsText.push_back(ch);
  } while (m_pbyPosition < m_pbyEnd && m_dwError == 0);
}

// The template bodies are visible only here, so another character type needs its own instantiation
// line.
template void CMStream::PutText<char>(const char*);
template void CMStream::PutText<char32_t>(const char32_t*);
template void CMStream::GetText<std::string>(std::string&);
template void CMStream::GetText<std::u32string>(std::u32string&);
