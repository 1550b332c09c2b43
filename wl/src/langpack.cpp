// Reading language packs (UTF-8 XML).
#include <tinyxml.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/xml_input.h"
#include "qzlib/error.h"
#include "wl/langpack.h"

namespace wl {

namespace {

// A number attribute: decimal, or hexadecimal with "0x"; false when absent
// or malformed.
bool NumberAttr(const TiXmlElement* e, const char* name, long long& out) {
  const char* v = e->Attribute(name);
  if (!v || !*v) return false;
  std::string s = v;
  int base = 10;
  size_t at = 0;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    at = 1;
  }
  // Needs at least one character after the prefix. A bare "0x" is read as decimal, stops at the x
  // and is refused below.
  if (s.size() > at + 2 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  unsigned long long value = 0;
  auto [ptr, ec] = std::from_chars(s.data() + at, s.data() + s.size(), value, base);
  // The whole text has to be used up, so "12a" and "+5" fail, as does a lone minus sign. The limit
  // applies to the magnitude: with a sign, values from -4294967295 to 4294967295 pass, and "-0x10"
  // gives -16.
  if (ec != std::errc() || ptr != s.data() + s.size() || value > 0xFFFFFFFFull) return false;
  out = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  return true;
}

// Leaves id unchanged on failure; ReadMenuItems counts on this for items without an id.
bool IdAttr(const TiXmlElement* e, unsigned& id) {
  long long v = 0;
  if (!NumberAttr(e, "id", v) || v < 0) return false;
  id = static_cast<unsigned>(v);
  return true;
}

// A value outside the 16-bit signed range counts as malformed and yields the fallback; it is not
// clamped. A width of 40000 thus reads as 0.
int IntAttr(const TiXmlElement* e, const char* name, int fallback = 0) {
  long long v = 0;
  if (!NumberAttr(e, name, v) || v < -32768 || v > 32767) return fallback;
  return static_cast<int>(v);
}

// An absent attribute and an empty one look the same here. Where the difference matters, as with
// the text of a string, the caller asks for the attribute itself.
std::string TextAttr(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? v : "";
}

void Skipped(const std::string& file, const TiXmlElement* e) {
  LogError("Языковой файл %s: пропущен элемент <%s> в строке %d", plat::FromUtf8(file).c_str(), e->Value(), e->Row());
}

// Pop-ups nest at most this deep below a menu; deeper ones are skipped.
constexpr int kMaxPopupDepth = 32;

// Appends the entries of one menu level in document order and calls itself for pop-ups. The direct
// children of a menu have depth 0, so pop-ups are accepted at depths 0 to 31. Elements with other
// names are ignored without a log entry.
void ReadMenuItems(const std::string& file, const TiXmlElement* parent, std::vector<TMenuItem>& out, int depth) {
  for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
    TMenuItem item;
    std::string tag = e->Value();
    if (tag == "separator") {
      item.separator = true;
    } else if (tag == "item" || tag == "popup") {
      item.text = TextAttr(e, "text");
      // The result is ignored on purpose: an item without a valid id keeps its default and still
      // appears.
      IdAttr(e, item.id);
      item.grayed = TextAttr(e, "grayed") == "1";
      item.checked = TextAttr(e, "checked") == "1";
      if (tag == "popup") {
        if (depth >= kMaxPopupDepth) {
          Skipped(file, e);
          continue;
        }
        ReadMenuItems(file, e, item.popup, depth + 1);
        if (item.popup.empty()) continue;  // an empty pop-up is no item
      }
    } else {
      continue;
    }
    out.push_back(std::move(item));
  }
}

// Turns a key name into a virtual-key code, or 0 for an unknown name, which the caller reports.
// Letters and digits are their own codes once in upper case: "a" gives the code of 'A'. Other
// names have to match the table exactly, case included.
unsigned KeyCode(const std::string& name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<unsigned char>(c);
  }
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = std::atoi(name.c_str() + 1);
    // F1 is 0x70, so "F5" gives 0x74 and "F24" gives 0x87. A lone "F" was already taken as a
    // letter above.
    if (n >= 1 && n <= 24) return 0x70 + (n - 1);
  }
  static const std::pair<const char*, unsigned> names[] = {
      {"Back", 0x08}, {"Tab", 0x09}, {"Enter", 0x0D}, {"Escape", 0x1B}, {"Space", 0x20},
      {"PageUp", 0x21}, {"PageDown", 0x22}, {"End", 0x23}, {"Home", 0x24}, {"Left", 0x25},
      {"Up", 0x26}, {"Right", 0x27}, {"Down", 0x28}, {"Insert", 0x2D}, {"Delete", 0x2E},
      {"Add", 0x6B}, {"Subtract", 0x6D},
  };
  for (auto& n : names)
    if (name == n.first) return n.second;
  return 0;
}

}  // namespace

