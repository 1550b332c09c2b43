// Procedure 141 and the workstation's fetch of the stations' labels.
#include "Net/StationLabels.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "Net/ModelInterface.h"
#include "Net/ParticipantManager.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "com/Orchestrix.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

// Empty means that all six bytes are zero, the state in which StationLabelRequest sends each name
// out.
bool LabelEmpty(const char (&name)[6]) {
  return std::all_of(std::begin(name), std::end(name), [](char c) { return c == '\0'; });
}

}  // namespace

// Each entry's name gets at most six bytes of its role's name, zero-filled
// after a shorter one; an entry whose role the game does not know keeps
// its bytes. A size that is not a whole number of entries writes nothing.
void rpcgetRoleShortNames(int32_t size, char* entries) {
  constexpr int32_t kEntry = static_cast<int32_t>(sizeof(RoleShortNameEntry));
  if (!entries || size <= 0 || size % kEntry != 0) return;
  com::ComPtr<ISimulatorGame> game = ActiveSimulatorGame();
  if (!game) return;
  CParticipantManager manager;
  if (FAILED(manager.Attach())) return;
  qz::ByteReader in(entries, static_cast<size_t>(size));
  // The reader takes 4 + 4 + 6 bytes a turn while `at` advances by the entry size. The two stay in
  // step only as long as an entry is exactly these 14 bytes, without padding.
  for (int32_t at = 0; at < size; at += kEntry) {
    const int32_t code = in.I32();
    const int32_t role = in.I32();
    (void)in.View(6);
    if (!in.ok()) break;
    uint8_t* title = nullptr;
    int32_t length = 0;
    // The entry holds the station code before the role, but the call takes the role first.
    const HRESULT hr = manager.pIPM->GetRoleName(game.Get(), role, code, &title, &length);
    if (SUCCEEDED(hr) && title && length > 0) {
      const size_t n = strnlen(reinterpret_cast<const char*>(title), static_cast<size_t>(length));
      if (n > 0) {
        char* name = entries + at + offsetof(RoleShortNameEntry, Name);
        std::memset(name, 0, 6);
        // A name of six bytes or more fills the field and leaves no terminating zero, so readers
        // must bound the length, as the summary in FetchStationLabels does with strnlen.
        std::memcpy(name, title, std::min<size_t>(n, 6));
      }
    }
    // Freed in each turn, also after a failed call or an empty name; null is accepted.
    CoTaskMemFree(title);
  }
}

// A station without a record still gets a zeroed entry, because ApplyStationLabels finds the
// station by position alone: entry 0 is station 1, entry 4 is station 5.
std::vector<RoleShortNameEntry> StationLabelRequest() {
  std::vector<RoleShortNameEntry> entries;
  const int32_t count = StationCount();
  for (int32_t n = 1; n <= count; ++n) {
    RoleShortNameEntry e{};
    if (const StationRecord* s = StationRecordByIndex(n)) {
      e.StationCode = s->EsrCode;
      e.RoleCode = s->RoleFlags;
    }
    entries.push_back(e);
  }
  return entries;
}

bool ApplyStationLabels(const std::vector<RoleShortNameEntry>& answer) {
  // Positions stand for stations only while both counts agree; otherwise no label is touched.
  if (static_cast<int32_t>(answer.size()) != StationCount()) return false;
  for (size_t i = 0; i < answer.size(); ++i) {
    const RoleShortNameEntry e = answer[i];
    // A name that came back empty leaves the station the label it already has.
    if (LabelEmpty(e.Name)) continue;
    if (StationRecord* s = StationRecordByIndex(static_cast<int32_t>(i) + 1)) std::memcpy(s->Label, e.Name, sizeof s->Label);
  }
  return true;
}

void FetchStationLabels() {
  if (!IsSimulatorMode()) return;
  std::vector<RoleShortNameEntry> entries = StationLabelRequest();
  if (entries.empty()) return;
  try {
    // The vector is both request and answer: the codes go out in it and the names are written into
    // the same entries. If the call throws, the stations keep their labels, since nothing is
    // applied before it returns.
    model::rpcgetRoleShortNames(static_cast<int32_t>(entries.size() * sizeof(RoleShortNameEntry)),
                                reinterpret_cast<char*>(entries.data()));
  } catch (const std::exception& e) {
    LogError("Метки станций не получены: %s", e.what());
    return;
  }
  ApplyStationLabels(entries);
  // The labels as the stations hold them now, for the run's summary.
  std::string line = "Метки станций:";
  // Station numbers start at 1, so the first one printed follows the colon with a space and later
  // ones with a comma.
  for (int32_t n = 1; n <= StationCount(); ++n)
    if (const StationRecord* s = StationRecordByIndex(n))
      line += std::string(n > 1 ? ", " : " ") + std::string(s->StationName, strnlen(s->StationName, sizeof s->StationName)) +
              " \"" + std::string(s->Label, strnlen(s->Label, sizeof s->Label)) + "\"";
  DebugTrace().PrintText(line.c_str());
  DebugTrace().Flush();
}
