// The line reader of the description files, in text and binary mode, with
// buffer sizes and comment skipping taken from the input's first byte.
#include <string>

#include "fuzz_support.h"
#include "qzlib/TextFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t options = size > 0 ? data[0] : 0;
  const auto dir = fuzz_support::FreshFolder("text");
  const auto file = dir / "input.txt";
  fuzz_support::WriteInput(file, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);

  const int bufferSize = 1 + options % 40;
  const bool skipComments = options & 0x40;
  for (const char* mode : {"r", "rb"}) {
    TextFileReader reader;
    reader.Open(file.c_str(), mode, "fuzz");
    char buffer[41];
    int lines = 0;
    while (char* line = (lines % 3 == 2) ? reader.ReadRawLine(buffer, bufferSize)
                                         : reader.ReadLine(buffer, bufferSize, skipComments)) {
      FUZZ_CHECK(std::string(line).size() < static_cast<size_t>(bufferSize));
      FUZZ_CHECK(reader.Progress() >= 0 && reader.Progress() <= 100);
      if (++lines % 7 == 0 && reader.UnreadLine() == 0) reader.ReadRawLine(buffer, bufferSize);
      if (lines > 100000) break;
    }
    FUZZ_CHECK(reader.AtEnd() || bufferSize < 2);
    reader.Report();
    reader.Close();
  }
  return 0;
}
