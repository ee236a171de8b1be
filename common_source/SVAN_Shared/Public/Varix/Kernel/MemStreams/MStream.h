#pragma once
// A cursor over a byte buffer that someone else owns, with typed puts and gets. A read stream
// is a view: objects read from it may keep pointers into the buffer, so nothing is copied.
// Values are copied byte for byte; stored data is little-endian, as the board and the host are.
// Short data and missing room set error bits that the stream never clears; the caller checks
// the counts or the bits. Moving the cursor outside the buffer is a caller's fault (asserted):
// callers that take offsets from stored data check them against GetRemaining() first.
#include <cstdint>
#include <string>

#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class ISerializer {
 public:
  virtual ~ISerializer() = default;

  virtual ISerializer& PutUInt8(uint8_t byValue) = 0;
  virtual ISerializer& PutInt8(int8_t chValue) = 0;
  virtual ISerializer& PutBool(bool bValue) = 0;
  virtual ISerializer& PutChar(char cValue) = 0;
  virtual ISerializer& PutInt16(int16_t shValue) = 0;
  virtual ISerializer& PutUInt16(uint16_t wValue) = 0;
  virtual ISerializer& PutInt32(int32_t iValue) = 0;
  virtual ISerializer& PutUInt32(uint32_t dwValue) = 0;
  virtual ISerializer& PutBool32(BOOL bValue) = 0;
  virtual ISerializer& PutFloat(float fValue) = 0;
  virtual ISerializer& PutWChar(char32_t wcValue) = 0;

  virtual void PutString(const char* pszText) = 0;
  virtual void PutWString(const char32_t* pwszText) = 0;

  virtual DWORD Write(const void* pvData, DWORD dwLength) = 0;
};

class IDeserializer {
 public:
  virtual ~IDeserializer() = default;

  virtual IDeserializer& GetUInt8(uint8_t& rbyValue) = 0;
  virtual IDeserializer& GetInt8(int8_t& rchValue) = 0;
  virtual IDeserializer& GetBool(bool& rbValue) = 0;
  virtual IDeserializer& GetChar(char& rcValue) = 0;
  virtual IDeserializer& GetInt16(int16_t& rshValue) = 0;
  virtual IDeserializer& GetUInt16(uint16_t& rwValue) = 0;
  virtual IDeserializer& GetInt32(int32_t& riValue) = 0;
  virtual IDeserializer& GetUInt32(uint32_t& rdwValue) = 0;
  virtual IDeserializer& GetBool32(BOOL& rbValue) = 0;
  virtual IDeserializer& GetFloat(float& rfValue) = 0;
  virtual IDeserializer& GetWChar(char32_t& rwcValue) = 0;

  virtual void GetString(std::string& rsText) = 0;
  virtual void GetWString(std::u32string& rsText) = 0;

  virtual DWORD Read(void* pvData, DWORD dwLength) = 0;
  virtual DWORD Skip(DWORD dwLength) = 0;
};

class CMStream : public ISerializer, public IDeserializer {
 public:
  enum EOpenMode { omRead = 0, omWrite = 1 };
  enum EStatus { stClose = 0, stOpenRead = 1, stOpenWrite = 2 };

  static constexpr DWORD kdwErrorShortData = 2;  // a read or skip ran past the end
  static constexpr DWORD kdwErrorNoRoom = 4;     // the buffer failed to grow

  explicit CMStream(DWORD dwGrowthStep = 0) : m_dwGrowthStep(dwGrowthStep) {}
  CMStream(const CMStream&) = delete;
  CMStream& operator=(const CMStream&) = delete;

  void Open(EOpenMode eMode, BYTE* pbyBuffer, DWORD dwLength);
  // Read streams only ever read: the buffer is not written through.
  void OpenRead(const BYTE* pbyBuffer, DWORD dwLength) {
    Open(omRead, const_cast<BYTE*>(pbyBuffer), dwLength);
  }
  void Close() { m_eStatus = stClose; }

  ISerializer& PutUInt8(uint8_t byValue) override { return PutValue(byValue); }
  ISerializer& PutInt8(int8_t chValue) override { return PutValue(chValue); }
  ISerializer& PutBool(bool bValue) override { return PutValue(static_cast<uint8_t>(bValue)); }
  ISerializer& PutChar(char cValue) override { return PutValue(cValue); }
  ISerializer& PutInt16(int16_t shValue) override { return PutValue(shValue); }
  ISerializer& PutUInt16(uint16_t wValue) override { return PutValue(wValue); }
  ISerializer& PutInt32(int32_t iValue) override { return PutValue(iValue); }
  ISerializer& PutUInt32(uint32_t dwValue) override { return PutValue(dwValue); }
  ISerializer& PutBool32(BOOL bValue) override { return PutValue(bValue); }
  ISerializer& PutFloat(float fValue) override { return PutValue(fValue); }
  ISerializer& PutWChar(char32_t wcValue) override { return PutValue(wcValue); }
  void PutString(const char* pszText) override { PutText(pszText); }
  void PutWString(const char32_t* pwszText) override { PutText(pwszText); }
  DWORD Write(const void* pvData, DWORD dwLength) override;

