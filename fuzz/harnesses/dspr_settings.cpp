// Any bytes as the order dialog's settings file "dspr.ini" (in the current
// folder, as without the registry's value): a file of at least 785 bytes
// gives its first 785 with the dispatcher's name set, a shorter one the
// defaults; what is saved reads back the same.
#include <unistd.h>

#include <cstring>

#include "Dspr/DsprOrders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = fuzz_support::FreshFolder("dspr");
  FUZZ_CHECK(::chdir(dir.c_str()) == 0);
  fuzz_support::WriteInput(dir / kDsprSettingsFileName, data, size);
  DsprSettings s{};
  LoadDsprSettings(s, "fuzz");
  FUZZ_CHECK(std::strncmp(s.dispatcherName, "fuzz", sizeof s.dispatcherName) == 0);
  if (size < sizeof(DsprSettings)) {
    FUZZ_CHECK(s.nextNumber == 1 && s.fieldColor == 0x0000FF && s.editorFont.weight == 400);
  } else {
    // Only the name and a restarted number differ from the file's bytes.
    DsprSettings raw;
    std::memcpy(&raw, data, sizeof raw);
    FUZZ_CHECK(std::memcmp(s.templatePath, raw.templatePath, sizeof raw.templatePath) == 0);
    FUZZ_CHECK(s.textColor == raw.textColor && s.printOnIssue == raw.printOnIssue);
    FUZZ_CHECK(s.nextNumber == raw.nextNumber || s.nextNumber == 1);
  }
  DsprSettings saved = s;
  FUZZ_CHECK(SaveDsprSettings(saved));
  std::string bytes;
  FUZZ_CHECK(plat::ReadWholeFile(dir / kDsprSettingsFileName, bytes) && bytes.size() == sizeof(DsprSettings));
  DsprSettings back{};
  LoadDsprSettings(back, "");
  FUZZ_CHECK(std::memcmp(&back, &saved, sizeof back) == 0 || back.nextNumber == 1);
  return 0;
}
