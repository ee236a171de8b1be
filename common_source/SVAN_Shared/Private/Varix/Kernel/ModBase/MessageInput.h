#pragma once
// Anything a message can be given to: a task, a level manager, the dummy input.
class CMessage;

class CMessageInput {
 public:
  virtual int Receive(CMessage& roMsg) = 0;
  virtual ~CMessageInput() = default;
};
