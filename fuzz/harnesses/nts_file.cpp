// Any bytes as a telesignal names file (".nts"), read with paging as the
// tract check reads it. The list keeps its shape whatever the file holds:
// a header before every group of 16 bits, names and comments within their
// widths, positions 1 to 16.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "qzlib/NtsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const NtsList list = ParseNtsText(fuzz_support::Text(data, size), "default", true);
  FUZZ_CHECK(!list.entries.empty());
  int32_t lastLine = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const NTS& e = list.entries[i];
    FUZZ_CHECK(e.Header == (i % (kNtsBitsPerPage + 1) == 0));
    FUZZ_CHECK(e.Name.size() <= 47 && e.Comment.size() <= 299 && e.Line.size() <= kNtsLineBytes);
    if (e.Header) continue;
    FUZZ_CHECK(e.Position >= 1 && e.Position <= kNtsBitsPerPage);
    FUZZ_CHECK(e.Page == static_cast<int32_t>(i / (kNtsBitsPerPage + 1)) + 1);
    FUZZ_CHECK(e.LineNumber == 0 || e.LineNumber > lastLine);
    lastLine = e.LineNumber;
  }
  return 0;
}
