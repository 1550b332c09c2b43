#pragma once
// The reader of telesignal names files (".nts"): one line per telesignal
// bit of a station in frame order, "name:comment", in the DOS code page
// (866). The list it gives holds a group header before every 16 bits, so
// that entry k of a group sits at a fixed place for the tract check; the
// layout is in qzlib/README.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One entry of the list: a bit's record, or a group header (name "    N",
// page and position 0).
struct NTS {
  std::string Name;     // at most 47 characters (a 48-byte field with its terminator)
  std::string Comment;  // at most 299 characters
  std::string Line;     // the line as kept (1251, line end and quotes removed)
  int32_t LineNumber = 0;
  int32_t Page = 0;      // group, from 1; 0 for a header or without paging
  int32_t Position = 0;  // bit in the group, 1 to 16; 0 likewise
  bool Header = false;
};

constexpr int kNtsBitsPerPage = 16;
constexpr int kNtsPlaceholders = 2000;
// The longest line read at once; a longer line is read as several.
constexpr size_t kNtsLineBytes = 349;

struct NtsList {
  std::vector<NTS> entries;
  int32_t subscriber = -1;  // the "Абонент=" number, -1 when the file has none
};

// The list from the bytes of a file. Without a single record the list is
// 2000 placeholders "???????" in their groups.
NtsList ParseNtsText(std::string_view bytes, const std::string& defaultName, bool paging);
// The same for a file; a missing or unreadable file reads as an empty one.
NtsList LoadNtsFile(const std::string& path, const std::string& defaultName, bool paging);
