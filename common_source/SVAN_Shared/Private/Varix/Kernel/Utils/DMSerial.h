#pragma once
// Base of every serialisable object. A serialised object is a 16-bit class id on a 4-byte
// boundary of the address, followed by the body that the class writes. Readers create the
// object of the class that the stream names from the registered class descriptors.
//
// Stored data is not trusted: alignment fill, class ids and bodies that run past the data
// give null or FALSE with a diagnostic, never a read outside the buffer.
#include "Varix/Kernel/MemStreams/MStream.h"
#include "Varix/Kernel/Utils/RTClassInfo.h"
#include "Varix/Kernel/Utils/RTTIBase.h"

class CDMSerial : public CRTTIBase {
 public:
  virtual ~CDMSerial() = default;

  // Null for an object that is not serialisable.
  virtual const SRTClassInfo* GetClassInfo() const { return nullptr; }
  virtual BOOL ReleaseResource() { return TRUE; }
  virtual BOOL Read(CMStream& roStream);
  virtual BOOL Write(CMStream& roStream);
  // Reads the body again into this object.
  virtual BOOL RefreshPosition(CMStream& roStream);
  virtual BOOL SkipBody(CMStream& roStream);
  // Reads and checks the class id; classes that know their body's length step over it too.
  virtual BOOL ReadHeader(CMStream& roStream);

  static BOOL RegisterClass(const SRTClassInfo* poInfo);

  // Aligns, reads the class id and the body. With poExisting, the stream must name its class
  // and poExisting is the result; otherwise a new object of the named class. Null when the
  // class is unknown or wrong, or the body fails (a new object is destroyed then).
  static CDMSerial* ReadObject(CDMSerial* poExisting, CMStream& roStream);
  BOOL ReadObjectInto(CMStream& roStream);
  BOOL WriteObject(CMStream& roStream);

 protected:
  // SeekEven on data that may end before the next boundary: FALSE (stream untouched) then.
  static BOOL SeekEvenInData(CMStream& roStream, const char* pszCaller);
  // Aligns and reads a class id; FALSE with a diagnostic when the data ends first.
  static BOOL ReadClassId(CMStream& roStream, WORD& rwClassId, const char* pszCaller);
};