// Builds style bits from words separated by white space. An empty class means the dialog itself,
// which starts as a pop-up; a control starts as a child. Both start visible. Unknown words are
// ignored silently, and a word of one class has no effect in another.
uint32_t ParseStyleWords(const std::string& words, const std::string& cls, uint32_t* exStyle) {
  uint32_t style = cls.empty() ? (WS_POPUP | WS_VISIBLE) : (WS_CHILD | WS_VISIBLE);
  uint32_t ex = 0;
  std::istringstream in(words);
  std::string w;
  while (in >> w) {
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
      uint32_t bits = 0;
      auto [ptr, ec] = std::from_chars(w.data() + 2, w.data() + w.size(), bits, 16);
      // Raw bits are added to the normal style only; the extended style has no numeric form. A
      // malformed number is dropped.
      if (ec == std::errc() && ptr == w.data() + w.size()) style |= bits;
      continue;
    }
    static const std::pair<const char*, uint32_t> common[] = {
        {"popup", WS_POPUP}, {"child", WS_CHILD}, {"visible", WS_VISIBLE}, {"disabled", WS_DISABLED},
        {"caption", WS_CAPTION}, {"border", WS_BORDER}, {"dlgframe", WS_DLGFRAME}, {"sysmenu", WS_SYSMENU},
        {"thickframe", WS_THICKFRAME}, {"vscroll", WS_VSCROLL}, {"hscroll", WS_HSCROLL},
        {"tabstop", WS_TABSTOP}, {"group", WS_GROUP},
    };
    static const std::pair<const char*, uint32_t> exes[] = {
        {"modalframe", WS_EX_DLGMODALFRAME}, {"topmost", WS_EX_TOPMOST}, {"toolwindow", WS_EX_TOOLWINDOW},
        {"contexthelp", WS_EX_CONTEXTHELP},
    };
    static const std::pair<const char*, uint32_t> button[] = {
        {"push", BS_PUSHBUTTON}, {"defpush", BS_DEFPUSHBUTTON}, {"checkbox", BS_CHECKBOX},
        {"autocheckbox", BS_AUTOCHECKBOX}, {"radio", BS_RADIOBUTTON}, {"autoradio", BS_AUTORADIOBUTTON},
        {"3state", BS_3STATE}, {"auto3state", BS_AUTO3STATE}, {"groupbox", BS_GROUPBOX},
        {"ownerdraw", BS_OWNERDRAW},
    };
    static const std::pair<const char*, uint32_t> stat[] = {
        {"left", SS_LEFT}, {"center", SS_CENTER}, {"right", SS_RIGHT}, {"icon", SS_ICON},
        {"sunken", SS_SUNKEN}, {"noprefix", SS_NOPREFIX}, {"notify", SS_NOTIFY},
    };
    static const std::pair<const char*, uint32_t> edit[] = {
        {"left", ES_LEFT}, {"center", ES_CENTER}, {"right", ES_RIGHT}, {"multiline", ES_MULTILINE},
        {"password", ES_PASSWORD}, {"autohscroll", ES_AUTOHSCROLL}, {"readonly", ES_READONLY}, {"number", ES_NUMBER},
    };
    static const std::pair<const char*, uint32_t> list[] = {{"notify", LBS_NOTIFY}, {"sort", LBS_SORT}, {"ownerdrawfixed", LBS_OWNERDRAWFIXED}, {"hasstrings", LBS_HASSTRINGS}};
    static const std::pair<const char*, uint32_t> combo[] = {
        {"simple", CBS_SIMPLE}, {"dropdown", CBS_DROPDOWN}, {"dropdownlist", CBS_DROPDOWNLIST}, {"sort", CBS_SORT},
    };
    // The date-time picker's styles (the values of wl/datetimepicker.h).
    static const std::pair<const char*, uint32_t> picker[] = {{"updown", 0x1}, {"longdate", 0x4}, {"time", 0x9}};
    // Reset for each word. Once a table has matched, the later ones are not consulted, so the
    // common words come before those of the class.
    bool found = false;
    if (w == "hidden") {
      // Words work from left to right: "hidden visible" ends up visible again.
      style &= ~WS_VISIBLE;
      found = true;
    }
    // The mask names the bits to clear before the new value goes in. Zero simply adds the bits.
    auto look = [&](auto& table, uint32_t& into, uint32_t mask) {
      for (auto& e : table)
        if (!found && w == e.first) {
          into = (into & ~mask) | e.second;
          found = true;
        }
    };
    look(common, style, 0);
    look(exes, ex, 0);
    // Button types are numbers sharing one field, not separate bits. Without clearing the field,
    // two type words would combine into a third type; with it the last word wins.
    if (cls == "button") look(button, style, BS_TYPEMASK);
    if (cls == "static") look(stat, style, 0);
    if (cls == "edit") look(edit, style, 0);
    if (cls == "listbox") look(list, style, 0);
    if (cls == "combobox") look(combo, style, 3);
    // This class name is compared without regard to case; the ones above have to be in lower case.
    if (plat::EqualNoCase1251(cls, "SysDateTimePick32")) look(picker, style, 0);
  }
  // The caller's value is replaced, not added to.
  if (exStyle) *exStyle = ex;
  return style;
}

