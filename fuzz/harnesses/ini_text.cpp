// The INI engine under both rule sets: every lookup, then edits whose
// results must read back.
#include <string>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "qzlib/IniText.h"

namespace {

using qz_ini::IniText;

// A name as a caller would pass it: one the engine writes unchanged.
bool PlainName(const std::string& s) {
  if (s.empty() || s.front() == '[' || s.front() == ';' || s.find_first_of("=]") != std::string::npos) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

void Exercise(const std::string& bytes, const qz_ini::IniRules& rules) {
  const IniText ini(bytes, rules);
  const auto sections = ini.SectionNames();
  for (const std::string& s : sections) {
    FUZZ_CHECK(ini.HasSection(s));
    for (const std::string& k : ini.KeyNames(s)) FUZZ_CHECK(ini.Value(s, k).has_value());
    FUZZ_CHECK(ini.Section(s).has_value());
  }

  // A key of a section of the file, a new key in it, a new section.
  const std::string section = sections.empty() ? std::string("fuzz") : sections.front();
  std::string key = "probe";
  if (!sections.empty())
    if (auto keys = ini.KeyNames(section); !keys.empty() && PlainName(keys.front())) key = keys.front();
  struct Edit {
    std::string section, key;
  } edits[] = {{section, key}, {section, "fuzz new"}, {"fuzz section", "k"}};
  for (const Edit& e : edits) {
    if (!PlainName(e.section) || !PlainName(e.key)) continue;
    IniText edited(bytes, rules);
    if (!edited.Set(e.section, e.key, "v1")) continue;
    FUZZ_CHECK(edited.Value(e.section, e.key) == "v1");
    // Every other value of the first section stays (names match without
    // regard to case).
    if (!plat::EqualNoCase1251(e.key, key) || !plat::EqualNoCase1251(e.section, section))
      if (auto old = ini.Value(section, key)) FUZZ_CHECK(edited.Value(section, key) == old);
    const IniText reread(edited.Bytes(), rules);
    FUZZ_CHECK(reread.Value(e.section, e.key) == "v1");
  }

  if (PlainName(section)) {
    IniText replaced(bytes, rules);
    if (replaced.ReplaceSection(section, {{"a", "1"}, {"b", "2"}})) {
      FUZZ_CHECK(replaced.Value(section, "a") == "1");
      FUZZ_CHECK(replaced.Value(section, "b") == "2");
    }
    IniText deleted(bytes, rules);
    deleted.DeleteKey(section, key);
    deleted.DeleteSection(section);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Text(data, size);
  Exercise(bytes, qz_ini::kSettingsFileRules);
  Exercise(bytes, qz_ini::kStoredFileRules);
  return 0;
}
