/*
 * Translates role flags to text and back through two name tables, and checks station headers for
 * contradictions in ESR code, access code and mode switch. Table names are 1251; output is
 * converted to the interface code page, while input is accepted in either form. Both checks decode
 * the raw header bytes with ReadStationHeader and leave their findings in the Messages of the
 * structure passed in. CheckStationRole also searches the record store, which must be open, and
 * that search moves the store's current position.
 */
#include "SharedSourceFiles/StationRoles.h"

#include <boost/format.hpp>
#include <cstring>

#include "recstore/engine.h"
#include "recstore/schema.h"
#include "wl/uicp.h"

namespace {

// The name goes into both fields, cut to 49 and 19 bytes, so each keeps at least one closing NUL.
constexpr RoleEntry Entry(int32_t code, const char* name) {
  RoleEntry e{code, {}, {}};
  for (size_t i = 0; name[i] && i + 1 < sizeof e.Name; ++i) e.Name[i] = name[i];
  for (size_t i = 0; name[i] && i + 1 < sizeof e.ShortName; ++i) e.ShortName[i] = name[i];
  return e;
}

// Compares the whole name, case included. An empty name equals the empty table entry, whose code
// is 0.
bool NameMatches(const char* name, const RoleEntry& e) {
  const std::string stored(e.Name, strnlen(e.Name, sizeof e.Name));
  return stored == name || Cp1251ToUi(stored) == name;
}

// Copies the bytes because header fields lie at odd offsets such as 43 and 49, where a direct
// int32_t read would be misaligned. The offset is not checked: offset plus sizeof(T) must stay
// within the 94 bytes.
template <typename T>
T ReadAt(const StationHeaderBytes& header, size_t offset) {
  T value{};
  std::memcpy(&value, header.data() + offset, sizeof value);
  return value;
}

// Walks the keys from the first one not below the lookup name while they
// begin with it; `accept` decides on a key's text of a matching name.
template <typename ReadName>
bool FindNamedKey(const StationCheck& check, int keyField, ReadName readName) {
  const std::string& name = check.LookupName;
  if (name.empty()) return false;
  int status = recstore::FindKey(keyField, name);
  // No key equals the bare name, but one with the station byte may follow, so the walk goes on
  // from the next key.
  if (status == recstore::kNotFound) status = recstore::NextKey(keyField);
  for (; status == recstore::kOk; status = recstore::NextKey(keyField)) {
    std::string key;
    // A refused record is skipped and does not end the walk: an object of another nature may stand
    // before the lamp under the same name.
    if (!readName(key)) continue;
    // Keys come in order, so the first one that no longer begins with the name ends the search.
    if (key.compare(0, name.size(), name) != 0 || key.size() < name.size()) return false;
    // For station 2 the bare name matches, and so does the name followed by byte 2; the name
    // followed by byte 3 is passed over. The unsigned cast lets station numbers from 128 to 255
    // match too.
    if (key.size() == name.size()) return true;
    if (key.size() == name.size() + 1 &&
        static_cast<unsigned char>(key.back()) == static_cast<uint32_t>(check.StationNumber))
      return true;
  }
  return false;
}

std::string Format(boost::format& f) { return f.str(); }

}  // namespace

// The order matters: role texts list the names in it, and a name lookup takes the first match.
const std::array<RoleEntry, 4> AccessRoleTable = {
    Entry(kRoleNotNamed, "роль не указана"), Entry(kRoleDnc, "ДНЦ"), Entry(kRoleDsp, "ДСП"), Entry(0, "")};
const std::array<RoleEntry, 6> PositionRoleTable = {Entry(1, "ДСЦ"),  Entry(2, "ДСПП"), Entry(2, "ДСПГ"),
                                                    Entry(2, "ДСПФ"), Entry(2, "ДСПО"), Entry(2, "ТЧД")};

