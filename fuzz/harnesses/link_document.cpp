// The station project linker's documents from outside (project, logic and
// graphic schema files): read, their collections walked and relinked, then
// written; what the linker writes must read back.
#include <tinyxml.h>

#include "ProjectLinker/LinkDocum.h"
#include "fuzz_support.h"
#include "qzlib/parse_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path in = fuzz_support::FreshFolder("link");
  const std::filesystem::path out = fuzz_support::FreshFolder("linked");
  fuzz_support::WriteInput(in / "a.oec", data, size);
  try {
    TLinkDocum doc(in / "a.oec");
    for (const char* list : {"STRIPS", "JOINTS", "BOARDS"})
      for (TiXmlElement* e : doc.Elements(list)) {
        const std::string name = LinkAttr(*e, "name");
        doc.Relink(name, LinkAttr(*e, "ESR_code"), name + "@1", HaulCodeText(1, 2));
      }
    doc.WriteTo(out);
    TiXmlDocument back;
    FUZZ_CHECK(LoadLinkXml(out / "a.oec", back));
  } catch (const ParseError&) {
  }
  return 0;
}
