#pragma once
// Opening the program's registry keys, and the colour set of the train
// graph's marks kept in the registry.
//
// Keys are named by 1251 texts and are never created here: a key that does
// not exist leaves the key object empty, and its users take their defaults.
#include <cstdint>
#include <string>

#include "Hem/HemMarkTable.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"

// The registry key object the windows fill: the key, its name and the
// counts of its sub-keys and values (0 when the key did not open).
struct TRegKey {
  plat::RegKey key;
  std::string name;
  uint32_t subKeyCount = 0;
  uint32_t valueCount = 0;
  bool IsOpen() const { return key.IsOpen(); }
};

// Access rights as the callers name them; the registry substitute keeps no
// rights, so they only document the caller's intent.
enum : uint32_t { KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F };

// Opens an existing key; creates nothing and reports nothing.
TRegKey OpenRegKey(plat::RegHive parent, const char* keyName, uint32_t access);

// The entries, their defaults and their reading are the train graph's
// (Hem/HemMarkTable.h); the set keeps them for the dialogs that edit them.
using MarkColorEntry = HemMarkEntry;

// The 20 kinds of mark of the train graph; one REG_BINARY value of 13 bytes
// per kind, named 7101 + kind, under a key of the machine part.
class MarkColorSet {
 public:
  static constexpr int kKinds = kHemMarkKinds;
  static constexpr uint32_t kFirstValue = kHemFirstMarkType;
  static constexpr uint32_t kKeyDescriptionText = kTextMarkColorsKey;

  explicit MarkColorSet(const char* keyName);
  // Writes the set back when defaults had to be made up.
  ~MarkColorSet();
  MarkColorSet(const MarkColorSet&) = delete;
  MarkColorSet& operator=(const MarkColorSet&) = delete;

  void Load();
  void Save();
  bool ReadEntry(const TRegKey& key, int kind);
  bool WriteEntry(const TRegKey& key, int kind);

  MarkColorEntry entries[kKinds];
  bool Changed() const { return changed_; }

 private:
  void SetDefault(int kind);
  std::string keyName_;
  bool changed_ = false;
};

// The key the users of the set open.
inline constexpr const char* kMarkColorsKey = kHemMarkColorsKey;
