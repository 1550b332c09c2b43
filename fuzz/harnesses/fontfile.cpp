// Any bytes as a font file of the fonts folder, listed by a composition:
// the list is read, then every glyph of the character table is fetched.
#include <unistd.h>

#include <string>

#include "Se/composition/Composition.h"
#include "Se/composition/IconFont.h"
#include "read_in_child.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("input.chr", data, size);
  // The font list of a composition: one name of 15 bytes.
  const uint8_t list[17] = {1, 0, 'i', 'n', 'p', 'u', 't', '.', 'c', 'h', 'r'};
  const std::string listPath = ScratchFile("list.bin", list, sizeof list);
  const std::string folder = path.substr(0, path.rfind('/'));
  if (::chdir(folder.c_str()) != 0) return 0;
  ReadInChild([&] {
    CompositionStream stream;
    if (!stream.Open(listPath)) return;
    FontSet fonts;
    fonts.ReadFontList(stream);
    for (size_t f = 0; f < fonts.List().size(); ++f) {
      fonts.Select(static_cast<int>(f));
      for (int p = 0; p < kFontGlyphs; ++p) fonts.FindGlyph(kFontCharacters[p]);
    }
  });
  return 0;
}
