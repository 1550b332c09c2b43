// A pupil's road command as the teacher's server reads it (the payload of
// procedure 143): the first byte is the command's kind, the rest its bytes.
// The server knows one station (ESR code 12340, any flag word) and no
// record store, so a switch's name finds no switch. A command that is read
// names that station and keeps its text within the message's bound; a
// warning's keeps its record without a text block and its text within the
// warning's bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Net/NetCommandRoute.h"
#include "Net/NetModel.h"
#include "engine/RoadCommandMessage.h"
#include "fuzz_support.h"

namespace {

// The one station of the server.
class OneStation : public EmptyNetModel {
 public:
  int32_t StationCount() override { return 1; }
  NetStation Station(int32_t number) override { return number == 1 ? NetStation{12340, 0, 0, 9, 1} : NetStation{}; }
  int32_t StationNumber(int32_t value) override { return value == 1 || value == 12340 ? 1 : 0; }
  int32_t StationOfIdentity(int32_t code, int32_t) override { return code == 12340 ? 1 : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OneStation station;
  SetNetModel(&station);
  if (size == 0) return 0;
  OperatorCommand c;
  if (ReadRoadCommand(static_cast<int8_t>(data[0]), data + 1, size - 1, c)) {
    using Kind = OperatorCommand::Kind;
    if (c.kind == Kind::WarningEnter || c.kind == Kind::WarningChange || c.kind == Kind::WarningCancel) {
      uint32_t block = 0;
      std::memcpy(&block, c.warning.Comment, sizeof block);
      if (block != 0 || c.warningText.size() > kRoadWarningTextMax) __builtin_trap();
      OperatorCommand again;
      const std::vector<uint8_t> bytes = PackRoadCommand(c);
      if (bytes.empty() || !ReadRoadCommand(static_cast<int8_t>(data[0]), bytes.data(), bytes.size(), again) ||
          std::memcmp(&again.warning, &c.warning, sizeof c.warning) != 0 || again.warningText != c.warningText ||
          again.source != c.source)
        __builtin_trap();
      return 0;
    }
    if (c.kind == OperatorCommand::Kind::RouteCheck) {
      if (c.extra != 1 || !c.name.empty()) __builtin_trap();
    } else if (c.name.size() < 2 || c.name.size() > kCommandTextMax + 1 || c.name.back() != '\x01') {
      __builtin_trap();
    }
    // What was read packs back to the same bytes' command.
    OperatorCommand again;
    const std::vector<uint8_t> bytes = PackRoadCommand(c);
    if (bytes.empty() || !ReadRoadCommand(static_cast<int8_t>(data[0]), bytes.data(), bytes.size(), again) ||
        again.name != c.name || again.object != c.object || again.press != c.press || again.extra != c.extra ||
        again.source != c.source)
      __builtin_trap();
  }
  return 0;
}
