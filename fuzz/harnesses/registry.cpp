// Registry hives: a hive file read as the program reads it. A hive that
// reads without damage must take a write and read back as it was.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry.h"

namespace {

using plat::RegKey;

// Every key and value below the root, in a form to compare, without
// recursion (a hostile hive may be deep).
std::string Dump() {
  std::string out;
  RegKey root;
  out += std::to_string(RegKey::Open(plat::RegHive::CurrentUser, "", root)) + ";";
  std::vector<RegKey> stack{root};
  while (!stack.empty() && out.size() < (1u << 20)) {
    RegKey key = stack.back();
    stack.pop_back();
    out += "[" + key.Path() + "]";
    plat::RegValue value;
    std::string name;
    for (uint32_t i = 0; key.EnumValue(i, name, value) == plat::RegOk; ++i)
      out += name + "=" + std::to_string(static_cast<uint32_t>(value.type)) + ":" + value.data + ";";
    for (uint32_t i = 0; key.EnumKey(i, name) == plat::RegOk; ++i) {
      RegKey sub;
      const long st = key.OpenSub(name, sub);
      out += "{" + name + "}" + std::to_string(st);
      if (st == plat::RegOk) stack.push_back(sub);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz_support::FreshFolder("registry");
  ::setenv("VEL_CONFIG_DIR", dir.c_str(), 1);
  const auto hive = dir / "HKCU.xml";
  fuzz_support::WriteInput(hive, data, size);

  const std::string before = Dump();
  RegKey root;
  FUZZ_CHECK(RegKey::Open(plat::RegHive::CurrentUser, "", root) == plat::RegOk);
  plat::RegValue probe;
  if (root.QueryValue("fuzz probe", probe) == plat::RegOk) return 0;
  const long set = root.SetDword("fuzz probe", 7);
  if (set == plat::RegBadDb) {
    // A damaged hive reads as empty and stays as it was.
    FUZZ_CHECK(before == "0;[]");
    return 0;
  }
  FUZZ_CHECK(set == plat::RegOk);
  FUZZ_CHECK(root.DeleteValue("fuzz probe") == plat::RegOk);

  // Read the written file afresh: a copy under a new inode.
  std::string written;
  FUZZ_CHECK(plat::ReadWholeFile(hive, written));
  fuzz_support::WriteInput(hive, written);
  FUZZ_CHECK(Dump() == before);
  FUZZ_CHECK(root.SetDword("fuzz probe", 8) == plat::RegOk);
  return 0;
}
