#pragma once
// The siding operators on the workstation that owns the model: which
// participant has a shunting task or work window (kind 1) of a siding open,
// so that two workstations never plan the same siding. Model side, under
// the model lock; per game.
#include <cstdint>
#include <string>
#include <vector>

#include "TrnYards/SidingMessages.h"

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
// The participant's workstation is gone: its records go (each told as a
// removal), and a shunting work it left paused on such a siding goes on,
// so that no siding stays held by nobody.
void ReleaseSidingsOf(const std::string& participant);
