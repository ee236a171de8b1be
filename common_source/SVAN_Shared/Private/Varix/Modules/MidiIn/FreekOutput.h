#pragma once
// Alternate outputs of the MIDI in router, one table for the whole process: a channel with a
// link also sends each of its events that pass the input filter to the link's task, as a
// message of kind 0 carrying the event word. A link is an out-link of the target task itself,
// connected to that task; channels that target the same task share one link.
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Modules/MidiIn/MidiIn.h"

class CMidiInRouterTASK::CFreekOutput {
 public:
  static constexpr unsigned kuChannels = 16;
  static constexpr WORD kwMsgId = 0x804A;

  // Links the channel (0-15) to the task, or releases its link when the task is null.
  // Answers 1 when the channel's link changed, 0 when nothing did (or the channel is out of
  // range).
  static int SetTheOut(unsigned uChannel, CTask* poTask);
  // A set flag names the channel's new link "AlternateOutp" with the channel number 01-16.
  static void SetNumberedName(unsigned uChannel, BYTE byOn);
  static COutLinkMono* GetOut(unsigned uChannel);
  // Inline: the router asks for every event it parses.
  static void Send(unsigned uChannel, DWORD dwEventWord) {
    if (uChannel < kuChannels && sm_aoEntries[uChannel].m_poFreekOutput)
      sm_aoEntries[uChannel].m_poFreekOutput->SendValue(0, dwEventWord);
  }
  // Forgets every link; their tasks own and delete them.
  static void Forget();

 private:
  struct SEntry {
    COutLinkMono* m_poFreekOutput;
    BYTE m_byNumberedName;
  };
  static CTask* TargetOf(const COutLinkMono* pkoOut);
  static bool SharedWithOtherChannel(unsigned uChannel);
  static void Release(unsigned uChannel);
  static COutLinkMono* LinkTo(unsigned uChannel, CTask* poTask);

  static SEntry sm_aoEntries[kuChannels];
};
