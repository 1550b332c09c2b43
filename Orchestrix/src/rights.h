#pragma once
// What a workstation may view and control, and with which peers it shares
// the train graph: the values of the rights sections, "ГИД" "лист" and
// "СвязьГИД" "Полномочия", computed from the participants' roles, the
// game's role-rights description and the game's areas.
#include "com/Orchestrix.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orchestrix {

struct AreaStation {
  int32_t num, esr, kind;  // kind as EnumStationType
};
using AreaTable = std::vector<std::vector<AreaStation>>;

// The areas of a game in area order; an area the game cannot give is empty.
AreaTable ReadAreaTable(ISimulatorPolygon* game);

// ESR codes 700..799 never appear in a train-graph list or a range.
inline bool IsSpecialEsr(int32_t esr) { return esr >= 700 && esr <= 799; }

// Numbers in ascending order separated by single blanks.
std::string StationSetText(const std::set<int32_t>& set);

// Strict ordering of roles for the lists of several roles.
bool RoleOrderLess(const tagGameRole& a, const tagGameRole& b, const AreaTable& areas);

// Index of the area whose first station has `key` as number or ESR; -1.
int AreaOfKey(const AreaTable& areas, int32_t key);
int AreaOfRole(const AreaTable& areas, const tagGameRole& role);
int32_t StationBefore(const AreaTable& areas, int32_t key);
int32_t StationAfter(const AreaTable& areas, int32_t key);

// A rights section of the teacher's file.
struct RightsSection {
  std::string name;  // SectionKeyName
  std::set<int32_t> view, control, dispatcher;
  bool hasRoleType = false;
  int32_t roleType = 0;
  std::string user;  // the participant's name bytes (UTF-8)
};

// The sections of the pupils: the rights-file variant when the game has a
// role-rights description, else the role variant. `direct` collects the
// stations given direct control.
std::vector<RightsSection> PupilRightsSections(ISimulatorGame* game, const std::vector<tagPartData>& parts,
                                               const AreaTable& areas, std::vector<int32_t>& direct);

// "ГИД" "лист" of a pupil with these roles; empty for none.
std::string TrainGraphList(ISimulatorGame* game, const std::vector<tagGameRole>& roles, const AreaTable& areas);
// "СвязьГИД" "Полномочия" of a pupil; empty for none.
std::string ExchangePermissions(ISimulatorGame* game, const std::vector<tagGameRole>& roles, const std::string& list,
                                const AreaTable& areas);

}  // namespace orchestrix
