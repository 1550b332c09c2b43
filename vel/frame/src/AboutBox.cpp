// The about box and the reader of the program file's version record.
#include "frame/AboutBox.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "qzlib/ByteImage.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"

namespace {

constexpr std::string_view kSectionName = ".velversion";
constexpr std::string_view kMark = "VELVER1";
// Larger files, headers or records than these are taken for damaged.
constexpr uint64_t kMostSectionHeaders = 4096;
constexpr uint64_t kMostNamesBytes = 1 << 20;
constexpr uint64_t kMostRecordBytes = 1 << 16;
constexpr size_t kMostProductLine = 255;
constexpr size_t kMostTemplateText = 128;

// `size` bytes of the file from `offset`; none when they lie beyond its end.
std::optional<std::string> ReadRange(std::ifstream& in, uint64_t fileSize, uint64_t offset, uint64_t size) {
  if (offset > fileSize || size > fileSize - offset) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  if (size && !in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

// The next NUL-ended text of the record; the reader goes bad when no NUL
// ends it within the record.
std::string CText(qz::ByteReader& r) {
  std::string out;
  for (;;) {
    if (!r.Has(1)) {
      r.Fail();
      return {};
    }
    const char c = static_cast<char>(r.U8());
    if (c == '\0') return out;
    out.push_back(c);
  }
}

}  // namespace

// The record itself (the section's contents). Kept here so that every
// build of the program carries it; `used` keeps it through the link.
__attribute__((used, section(".velversion"))) const char kVelVersionRecord[] =
    "VELVER1\0"
    "041904e3\0"
    "ProductName\0vel\0"
    "ProductVersion\0" "5.2 build 1214\0"
    "LegalCopyright\0Тренажёр для обучения оперативного персонала железной дороги\0"
    "SpecialBuild\0Учебная сборка\0";

std::string ReadVersionSection(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end <= 0) return {};
  const auto fileSize = static_cast<uint64_t>(end);
  const auto header = ReadRange(in, fileSize, 0, 64);
  if (!header) return {};
  qz::ByteReader h(*header);
  const std::string_view ident = h.View(16);
  // A 64-bit (class 2), little-endian (data 1) ELF file.
  if (ident.substr(0, 4) != "\x7f" "ELF" || ident[4] != 2 || ident[5] != 1) return {};
  h.Skip(2 + 2 + 4 + 8 + 8);  // type, machine, version, entry, program headers
  const uint64_t shoff = h.U64();
  h.Skip(4 + 2 + 2 + 2);  // flags, header size, program header size and count
  const uint16_t shentsize = h.U16(), shnum = h.U16(), shstrndx = h.U16();
  if (!h.ok() || shentsize < 64 || shnum == 0 || shnum > kMostSectionHeaders || shstrndx >= shnum) return {};
  const auto table = ReadRange(in, fileSize, shoff, uint64_t{shentsize} * shnum);
  if (!table) return {};
  struct Section {
    uint32_t name = 0;
    uint64_t offset = 0, size = 0;
  };
  auto sectionAt = [&](uint16_t i) {
    qz::ByteReader s(std::string_view(*table).substr(size_t{i} * shentsize, shentsize));
    Section out;
    out.name = s.U32();
    s.Skip(4 + 8 + 8);  // type, flags, address
    out.offset = s.U64();
    out.size = s.U64();
    return out;
  };
  const Section names = sectionAt(shstrndx);
  if (names.size > kMostNamesBytes) return {};
  const auto nameBytes = ReadRange(in, fileSize, names.offset, names.size);
  if (!nameBytes) return {};
  for (uint16_t i = 0; i < shnum; ++i) {
    const Section s = sectionAt(i);
    if (s.name >= nameBytes->size()) continue;
    const size_t nameEnd = nameBytes->find('\0', s.name);
    if (nameEnd == std::string::npos) continue;
    if (std::string_view(*nameBytes).substr(s.name, nameEnd - s.name) != kSectionName) continue;
    if (s.size > kMostRecordBytes) return {};
    return ReadRange(in, fileSize, s.offset, s.size).value_or(std::string());
  }
  return {};
}

TProjectRCVersion::TProjectRCVersion(const std::string& moduleFile) {
  Parse(ReadVersionSection(moduleFile.empty() ? std::string("/proc/self/exe") : moduleFile));
}

TProjectRCVersion TProjectRCVersion::FromRecord(std::string_view section) {
  TProjectRCVersion v{NoFile{}};
  v.Parse(section);
  return v;
}

void TProjectRCVersion::Parse(std::string_view section) {
  hasBlock_ = false;
  strings_.clear();
  qz::ByteReader r(section);
  if (CText(r) != kMark) return;
  const std::string translation = CText(r);
  unsigned value = 0;
  int used = 0;
  // Without a translation of eight hex digits the record is dropped.
  if (!r.ok() || translation.size() != 8 || std::sscanf(translation.c_str(), "%8x%n", &value, &used) != 1 || used != 8)
    return;
  std::map<std::string, std::string> strings;
  for (;;) {
    std::string key = CText(r);
    if (!r.ok()) break;  // a cut record keeps the pairs read whole
    if (key.empty()) break;
    std::string text = CText(r);
    if (!r.ok()) break;
    strings.emplace(std::move(key), std::move(text));
  }
  translation_ = value;
  strings_ = std::move(strings);
  hasBlock_ = true;
}

bool TProjectRCVersion::Query(const std::string& key, const char*& out) const {
  if (!hasBlock_) return false;
  auto it = strings_.find(key);
  if (it == strings_.end()) return false;
  out = it->second.c_str();
  return true;
}

TVelAboutDlg::TVelAboutDlg(wl::TWindow* parent, std::string moduleFile)
    : TRpcDialog(parent, kAboutDialog), moduleFile_(std::move(moduleFile)) {}

void TVelAboutDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  const TProjectRCVersion version(moduleFile_);
  const char* name = nullptr;
  const char* number = nullptr;
  if (wl::TWindow* line = GetDlgItem(kIdAboutProductLine);
      line && version.GetProductName(name) && version.GetProductVersion(number)) {
    std::string t = line->GetCaption();
    if (t.size() > kMostTemplateText) t.resize(kMostTemplateText);
    std::string text = std::string(name) + " " + t + " " + number;
    if (text.size() > kMostProductLine) text.resize(kMostProductLine);
    line->SetCaption(text.c_str());
  }
  const char* notice = nullptr;
  if (wl::TWindow* w = GetDlgItem(kIdAboutLegalNotice); w && version.GetLegalNotice(notice)) w->SetCaption(notice);
  const char* special = nullptr;
  if (wl::TWindow* w = GetDlgItem(kIdAboutSpecialBuild); w && version.GetSpecialBuild(special)) w->SetCaption(special);
  // The product line as shown, in the trace.
  if (wl::TWindow* line = GetDlgItem(kIdAboutProductLine)) {
    DebugTrace().PrintFmt("О программе: %s", line->GetCaption());
    DebugTrace().Flush();
  }
}