  IDeserializer& GetUInt8(uint8_t& rbyValue) override { return GetValue(rbyValue); }
  IDeserializer& GetInt8(int8_t& rchValue) override { return GetValue(rchValue); }
  IDeserializer& GetBool(bool& rbValue) override;
  IDeserializer& GetChar(char& rcValue) override { return GetValue(rcValue); }
  IDeserializer& GetInt16(int16_t& rshValue) override { return GetValue(rshValue); }
  IDeserializer& GetUInt16(uint16_t& rwValue) override { return GetValue(rwValue); }
  IDeserializer& GetInt32(int32_t& riValue) override { return GetValue(riValue); }
  IDeserializer& GetUInt32(uint32_t& rdwValue) override { return GetValue(rdwValue); }
  IDeserializer& GetBool32(BOOL& rbValue) override { return GetValue(rbValue); }
  IDeserializer& GetFloat(float& rfValue) override { return GetValue(rfValue); }
  IDeserializer& GetWChar(char32_t& rwcValue) override { return GetValue(rwcValue); }
  void GetString(std::string& rsText) override { GetText(rsText); }
  void GetWString(std::u32string& rsText) override { GetText(rsText); }
  DWORD Read(void* pvData, DWORD dwLength) override;
  DWORD Skip(DWORD dwLength) override;

  // Moves the cursor to the next multiple of 4 of its address. Writing fills the gap with
  // zeros (so that written data is the same every time); reading must not pass the end.
  void SeekEven();
  void SeekFromCurrent(int32_t iOffset) { SeekToOffset(static_cast<int64_t>(GetOffset()) + iOffset); }
  void SeekFromBegin(int32_t iOffset) {
    VARIX_ASSERT(iOffset >= 0);
    SeekToOffset(iOffset);
  }
  // Bytes from the cursor up to the next 4-byte boundary of its address.
  DWORD GetAlignFill() const { return static_cast<DWORD>(-reinterpret_cast<uintptr_t>(m_pbyPosition) & 3u); }

  // The cursor when at least dwLength bytes follow it, else null; the cursor stays.
  const BYTE* GetConstDataPointer(DWORD dwLength) const;
  // As above; a write stream grows to make the room, or sets kdwErrorNoRoom and gives null.
  BYTE* GetDataPointer(DWORD dwLength);
  BOOL Resize(DWORD dwNewSize);

  EStatus GetStatus() const { return m_eStatus; }
  bool IsOpen() const { return m_eStatus != stClose; }
  DWORD GetError() const { return m_dwError; }
  const BYTE* GetBegin() const { return m_pbyBegin; }
  const BYTE* GetPosition() const { return m_pbyPosition; }
  DWORD GetOffset() const { return static_cast<DWORD>(m_pbyPosition - m_pbyBegin); }
  DWORD GetLength() const { return static_cast<DWORD>(m_pbyEnd - m_pbyBegin); }
  // Bytes between the cursor and the end; 0 when the cursor lies past it.
  DWORD GetRemaining() const {
    return m_pbyPosition < m_pbyEnd ? static_cast<DWORD>(m_pbyEnd - m_pbyPosition) : 0;
  }

 protected:
  // A buffer of dwNewSize bytes holding the old buffer's data, or null when it cannot grow.
  virtual BYTE* Reallocate(BYTE* pbyOld, DWORD dwNewSize) = 0;
  // Nonzero when dwMissing more bytes have been made available after the end.
  virtual BOOL Refill(DWORD dwMissing) = 0;

 private:
  template <typename T>
  ISerializer& PutValue(const T& rValue) {
    Write(&rValue, sizeof(T));
    return *this;
  }
  template <typename T>
  IDeserializer& GetValue(T& rValue) {
    Read(&rValue, sizeof(T));
    return *this;
  }
  template <typename TChar>
  void PutText(const TChar* pText);
  template <typename TString>
  void GetText(TString& rsText);

  // dwLength shortened to what is there, after asking the refill hook for the rest.
  DWORD Available(DWORD dwLength);
  void SeekToOffset(int64_t llOffset);

  DWORD m_dwGrowthStep;
  BYTE* m_pbyBegin = nullptr;
  BYTE* m_pbyPosition = nullptr;
  BYTE* m_pbyEnd = nullptr;
  DWORD m_dwError = 0;
  EStatus m_eStatus = stClose;
};

inline void CMStream::SeekToOffset(int64_t llOffset) {
  VARIX_ASSERT(IsOpen());
  VARIX_ASSERT(llOffset >= 0 && llOffset <= static_cast<int64_t>(GetLength()));
  m_pbyPosition = m_pbyBegin + llOffset;
}

inline void CMStream::SeekEven() {
  VARIX_ASSERT(IsOpen());
  const DWORD dwFill = GetAlignFill();
  if (dwFill == 0) return;
  if (m_eStatus == stOpenWrite) {
    static const BYTE kabyZeros[3] = {0, 0, 0};
    Write(kabyZeros, dwFill);
    return;
  }
  VARIX_ASSERT(dwFill <= GetRemaining());
  m_pbyPosition += dwFill;
}
