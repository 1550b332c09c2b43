// The model interface's routines that the fault manager answers: a fault's
// entries and the protocol as the list views take it. The signatures are
// those of the interface's table (Net/ModelInterface.h); on a pupil's
// workstation, or without the fault service, each answers 0.
#include <algorithm>
#include <cstring>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultRecords.h"
#include "Net/ModelInterface.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"

static_assert(sizeof(FaultListEntry) == sizeof(FaultListTransferRecord));

namespace {

Heaven* ServedManager() {
  if (ExchangeMode() == Exchange::Pupil) return nullptr;
  FaultManagerFacade* f = GetFaultManager();
  return f ? &f->Manager() : nullptr;
}

// The protocol's entries of a mask, in event-number order.
std::vector<std::pair<int32_t, FaultEvent>> Entries(const Heaven& h, int32_t mask) {
  auto list = h.ListEvents(mask);
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.number < b.second.number; });
  return list;
}

}  // namespace

// The current fault (not repaired) of the object or rolling unit with the key.
int32_t rpcfaultGetObjectFault(int32_t key, int32_t* fault) {
  *fault = 0;
  const Heaven* h = ServedManager();
  const BodyFault* f = h ? h->FindActiveFaultOn(key) : nullptr;
  if (f == nullptr) return 0;
  *fault = f->key;
  return 1;
}

int32_t rpcfaultGetEventCount(int32_t fault, int32_t* count) {
  *count = 0;
  Heaven* h = ServedManager();
  BodyFault* f = h ? h->FindByKey(fault) : nullptr;
  if (f == nullptr) return 0;
  *count = f->EventCount(true);
  return 1;
}

int32_t rpcfaultGetListCount(int32_t mask, int32_t* count) {
  *count = 0;
  const Heaven* h = ServedManager();
  if (h == nullptr) return 0;
  *count = static_cast<int32_t>(h->ListEvents(mask).size());
  return 1;
}

int32_t rpcfaultGetList(int32_t mask, int32_t room, FaultListEntry* out, int32_t* filled) {
  *filled = 0;
  const Heaven* h = ServedManager();
  if (h == nullptr || room <= 0) return 0;
  std::memset(out, 0, sizeof(FaultListEntry) * static_cast<size_t>(room));
  const auto entries = Entries(*h, mask);
  const size_t n = std::min(entries.size(), static_cast<size_t>(room));
  for (size_t i = 0; i < n; ++i) {
    const auto& [key, e] = entries[i];
    FaultListTransferRecord rec;
    std::memset(&rec, 0, sizeof rec);
    const BodyFault* f = h->FindByKey(key);
    if (f == nullptr) f = h->FindRemovedByKey(key);
    if (f != nullptr) {
      const std::string name = f->Name();
      std::memcpy(rec.faultName, name.data(), std::min(name.size(), sizeof rec.faultName - 1));
      int32_t station = 0, other = 0;
      if (FaultPlaceStations(FaultPlace(*f), station, other)) {
        rec.station = station;
        rec.otherStation = other;
      }
    }
    e.ToTransfer(rec);
    rec.faultKey = key;
    std::memcpy(&out[i], &rec, sizeof rec);
  }
  *filled = static_cast<int32_t>(n);
  return 1;
}
