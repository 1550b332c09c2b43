// Registry keys of the program and the mark colour set.
#include "frame/RegKeys.h"

#include <cstdio>
#include <cstring>

#include "wl/lang.h"

// Opens registry keys and keeps an array of mark colour entries matched to one key under
// LocalMachine. The constructor zeroes the array and reads it kind by kind; a kind that cannot be
// read takes its default and marks the set as changed. The destructor then writes the whole set
// back, not just the replaced kinds. A failed open still returns an object with its name filled
// in, so writers test IsOpen() first.
TRegKey OpenRegKey(plat::RegHive parent, const char* keyName, uint32_t) {
  TRegKey out;
  out.name = keyName ? keyName : "";
  if (plat::RegKey::Open(parent, out.name, out.key) != plat::RegOk) {
    out.key = plat::RegKey();
    return out;
  }
  // A failed query zeroes both counts together, so a half-filled pair is never returned.
  if (out.key.QueryInfo(out.subKeyCount, out.valueCount) != plat::RegOk) out.subKeyCount = out.valueCount = 0;
  return out;
}

namespace {

// The value name is a decimal number: kind 0 gives kFirstValue itself, kind 2 gives kFirstValue +
// 2.
std::string ValueName(int kind) { return std::to_string(MarkColorSet::kFirstValue + static_cast<uint32_t>(kind)); }

}  // namespace

MarkColorSet::MarkColorSet(const char* keyName) : keyName_(keyName ? keyName : "") {
  std::memset(entries, 0, sizeof entries);
  changed_ = false;
  Load();
}

MarkColorSet::~MarkColorSet() {
  if (changed_) Save();
}

void MarkColorSet::SetDefault(int kind) { entries[kind] = HemMarkDefault(kind); }

void MarkColorSet::Load() {
  TRegKey key = OpenRegKey(plat::RegHive::LocalMachine, keyName_.c_str(), KEY_ALL_ACCESS);
  for (int kind = 0; kind < kKinds; ++kind) ReadEntry(key, kind);
}

bool MarkColorSet::ReadEntry(const TRegKey& key, int kind) {
  if (HemReadMarkEntry(key.key, kind, entries[kind])) return true;
  SetDefault(kind);
  changed_ = true;
  return false;
}

bool MarkColorSet::WriteEntry(const TRegKey& key, int kind) {
  if (key.IsOpen())
    key.key.SetBinary(ValueName(kind), std::string_view(reinterpret_cast<const char*>(&entries[kind]), sizeof(MarkColorEntry)));
  return true;
}

void MarkColorSet::Save() {
  TRegKey key = OpenRegKey(plat::RegHive::LocalMachine, keyName_.c_str(), KEY_ALL_ACCESS);
  // If the key cannot be opened nothing is written, and the defaults live in memory for this run.
  if (!key.IsOpen()) return;
  const char* description = ResourceText(kKeyDescriptionText).narrow;
  key.key.SetString("", description ? description : "");
  for (int kind = 0; kind < kKinds; ++kind) WriteEntry(key, kind);
}
