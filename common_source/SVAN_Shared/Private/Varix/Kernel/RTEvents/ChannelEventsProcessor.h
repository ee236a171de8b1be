#pragma once
// Receiver of the channel events that reach a router from other routers: a list (first,
// last) of pool events that the processor now owns.
class CLinkedEvent;

class IChannelEventsProcessor {
 public:
  virtual ~IChannelEventsProcessor() = default;
  virtual void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) = 0;
};

// What a router uses when its module installs no processor of its own: it discards.
class CDefaultChannelEventsProcessor : public IChannelEventsProcessor {
 public:
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;
};
