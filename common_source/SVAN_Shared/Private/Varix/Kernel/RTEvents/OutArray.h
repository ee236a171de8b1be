#pragma once
// The outputs of a router: one per connected receiving router, each with the sender's
// output tracks linked to it in ascending priority. Enabled outputs come first.
#include "Varix/Kernel/Utils/VarixTypes.h"

class COutLinkMono;
class CRTRouter;
class CTrackBase;

class CProgrammableOutput {
 public:
  CProgrammableOutput() = default;
  // The track array must already be gone (FreeTracks).
  virtual ~CProgrammableOutput();
  CProgrammableOutput(const CProgrammableOutput&) = delete;
  // Moves: the source's track array comes over and the source holds none afterwards.
  CProgrammableOutput& operator=(CProgrammableOutput& roSource);

  void Init(unsigned uNumTracks, COutLinkMono* poOutLink, CRTRouter* poReceiver);
  void FreeTracks();

  // Inserted after every track of lower or equal priority. False (with a diagnostic) when
  // the track is already linked here, so the array can never overflow.
  bool AddTrack(CTrackBase* poTrack);
  void RemoveTrack(CTrackBase* poTrack);
  bool HasTrack(const CTrackBase* pkoTrack) const;

  CRTRouter* GetReceiver() const { return m_poReceiver; }
  COutLinkMono* GetOutLink() const { return m_poOutLink; }
  // Null-terminated, in the order Flush chains them.
  CTrackBase* const* GetTracks() const { return m_ppoTracksToGoOut; }

 private:
  CRTRouter* m_poReceiver = nullptr;
  COutLinkMono* m_poOutLink = nullptr;
  CTrackBase** m_ppoTracksToGoOut = nullptr;
  unsigned m_uNumTracks = 0;
};

class COutputArray {
 public:
  static constexpr unsigned kuGrowBy = 4;

  explicit COutputArray(unsigned uTracksPerOutput);
  virtual ~COutputArray();
  COutputArray(const COutputArray&) = delete;
  COutputArray& operator=(const COutputArray&) = delete;

  CProgrammableOutput* Add(CRTRouter* poReceiver, COutLinkMono* poOutLink, BOOL bEnable);
  // Both move outputs: the pointer designates the output's new place afterwards.
  void Enable(CProgrammableOutput*& rpoProgOut);
  void Disable(CProgrammableOutput*& rpoProgOut);
  bool IsEnabled(const CProgrammableOutput* pkoProgOut) const;
  void Remove(CProgrammableOutput* poProgOut);
  CProgrammableOutput* Find(const CRTRouter* pkoReceiver) const;

  unsigned GetNumOutputs() const { return m_uNumOutputs; }
  unsigned GetNumEnabled() const { return m_uFirstDisabled; }
  CProgrammableOutput& GetAt(unsigned uIndex) const { return m_paoOutputs[uIndex]; }

 private:
  unsigned IndexOf(const CProgrammableOutput* pkoOutput) const;
  void Grow();

  CProgrammableOutput* m_paoOutputs;
  unsigned m_uFirstDisabled = 0;
  unsigned m_uCapacity = kuGrowBy;
  unsigned m_uNumOutputs = 0;
  const unsigned m_kuTracksPerOutput;
};
