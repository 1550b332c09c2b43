// The objects offered by the choice of a faulty object.
#include "Lgk/FaultObjectChoice.h"

#include <exception>
#include <set>

#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {

// The lower-case letter of a 1251 byte.
unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 0x20);  // А..Я
  // Ё lies outside the А..Я block and its lower-case letter is 0x10 away, not 0x20, so it needs
  // its own case.
  if (c == 0xA8) return 0xB8;                                                // Ё
  return c;
}

bool IsCodeOfThe700s(int32_t code) { return code >= 700 && code <= 799; }

// Gives 0 both for an object without a fault and for a failed call, so one error does not stop the
// whole list.
int32_t FaultOfObject(uint32_t address) {
  int32_t fault = 0;
  try {
    if (model::rpcfaultGetObjectFault(static_cast<int32_t>(address), &fault) == 0) return 0;
  } catch (const std::exception& e) {
    LogError("Неисправность объекта %u: %s", static_cast<unsigned>(address), e.what());
    return 0;
  }
  return fault;
}

}  // namespace

// Returns the byte offset of the first match: "бв" in "АБВ" gives 1. An empty part matches at 0.
size_t FindTextIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return std::string_view::npos;
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < part.size() && Fold(static_cast<unsigned char>(text[at + i])) == Fold(static_cast<unsigned char>(part[i])))
      ++i;
    if (i == part.size()) return at;
  }
  return std::string_view::npos;
}

std::vector<FaultPlaceRecord> StationFaultObjects(int32_t number) {
  std::vector<FaultPlaceRecord> out;
  const bool approachesOnly = IsCodeOfThe700s(StationCodeByIndex(number));
  // Addresses are gathered before any object is opened, so the walk does not depend on the
  // engine's current record staying in place during the later reads and fault calls.
  std::vector<recstore::DbAddr> records;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) == recstore::kOk) records.push_back(at);
  }
  std::set<recstore::DbAddr> taken;
  for (const recstore::DbAddr at : records) {
    // The station is tested on the original record, before any redirection is followed.
    const o_base object(at);
    if (object.Address() == 0 || object.StationNumber() != number) continue;
    // An object redirected to another record is offered as that record.
    const recstore::DbAddr current = object.Find() != 0 ? object.Find() : at;
    const o_base shown(current);
    // Two records redirected to the same one give a single entry.
    if (shown.Address() == 0 || !taken.insert(current).second) continue;
    const int kind = static_cast<uint8_t>(shown.OBJ_NATURE);
    if (kind != 1 && kind != 2 && kind != 4) continue;
    // For a station coded 700 to 799 only objects of nature 1 and type 1 remain.
    if (approachesOnly && !(kind == 1 && shown.OBJTYPE == 1)) continue;
    FaultPlaceRecord r;
    r.Fill(current, FaultOfObject(current));
    out.push_back(r);
  }
  return out;
}
