// The fault description language: a template file, then a faults file on
// those templates, as the fault service reads a lesson's files, and the
// description of the file's first template as the quick fault entry reads
// it. Every error is a ParseError in the report; nothing stops.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Lgk/FaultLanguage.h"
#include "Lgk/Heaven.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FaultLanguageWorld world;
  world.gameTime = 1725264000;
  world.stationCount = 2;
  // Names of up to three letters are objects of either station.
  world.findObject = [](const std::string& key, int32_t& flags) -> int32_t {
    if (key.size() > 4) return 0;
    flags = key.front() & 4;
    return 100 + static_cast<unsigned char>(key.back());
  };
  Heaven heaven(nullptr);
  std::istringstream templates(text);
  const FaultLanguageReport t = TranslateFaultLanguage(templates, heaven, true, world);
  std::istringstream faults(text);
  const FaultLanguageReport f = TranslateFaultLanguage(faults, heaven, false, world);
  for (const auto* report : {&t, &f})
    for (const FaultLanguageError& e : report->errors) {
      if (e.error.line < 1 || e.line.size() > 1023) __builtin_trap();
      (void)FaultLanguageErrorText("file", e);
    }
  for (size_t i = 0; i < heaven.Count(); ++i)
    if (heaven.At(i)->objects.empty()) __builtin_trap();
  if (const BodyFault* first = heaven.Templates().At(0)) {
    std::istringstream again(text);
    const std::vector<std::string> lines = ExtractFaultTemplate(again, first->Name(), world);
    if (!lines.empty() && lines.front() != "ШАБЛОН:") __builtin_trap();
    for (const std::string& line : lines)
      if (line.size() > 1023) __builtin_trap();
  }
  return 0;
}
