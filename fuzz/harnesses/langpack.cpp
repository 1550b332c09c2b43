// Language packs: a pack file read as the program reads it, then looked up.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "wl/langpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz_support::FreshFolder("langpack");
  const auto file = dir / "Pack.xml";
  fuzz_support::WriteInput(file, data, size);
  std::string error;
  std::unique_ptr<wl::TLangPack> pack = wl::TLangPack::Load(file.string(), &error);
  if (!pack) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (uint16_t lang : {uint16_t{0}, pack->Language()}) {
    for (uint32_t block : pack->StringBlocks(lang)) pack->FindString(block * 16 - 16, lang);
    pack->FindDialog(wl::TResId(1u), lang);
  }
  pack->FindMenu(1);
  pack->FindAccelerators(1);
  const std::string picture = pack->PicturePath(1);
  // A picture is always a file beside the pack.
  if (!picture.empty()) FUZZ_CHECK(std::filesystem::path(picture).parent_path() == dir);
  return 0;
}
