// The teacher's scenario-input file, as the loading pass reads it: every
// error is a ParseError in the list, the inputs that are stored are whole,
// and nothing stops. Then each stored input is fired once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Simulate/ScenarioInputs.h"
#include "empty_settings.h"
#include "qzlib/Qz_class.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) __builtin_trap();
  ScenarioInputsClear();
  const std::vector<ScenarioLoadError> errors =
      ScenarioInputsParse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const ScenarioLoadError& e : errors) {
    if (e.error.line < 1 || e.error.code < 700 || e.error.code > 704 || e.input.size() > 511) __builtin_trap();
    (void)ScenarioLoadErrorText("file", e);
  }
  std::vector<int32_t> ids;
  {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    for (uint32_t i = 0; i < inputs.Count(); ++i) {
      const ScenarioInput input = inputs[i];
      if (input.Kind != kScenarioKindText || input.State != kScenarioWaiting) __builtin_trap();
      int32_t length = 0;
      if (const void* text = HeapBlockData(ScenarioTextBlock(input.Text), &length)) {
        // The text ends with line feed, carriage return and its zero.
        if (length < 4 || std::memcmp(static_cast<const char*>(text) + length - 3, "\n\r", 3) != 0) __builtin_trap();
      }
      ids.push_back(input.Id);
    }
  }
  // Without stations nothing is shown; the states and links must hold up.
  for (int32_t id : ids) (void)ScenarioInputFire(id);
  ScenarioInputsClear();
  return 0;
}
