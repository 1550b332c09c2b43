#pragma once
// The machine registry's keys of the train categories' schemes, as the
// category tests set and read them.
#include <string>

#include <gtest/gtest.h>

#include "HemWindow/CategorySchemes.h"
#include "platform/registry.h"

// The key at `path`, made when missing.
inline plat::RegKey CategoryRegistryKey(const std::string& path) {
  plat::RegKey key;
  EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, path, key), plat::RegOk);
  return key;
}
// The category file named under `path`, or "<no key>" / "<no value>".
inline std::string CategoryRegistryFile(const std::string& path) {
  plat::RegKey key;
  std::string v;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, path, key) != plat::RegOk) return "<no key>";
  if (key.GetString(kCategoryFileValue, v) != plat::RegOk) return "<no value>";
  return v;
}
// The key of the scheme `name` under the priority trains' key.
inline std::string CategorySchemeKey(const std::string& name) { return std::string(kPriorityTrainsKey) + "\\" + name; }
