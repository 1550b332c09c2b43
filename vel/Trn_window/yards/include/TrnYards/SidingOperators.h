#pragma once
// The siding operators on the workstation that owns the model: which
// participant has a shunting task or work window (kind 1) of a siding open,
// so that two workstations never plan the same siding; and the siding
// messages a yard sends. Model side, under the model lock; per game.
#include <cstdint>
#include <string>
#include <vector>

class TDescrShipYard;

struct SidingOperatorRecord {
  std::string operatorName;  // participant name; empty without participants
  std::string siding;        // siding key
  int32_t kind = 0;
  friend bool operator==(const SidingOperatorRecord&, const SidingOperatorRecord&) = default;
};

void AddSidingOperator(const SidingOperatorRecord& record);
// Erases the first equal record (none: nothing); the notice follows either
// way.
void RemoveSidingOperator(const SidingOperatorRecord& record);
// For kind 1: a one-shot task of the next second sends the yard's siding
// message of kind 2 with value 0.
void NotifySidingOperatorChange(const SidingOperatorRecord& record);
// The operator of the first record of that siding and kind, or none.
const std::string* SidingOperatorName(const std::string& siding, int32_t kind);
const std::vector<SidingOperatorRecord>& SidingOperators();

// A siding message as the yard sends it.
struct SentSidingMessage {
  std::string siding;
  int32_t kind = 0;
  int32_t value = 0;
};
// Sends the yard's message of that kind and value. Until the siding
// messages travel between workstations this records the message (and
// traces it); false when there is no yard.
bool SendSidingMessage(const TDescrShipYard* yard, int32_t kind, int32_t value);
// The messages sent in this game, oldest first.
const std::vector<SentSidingMessage>& SentSidingMessages();
