// The version record of a program file: read from the file (its ELF
// section table and the record's section) and from the record's bytes.
#include "frame/AboutBox.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz_support::FreshFolder("version");
  const auto file = dir / "program";
  fuzz_support::WriteInput(file, data, size);
  const std::string section = ReadVersionSection(file.string());
  FUZZ_CHECK(section.size() <= size);
  const TProjectRCVersion fromFile(file.string());
  const TProjectRCVersion fromSection = TProjectRCVersion::FromRecord(section);
  FUZZ_CHECK(fromFile.HasBlock() == fromSection.HasBlock());
  const TProjectRCVersion fromBytes =
      TProjectRCVersion::FromRecord(std::string_view(reinterpret_cast<const char*>(data), size));
  const char* text = nullptr;
  if (fromBytes.GetProductName(text)) FUZZ_CHECK(fromBytes.HasBlock());
  return 0;
}
