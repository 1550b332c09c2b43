#pragma once
// The siding messages the sample's siding delivered in this test program,
// as an open window of the siding sees them (kind, value), oldest first.
#include <memory>
#include <string>
#include <vector>

#include "TrnYards/SidingMessages.h"

struct SentSidingMessage {
  std::string siding;
  int32_t kind = 0;
  int32_t value = 0;
};

class SidingMessageLog final : public SidingEventWindow {
 public:
  using SidingEventWindow::SidingEventWindow;
  void SidingEvent(const SidingMessage& message) override {
    messages.push_back({Siding(), static_cast<int32_t>(message.kind), message.value});
  }
  std::vector<SentSidingMessage> messages;
};

// The log of the sample's siding "ПНП1" at station 1, opened on first use
// and kept for the program's run.
inline SidingMessageLog& SampleSidingLog() {
  static SidingMessageLog log(std::string("ПНП1") + static_cast<char>(1));
  return log;
}
inline const std::vector<SentSidingMessage>& SentSidingMessages() { return SampleSidingLog().messages; }
