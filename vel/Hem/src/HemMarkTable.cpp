// The mark kinds' colours and labels in the registry.
#include "Hem/HemMarkTable.h"

#include <cstring>
#include <string>

#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"

namespace {

// Default labels: dictionary texts by id, or a literal (id 0).
struct DefaultLabel {
  // The id counts only where literal is null; a literal wins over it.
  uint32_t id;
  const char* literal;
};
constexpr DefaultLabel kDefaultLabels[kHemMarkKinds] = {
    {kTextMarkPto, nullptr}, {0, "BO"},          {kTextMarkZak, nullptr}, {kTextMarkOgr, nullptr},
    {kTextMarkSm, nullptr},  {kTextMarkTo, nullptr}, {kTextMarkOkn, nullptr}, {kTextMarkRem, nullptr},
    {kTextMarkTeh, nullptr}, {kTextMarkPr, nullptr}, {0, "+"},              {kTextMarkVl, nullptr},
    {kTextMarkRez, nullptr}, {0, "+/-"},         {kTextMarkPer, nullptr}, {kTextMarkEl, nullptr},
    {kTextMarkPut, nullptr}, {kTextMarkScb, nullptr}, {kTextMarkSv, nullptr}, {kTextMarkDr, nullptr},
};

std::string ValueName(int kind) { return std::to_string(kHemFirstMarkType + kind); }

// A stored colour with its top bit set names a system colour by its low byte: 0x8000000F becomes
// whatever wl::GetSysColor gives for 15. Other values pass through unchanged.
uint32_t ScreenColor(uint32_t c) { return (c & 0x80000000u) ? wl::GetSysColor(int(c & 0xFF)) : c; }

}  // namespace

// A kind outside the table still gets the two system colours, with an empty label, so a caller may
// ask without testing first.
HemMarkEntry HemMarkDefault(int kind) {
  HemMarkEntry e{};
  e.background = kSysColor3dFace;
  e.text = kSysColorBtnText;
  if (kind < 0 || kind >= kHemMarkKinds) return e;
  const DefaultLabel& d = kDefaultLabels[kind];
  const char* text = d.literal ? d.literal : ResourceText(d.id).narrow;
  // strncpy writes no terminator after a text of four or more bytes; the zero in label[4] comes
  // from the initialisation of e.
  std::strncpy(e.label, text ? text : "", 4);
  return e;
}

// On failure out keeps what it held, so callers put the default in first and may ignore the
// result.
bool HemReadMarkEntry(const plat::RegKey& key, int kind, HemMarkEntry& out) {
  plat::RegValue v;
  if (!key.IsOpen() || key.QueryValue(ValueName(kind), v) != plat::RegOk || v.data.size() != sizeof(HemMarkEntry))
    return false;
  std::memcpy(&out, v.data.data(), sizeof(HemMarkEntry));
  // The label is shown as a text: it ends within its field whatever was stored.
  out.label[4] = 0;
  return true;
}

// Reads a single kind straight from the registry, without a table, and turns system colour
// references into real colours. A table's entries keep the references, so that Save writes them
// back as such.
bool HemLoadMarkType(int32_t type, HemMarkEntry& out) {
  const int kind = int(type - kHemFirstMarkType);
  if (kind < 0 || kind >= kHemMarkKinds) return false;
  plat::RegKey key;
  HemMarkEntry e = HemMarkDefault(kind);
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kHemMarkColorsKey, key) == plat::RegOk)
    HemReadMarkEntry(key, kind, e);
  e.background = ScreenColor(e.background);
  e.text = ScreenColor(e.text);
  out = e;
  return true;
}

HemMarkTable::HemMarkTable(const char* keyPath) : keyPath_(keyPath ? keyPath : kHemMarkColorsKey) {
  plat::RegKey key;
  const bool open = plat::RegKey::Open(plat::RegHive::LocalMachine, keyPath_, key) == plat::RegOk;
  for (int kind = 0; kind < kHemMarkKinds; ++kind) {
    entries_[kind] = HemMarkDefault(kind);
    // The registry is outside input: a value of the wrong size is not
    // taken; its default goes back at the release.
    if (!open || !HemReadMarkEntry(key, kind, entries_[kind])) changed_ = true;
  }
}

HemMarkTable::~HemMarkTable() {
  if (changed_) Save();
}

HemMarkEntry* HemMarkTable::Entry(int32_t type) {
  const int kind = int(type - kHemFirstMarkType);
  return kind >= 0 && kind < kHemMarkKinds ? &entries_[kind] : nullptr;
}

const HemMarkEntry* HemMarkTable::Entry(int32_t type) const {
  return const_cast<HemMarkTable*>(this)->Entry(type);
}

bool HemMarkTable::SetLabel(int32_t type, const char* text) {
  HemMarkEntry* e = Entry(type);
  if (!e || !text || text[0] == '\0') return false;
  // Save writes the struct's raw bytes, so the whole field is cleared first; otherwise the tail of
  // a longer old label would be stored too.
  std::memset(e->label, 0, sizeof e->label);
  std::strncpy(e->label, text, sizeof e->label - 1);
  return true;
}

bool HemMarkTable::Save() {
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, keyPath_, key) != plat::RegOk) return false;
  bool ok = key.SetString("", ResourceText(kTextMarkColorsKey).narrow) == plat::RegOk;
  for (int kind = 0; kind < kHemMarkKinds; ++kind) {
    const std::string bytes(reinterpret_cast<const char*>(&entries_[kind]), sizeof(HemMarkEntry));
    // The write stands before "&& ok", so one failed value does not stop the later ones from being
    // written.
    ok = key.SetBinary(ValueName(kind), bytes) == plat::RegOk && ok;
  }
  // After a failure changed_ keeps its value, and if it was set the destructor tries once more.
  if (ok) changed_ = false;
  return ok;
}