void StationRoleText(int32_t roles, char* buffer, size_t size) {
  if (!buffer) return;
  std::memset(buffer, 0, size);
  std::string text;
  // 515 is the composition's "no role" value, not the set of its bits.
  if (roles == kRoleNotNamed) roles = 0;
  // The entries 0 and 515 are not single flags. 515 is 512 + 2 + 1, so without the skip it would
  // match either role. A set of 3 gives "ДНЦ, ДСП"; a set of 4 matches nothing and falls to the
  // text below.
  for (const RoleEntry& e : AccessRoleTable) {
    if (e.Code == 0 || e.Code == kRoleNotNamed || (e.Code & roles) == 0) continue;
    if (!text.empty()) text += ", ";
    text += Cp1251ToUi(std::string(e.Name, strnlen(e.Name, sizeof e.Name)));
  }
  if (text.empty()) text = Cp1251ToUi("роль не указана");
  std::memcpy(buffer, text.data(), std::min(text.size(), size));
}

std::string StationRoleString(int32_t roles) {
  // Handled before the table walk, which would give the two names in the other order and with a
  // space.
  if ((roles & (kRoleDnc | kRoleDsp)) == (kRoleDnc | kRoleDsp)) return Cp1251ToUi("ДСП,ДНЦ");
  char buffer[1024];
  StationRoleText(roles, buffer, sizeof buffer);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

int32_t RoleCodeByName(const char* name, bool accessRolesOnly) {
  if (!name) return 0;
  for (const RoleEntry& e : AccessRoleTable)
    if (NameMatches(name, e)) return e.Code;
  if (!accessRolesOnly)
    for (const RoleEntry& e : PositionRoleTable)
      if (NameMatches(name, e)) return e.Code;
  return 0;
}

// "ДСП, ДНЦ" gives 2 | 1 = 3; the empty word between the comma and the space is skipped, and an
// unknown word adds nothing. "ТЧД" gives 2, or 0 when only access roles count.
int32_t ParseStationRoles(const char* text, bool accessRolesOnly) {
  if (!text) return 0;
  const std::string all(text);
  int32_t roles = 0;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find_first_of(", ;", pos);
    if (end == std::string::npos) end = all.size();
    if (end > pos) roles |= RoleCodeByName(all.substr(pos, end - pos).c_str(), accessRolesOnly);
    pos = end + 1;
  }
  return roles;
}

bool RoleHasDsp(int32_t roles) { return (roles & kRoleDsp) != 0; }

// The offsets are the stored layout and must change together with whatever writes the header. A
// name that fills its 16 bytes has no NUL, hence the bounded length.
StationHeaderFields ReadStationHeader(const StationHeaderBytes& header) {
  StationHeaderFields f;
  const char* name = reinterpret_cast<const char*>(header.data() + 27);
  f.Name.assign(name, strnlen(name, 16));
  f.EsrCode = ReadAt<int32_t>(header, 43);
  f.Axis = ReadAt<int32_t>(header, 49);
  f.AccessCode = ReadAt<int32_t>(header, 60);
  f.ModeFlags = header[64];
  return f;
}

bool HasModeSwitchButton(const StationCheck& check) {
  // The buffer is one byte longer than the field, so a name that fills the field still ends in
  // NUL.
  return FindNamedKey(check, recstore::BUTTON_NAME, [](std::string& key) {
    char text[sizeof recstore::ButtonRec{}.BUTTON_NAME + 1] = {};
    if (recstore::ReadField(recstore::BUTTON_NAME, text, sizeof text - 1) != recstore::kOk) return false;
    key.assign(text, strnlen(text, sizeof text - 1));
    return true;
  });
}

bool HasModeSwitchLamp(const StationCheck& check) {
  return FindNamedKey(check, recstore::OBJNAME, [](std::string& key) {
    recstore::ObjRec rec{};
    if (recstore::ReadRecord(rec) != recstore::kOk || rec.OBJ_NATURE != 8) return false;
    key.assign(rec.OBJNAME, strnlen(rec.OBJNAME, sizeof rec.OBJNAME));
    return true;
  });
}

