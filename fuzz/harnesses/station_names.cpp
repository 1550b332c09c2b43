// The station names files: the text form in its three encodings (read as a
// Russian and then as a Latvian file) and the XML form; whatever was read
// is written as XML and must read back to the same list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Se/StationNames.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StationNamesList text;
  text.ReadText(bytes, kLanguageRussian);
  text.ReadText(bytes, kLanguageLatvian);
  StationNamesList xml;
  xml.ReadXml(bytes);
  for (const StationNamesList* list : {&text, &xml}) {
    for (const StationNamesEntry& e : list->Entries()) {
      char name[8];
      list->CopyNameOf(e.Code, name, sizeof name, kLanguageRussian);
      (void)list->CodeOf(name);
    }
    StationNamesList back;
    FUZZ_CHECK(back.ReadXml(list->XmlText()));
    FUZZ_CHECK(back.Entries().size() == list->Entries().size());
  }
  return 0;
}
