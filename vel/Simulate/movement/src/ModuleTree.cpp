// The list of station modules that the module tree of a workstation shows:
// one per station code of the composition, in station order.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "rpc/Server.h"

namespace {

// A module counts for the workstation when one of its code's stations
// gives it a view, direct or dispatcher right. On the teacher's server a
// pupil's call is judged by its own session row even when it names no
// workstation; a call on this workstation with no name lists every module.
bool ModuleAllowed(int32_t code, const char* client) {
  const bool named = client != nullptr && client[0] != '\0';
  if (!named && !rpc::CurrentCallPeer().remote) return true;
  for (const uint8_t number : StationNumbersOfCode(code))
    if (SessionHasStationRights(number, client, kRightView | kRightDirect | kRightDispatcher)) return true;
  return false;
}

std::vector<int32_t> AllowedModules(const char* client) {
  std::vector<int32_t> codes;
  StationCodes(codes);
  std::vector<int32_t> allowed;
  for (const int32_t code : codes)
    if (ModuleAllowed(code, client)) allowed.push_back(code);
  return allowed;
}

}  // namespace

// Too small an array (or none) asks for the number only: it comes back in
// the count with the answer 0. Otherwise the items are filled and their
// number is both the count and the answer.
int32_t rpcgetModuleTree(int32_t* count, ModuleTreeItem* items, const char* client) {
  if (count == nullptr) return 0;
  const std::vector<int32_t> modules = AllowedModules(client);
  const int32_t number = static_cast<int32_t>(modules.size());
  if (items == nullptr || *count < number) {
    *count = number;
    return 0;
  }
  for (int32_t i = 0; i < number; ++i) {
    ModuleTreeItem item{};
    FormatStationName(modules[static_cast<size_t>(i)], item.name, sizeof item.name);
    item.value = modules[static_cast<size_t>(i)];
    std::memcpy(&items[i], &item, sizeof item);
  }
  *count = number;
  return number;
}

int32_t rpcgetModuleCount() {
  std::vector<int32_t> codes;
  return static_cast<int32_t>(StationCodes(codes));
}