void CheckStationRole(StationCheck& check) {
  check.Messages.clear();
  const StationHeaderFields h = ReadStationHeader(check.Header);
  const int32_t n = check.StationNumber;
  const bool junction = h.EsrCode >= 700 && h.EsrCode <= 799;
  // 255 is reported, 256 is not. The checks below still run, so one station can collect several
  // messages.
  if (h.EsrCode >= 0 && h.EsrCode <= 255) check.Messages.push_back("данный код ЕСР недопустим");
  if (h.AccessCode != 0 && h.AccessCode != 1 && h.AccessCode != 2) {
    boost::format f("роль станции № %d отлична от %s и %s");
    f % n % StationRoleString(kRoleDnc) % StationRoleString(kRoleDsp);
    check.Messages.push_back(Format(f));
  }
  const bool button = HasModeSwitchButton(check);
  // A bit test, so an inadmissible code such as 3, already reported above, is checked as a
  // dispatcher picture as well.
  if (h.AccessCode & kRoleDnc) {
    if (button) {
      boost::format f("На мнемосхеме станции № %d с кодом доступа ДНЦ\n размечена кнопка %s");
      f % n % check.DisplayName;
      check.Messages.push_back(Format(f));
    }
    if (!junction && !HasModeSwitchLamp(check)) {
      boost::format f("На мнемосхеме станции № %d с кодом доступа ДНЦ\n не размечена лампа %s");
      f % n % check.DisplayName;
      check.Messages.push_back(Format(f));
    }
  }
  // Independent of the access code: a junction picture with ESR 710, access code 1 and the button
  // gets this message and the dispatcher one.
  if (junction && button) {
    boost::format f("Недопустимо наличие кнопки переключения режима\n управления %s на узловой картинке № %d");
    f % check.DisplayName % n;
    check.Messages.push_back(Format(f));
  }
}

// Each pair is visited once with the earlier station first, so three stations sharing a code are
// compared as 1-2, 1-3 and 2-3.
void CheckDuplicateEsr(StationHeaderList& list) {
  list.Messages.clear();
  std::vector<StationHeaderFields> h;
  h.reserve(list.Headers.size());
  for (const StationHeaderBytes& bytes : list.Headers) h.push_back(ReadStationHeader(bytes));
  for (size_t a = 0; a < h.size(); ++a) {
    for (size_t b = a + 1; b < h.size(); ++b) {
      if (h[a].EsrCode != h[b].EsrCode) continue;
      const int sa = static_cast<int>(a + 1), sb = static_cast<int>(b + 1);
      // Codes 1 and 2 share no role, so such a pair may have the same ESR code as long as name and
      // axis agree.
      const bool shared = (h[a].AccessCode & h[b].AccessCode) != 0;
      if ((h[a].ModeFlags & 1) && (h[b].ModeFlags & 1) && shared) {
        boost::format f("обнаружены станции № %d и %d с одинаковым\n кодом ЕСР и режимом доступа АУ");
        f % sa % sb;
        list.Messages.push_back(Format(f));
      }
      // Access code 0 names no role and therefore conflicts with every other code, although it
      // shares no bit with it.
      if (shared || h[a].AccessCode == 0 || h[b].AccessCode == 0) {
        char current[100], earlier[100];
        StationRoleText(h[b].AccessCode, current, sizeof current);
        StationRoleText(h[a].AccessCode, earlier, sizeof earlier);
        boost::format f(
            "код ЕСР=%d уже встречался ранее.\n            роли      текущей     станции: %s;\n"
            "            роли ранее включенной станции: %s");
        f % h[b].EsrCode % std::string(current, strnlen(current, sizeof current)) %
            std::string(earlier, strnlen(earlier, sizeof earlier));
        list.Messages.push_back(Format(f));
      }
      if (h[a].Name != h[b].Name || h[a].Axis != h[b].Axis) {
        boost::format f("у станций № %d и %d должно быть одинаковое имя станции и ось");
        f % sa % sb;
        list.Messages.push_back(Format(f));
      }
    }
  }
}