namespace {

// Line ends as the XML parser's own file reading leaves them: "\r\n" and a
// lone '\r' become '\n'.
std::string NormalizeLineEnds(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      out += bytes[i];
      continue;
    }
    out += '\n';
    // Skipping the second character makes the pair count as one line end, which keeps the row
    // numbers in log entries right.
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace

// Reads the pack in stages: file, input check, parsing, root element, then the sections in
// document order. A failure up to the root's language yields null and a reason in error, which may
// be null. From there on a faulty element is logged and left out, and the rest of the pack is
// still used.
std::unique_ptr<TLangPack> TLangPack::Load(const std::string& path, std::string* error) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) {
    // errno has to be read right after the failed read, before another library call can change it.
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  // The parser trusts its input: it is checked first (UTF-8, nesting).
  std::string why;
  if (!plat::CheckXmlInput(bytes, plat::kXmlMaxDepth, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  TiXmlDocument doc;
  doc.Parse(NormalizeLineEnds(bytes).c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) {
    if (error) *error = doc.ErrorDesc();
    return nullptr;
  }
  const TiXmlElement* root = doc.RootElement();
  if (!root || std::string(root->Value()) != "langpack") {
    if (error) *error = "not a language pack";
    return nullptr;
  }
  auto pack = std::make_unique<TLangPack>();
  long long lang = 0;
  // A pack has to state its own language, from 1 to 65535: string tables without a language take
  // it, and lookups prefer it.
  if (!NumberAttr(root, "language", lang) || lang <= 0 || lang > 0xFFFF) {
    if (error) *error = "the pack names no language";
    return nullptr;
  }
  pack->language_ = static_cast<uint16_t>(lang);
  // Pictures are named relative to the pack, so its folder is kept for PathIn.
  pack->folder_ = std::filesystem::path(path).parent_path().string();

  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    std::string tag = e->Value();
    if (tag == "stringtable") {
      // A table without a language belongs to the pack's own. One with an invalid language is
      // skipped whole, so that its texts do not land under a wrong language.
      long long tl = pack->language_;
      if (e->Attribute("language") && (!NumberAttr(e, "language", tl) || tl <= 0 || tl > 0xFFFF)) {
        Skipped(path, e);
        continue;
      }
      // Several tables of one language are merged into the same map.
      auto& table = pack->strings_[static_cast<uint16_t>(tl)];
      for (const TiXmlElement* s = e->FirstChildElement("string"); s; s = s->NextSiblingElement("string")) {
        unsigned id = 0;
        if (!IdAttr(s, id) || !s->Attribute("text")) {
          Skipped(path, s);
          continue;
        }
        // The first text of an id stays and later duplicates are ignored. Menus, accelerator
        // tables and pictures behave the other way: there the last one wins.
        table.emplace(id, plat::Utf8ToUtf16(TextAttr(s, "text")));
      }
    } else if (tag == "dialog") {
      TDialogTemplate t;
      // A dialog is known by a number or, failing that, by a name; FindDialog treats the two kinds
      // separately.
      if (!IdAttr(e, t.id)) {
        t.name = TextAttr(e, "name");
        if (t.name.empty()) {
          Skipped(path, e);
          continue;
        }
      }
      long long dl = 0;
      // An unusable language is not an error; the template keeps its default.
      if (NumberAttr(e, "language", dl) && dl > 0 && dl <= 0xFFFF) t.language = static_cast<uint16_t>(dl);
      t.caption = TextAttr(e, "caption");
      t.fontFace = TextAttr(e, "font");
      // A missing or unreadable size becomes 8, and others are limited to 4 to 72.
      t.fontSize = std::clamp(IntAttr(e, "size", 8), 4, 72);
      t.x = IntAttr(e, "x");
      t.y = IntAttr(e, "y");
      // Negative sizes become 0; positions may be negative.
      t.cx = std::max(0, IntAttr(e, "width"));
      t.cy = std::max(0, IntAttr(e, "height"));
      t.style = ParseStyleWords(TextAttr(e, "style"), "", &t.exStyle);
      for (const TiXmlElement* c = e->FirstChildElement("control"); c; c = c->NextSiblingElement("control")) {
        TDialogItem item;
        // Control ids have to fit in 16 bits, the width in which they travel in a command message.
        if (!IdAttr(c, item.id) || item.id > 0xFFFF) {
          Skipped(path, c);
          continue;
        }
        item.cls = TextAttr(c, "class");
        item.x = IntAttr(c, "x");
        item.y = IntAttr(c, "y");
        item.cx = std::max(0, IntAttr(c, "width"));
        item.cy = std::max(0, IntAttr(c, "height"));
        item.text = TextAttr(c, "text");
        item.style = ParseStyleWords(TextAttr(c, "style"), item.cls, &item.exStyle);
        t.items.push_back(std::move(item));
      }
      // Keeps the dialog's own XML as text, printed again from the parsed tree, so its layout may
      // differ from the file's.
      TiXmlPrinter printer;
      e->Accept(&printer);
      t.source = printer.Str();
      // Has to be taken before the template is moved into the pack below.
      t.byteSize = t.source.size();
      pack->dialogs_.push_back(std::move(t));
    } else if (tag == "menu") {
      TMenuTemplate m;
      if (!IdAttr(e, m.id)) {
        Skipped(path, e);
        continue;
      }
      ReadMenuItems(path, e, m.items, 0);
      pack->menus_[m.id] = std::move(m);
    } else if (tag == "accelerators") {
      TAccelTable t;
      if (!IdAttr(e, t.id)) {
        Skipped(path, e);
        continue;
      }
      for (const TiXmlElement* a = e->FirstChildElement("accel"); a; a = a->NextSiblingElement("accel")) {
        TAccelEntry entry;
        std::string key = TextAttr(a, "key"), ch = TextAttr(a, "char");
        // Needs a key name or a character of exactly one byte. In UTF-8 that limits characters to
        // ASCII. When both are given, the key name is used.
        if (!IdAttr(a, entry.id) || (key.empty() && ch.size() != 1)) {
          Skipped(path, a);
          continue;
        }
        if (!key.empty()) {
          entry.key = KeyCode(key);
          if (!entry.key) {
            Skipped(path, a);
            continue;
          }
        } else {
          // A character entry is matched by its character code and not by a key code.
          entry.virtKey = false;
          entry.key = static_cast<unsigned char>(ch[0]);
        }
        entry.ctrl = TextAttr(a, "ctrl") == "1";
        entry.shift = TextAttr(a, "shift") == "1";
        entry.alt = TextAttr(a, "alt") == "1";
        t.entries.push_back(entry);
      }
      pack->accels_[t.id] = std::move(t);
    } else if (tag == "picture" || tag == "bitmap" || tag == "icon") {
      unsigned id = 0;
      std::string file = TextAttr(e, "file");
      // A picture is a plain file name beside the pack: no folders, no "..".
      bool plain = !file.empty() && file != "." && file != ".." && file.find_first_of("/\\") == std::string::npos;
      // Pictures, bitmaps and icons have separate id spaces, so one number may occur once in each.
      if (!IdAttr(e, id) || !plain) {
        Skipped(path, e);
        continue;
      }
      (tag == "picture" ? pack->pictures_ : tag == "bitmap" ? pack->bitmaps_ : pack->icons_)[id] = file;
    }
  }
  return pack;
}

// With a language given, only that language is searched. With 0 the pack's own comes first and
// then the others, so a text is found if the pack has it at all. The pointer refers into the pack
// and is valid as long as the pack lives.
const std::u16string* TLangPack::FindString(uint32_t id, uint16_t lang) const {
  auto find = [&](uint16_t l) -> const std::u16string* {
    auto t = strings_.find(l);
    if (t == strings_.end()) return nullptr;
    auto s = t->second.find(id);
    return s == t->second.end() ? nullptr : &s->second;
  };
  if (lang != 0) return find(lang);
  if (auto* s = find(language_)) return s;
  for (auto& [l, table] : strings_)
    if (auto* s = find(l)) return s;
  return nullptr;
}

// Lists the blocks of 16 ids in which the language has texts; numbering starts at 1. Ids 12948 to
// 12950 all give 12948 / 16 + 1 = 810, listed once.
std::vector<uint32_t> TLangPack::StringBlocks(uint16_t lang) const {
  std::vector<uint32_t> blocks;
  auto t = strings_.find(lang);
  if (t == strings_.end()) return blocks;
  for (auto& [id, text] : t->second) {
    uint32_t n = id / 16 + 1;
    // Comparing with the last block is enough as long as the table is walked in ascending order of
    // ids.
    if (blocks.empty() || blocks.back() != n) blocks.push_back(n);
  }
  return blocks;
}

// The first matching dialog in file order is returned. With lang 0 a dialog matches if it has no
// language or the pack's own; otherwise the language has to be equal. A dialog that has a name is
// not found by number.
const TDialogTemplate* TLangPack::FindDialog(const TResId& id, uint16_t lang) const {
  for (const TDialogTemplate& t : dialogs_) {
    bool sameId = id.IsInt() ? (t.name.empty() && t.id == id.Int()) : t.name == id.Name();
    if (!sameId) continue;
    if (lang == 0 ? (t.language == 0 || t.language == language_) : t.language == lang) return &t;
  }
  return nullptr;
}

const TMenuTemplate* TLangPack::FindMenu(unsigned id) const {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}

const TAccelTable* TLangPack::FindAccelerators(unsigned id) const {
  auto it = accels_.find(id);
  return it == accels_.end() ? nullptr : &it->second;
}

namespace {
// An unknown id gives an empty path. Whether the file exists is not checked here.
std::string PathIn(const std::string& folder, const std::map<unsigned, std::string>& files, unsigned id) {
  auto it = files.find(id);
  if (it == files.end()) return std::string();
  return (std::filesystem::path(folder) / it->second).string();
}
}  // namespace

std::string TLangPack::PicturePath(unsigned id) const { return PathIn(folder_, pictures_, id); }

std::string TLangPack::BitmapPath(unsigned id) const { return PathIn(folder_, bitmaps_, id); }

std::string TLangPack::IconPath(unsigned id) const { return PathIn(folder_, icons_, id); }

}  // namespace wl
