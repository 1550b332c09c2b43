#pragma once
// The colours and labels of the twenty kinds of mark (types 7101 .. 7120)
// of the train graph, kept in the registry of the machine: one REG_BINARY
// value of 13 bytes per type, named by the type, under kHemMarkColorsKey.
// A value that is missing or of another size stands for the type's
// default: the system's button face and text colours and a short label.
#include <cstdint>
#include <string>

#include "platform/registry.h"

// A colour in the window library's form: a system colour is its index with
// the high bit set (as the registry values of the marks store it).
inline constexpr uint32_t kSysColor3dFace = 0x80000000u | 15;
inline constexpr uint32_t kSysColorBtnText = 0x80000000u | 18;

inline constexpr const char* kHemMarkColorsKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\MarkColors";
inline constexpr int kHemMarkKinds = 20;
inline constexpr int32_t kHemFirstMarkType = 7101;

#pragma pack(push, 1)
struct HemMarkEntry {
  uint32_t background;
  uint32_t text;
  char label[5];  // at most 4 characters and a zero
};
#pragma pack(pop)
static_assert(sizeof(HemMarkEntry) == 13, "mark entry as stored in the registry");

// The default entry of kind 0 .. 19 (type 7101 + kind).
HemMarkEntry HemMarkDefault(int kind);
// The stored entry of a kind from an open key; false (and `out` untouched)
// when the key holds no value of the right size.
bool HemReadMarkEntry(const plat::RegKey& key, int kind, HemMarkEntry& out);

// The entry of mark type 7101 .. 7120 as the registry holds it now, its
// default when it holds none, and its system colours made colours of the
// screen; false for any other type.
bool HemLoadMarkType(int32_t type, HemMarkEntry& out);

// The table of the twenty mark types as the mark dialogs edit it: loaded
// from the registry (a value missing or of another size than 13 bytes gives
// its type's default and marks the table changed, so that the defaults
// reach the registry), and written back (all twenty values and the key's
// default text, kTextMarkColorsKey) when it is released changed.
class HemMarkTable {
 public:
  explicit HemMarkTable(const char* keyPath = kHemMarkColorsKey);
  HemMarkTable(const HemMarkTable&) = default;
  HemMarkTable& operator=(const HemMarkTable&) = default;
  ~HemMarkTable();

  // The entry of type 7101 .. 7120; null for any other type.
  HemMarkEntry* Entry(int32_t type);
  const HemMarkEntry* Entry(int32_t type) const;
  // A new label: at most 4 bytes of `text` and the terminator; an empty
  // text keeps the label. False for an unknown type or an empty text.
  bool SetLabel(int32_t type, const char* text);
  bool Changed() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }
  // Writes the twenty values and the default text; the changed flag is
  // cleared when every write succeeded.
  bool Save();

 private:
  HemMarkEntry entries_[kHemMarkKinds]{};
  std::string keyPath_;
  bool changed_ = false;
};
