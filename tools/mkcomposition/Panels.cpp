// The control-panel descriptions compiled into "T.PultExt" (Panels.h).
#include "Panels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"

namespace {

struct Item {
  std::string name, caption, font, list;  // code page 1251
  int32_t kind = 0;
  double x = 0, y = 0, width = 0, height = 0;
  int32_t colour = 0, flags = 0, fontSize = 0, fontStyle = 0, textColour = 0, alignment = 0;
  std::vector<Item> children;
};

struct Panel {
  std::string header;
  Item root;
};

[[noreturn]] void Fail(const TopologyStatement& s, const std::string& what) { throw TopologyDescriptionError(s.where, what); }

std::string To1251(const TopologyStatement& s, const std::string& utf8) {
  const std::string text = plat::FromUtf8(utf8);
  if (plat::ToUtf8(text) != utf8) Fail(s, "'" + utf8 + "' has letters outside code page 1251");
  if (text.find('\0') != std::string::npos) Fail(s, "a text holds no zero byte");
  return text;
}

int32_t KindOfWord(const std::string& word) {
  if (word == "frame") return 1;
  if (word == "group") return 2;
  if (word == "button") return 4;
  if (word == "text") return 5;
  if (word == "text2") return 6;
  if (word == "plain-frame") return 7;
  return 0;
}

long long Whole(const TopologyStatement& s, const std::string& key, const std::string& text, long long low,
                long long high) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || value < low || value > high)
    Fail(s, key + "='" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

// Inches, at most 100 (the panel windows cut larger values).
double Inches(const TopologyStatement& s, const std::string& key, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > 100)
    Fail(s, key + "='" + text + "' is not a length in inches from 0 to 100");
  return value;
}

// The words after `skip`: the item's kind word first, then key=value.
Item ItemOf(const TopologyStatement& s, size_t skip) {
  if (s.words.size() <= skip) Fail(s, "an item names its kind: frame, group, button, text, text2 or plain-frame");
  Item item;
  item.kind = KindOfWord(s.words[skip]);
  if (item.kind == 0)
    Fail(s, "unknown item kind '" + s.words[skip] + "' (frame, group, button, text, text2 or plain-frame)");
  for (size_t i = skip + 1; i < s.words.size(); ++i) {
    const std::string& w = s.words[i];
    if (w == "{" && i + 1 == s.words.size()) break;
    const size_t eq = w.find('=');
    if (eq == std::string::npos) Fail(s, "expected key=value, got '" + w + "'");
    const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
    if (key == "x") item.x = Inches(s, key, value);
    else if (key == "y") item.y = Inches(s, key, value);
    else if (key == "width") item.width = Inches(s, key, value);
    else if (key == "height") item.height = Inches(s, key, value);
    else if (key == "name") item.name = To1251(s, value);
    else if (key == "caption") item.caption = To1251(s, value);
    else if (key == "font") item.font = To1251(s, value);
    else if (key == "list") {
      item.list = To1251(s, value);
      // The route buttons take tokens of at most 11 characters; a longer
      // one would leave the button without any name.
      std::string token;
      for (const char c : item.list + ",") {
        if (c != ',') {
          token += c;
          continue;
        }
        if (token.size() > 11) Fail(s, "a button name of the list has at most 11 characters");
        token.clear();
      }
    } else if (key == "flags") item.flags = static_cast<int32_t>(Whole(s, key, value, 0, 0xFFFFFFFFLL));
    else if (key == "colour") item.colour = static_cast<int32_t>(Whole(s, key, value, 0, 0xFFFFFF));
    else if (key == "text-colour") item.textColour = static_cast<int32_t>(Whole(s, key, value, 0, 0xFFFFFF));
    else if (key == "alignment") item.alignment = static_cast<int32_t>(Whole(s, key, value, 0, 7));
    else if (key == "font-size") item.fontSize = static_cast<int32_t>(Whole(s, key, value, 0, 200));
    else if (key == "font-style") item.fontStyle = static_cast<int32_t>(Whole(s, key, value, 0, 7));
    else Fail(s, "unknown key '" + key + "'");
  }
  return item;
}

bool Opens(const TopologyStatement& s) { return !s.words.empty() && s.words.back() == "{"; }

// Little-endian values and texts of the stored form.
void U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void F64(std::string& out, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}
void Text(std::string& out, const std::string& text) {
  U32(out, static_cast<uint32_t>(text.size() + 1));
  out += text;
  out.push_back('\0');
}

void Node(std::string& out, const Item& item) {
  Text(out, item.name);
  Text(out, item.caption);
  U32(out, static_cast<uint32_t>(item.kind));
  F64(out, item.y);
  F64(out, item.x);
  F64(out, item.height);
  F64(out, item.width);
  U32(out, static_cast<uint32_t>(item.colour));
  U32(out, static_cast<uint32_t>(item.flags));
  Text(out, item.font);
  U32(out, static_cast<uint32_t>(item.fontSize));
  U32(out, static_cast<uint32_t>(item.fontStyle));
  Text(out, item.list);
  U32(out, static_cast<uint32_t>(item.textColour));
  U32(out, static_cast<uint32_t>(item.alignment));
  U32(out, static_cast<uint32_t>(item.children.size()));
  for (const Item& child : item.children) Node(out, child);
}

}  // namespace

CompiledPanels CompilePanels(const std::vector<TopologyStatement>& statements,
                             const std::map<std::string, int32_t>& stationCodes) {
  CompiledPanels compiled;
  std::vector<Panel> panels;
  // The open items of the panel being read, root first.
  std::vector<Item*> open;
  int items = 0;
  const TopologyStatement* panelLine = nullptr;
  for (const TopologyStatement& s : statements) {
    if (s.words.empty()) continue;
    const std::string& key = s.words[0];
    if (open.empty()) {
      if (key == "kind") {
        if (s.words.size() != 3) Fail(s, "kind STATION N: a station of the polygon and its kind");
        if (!stationCodes.count(s.words[1])) Fail(s, "no station '" + s.words[1] + "' in the polygon");
        if (compiled.kinds.count(s.words[1])) Fail(s, "a second kind for '" + s.words[1] + "'");
        compiled.kinds[s.words[1]] = static_cast<int32_t>(Whole(s, "kind", s.words[2], 0, 255));
        continue;
      }
      if (key != "panel") Fail(s, "expected 'kind' or 'panel', got '" + key + "'");
      if (s.words.size() < 3) Fail(s, "panel HEADER [station=STATION] KIND key=value...");
      Panel panel;
      panel.header = To1251(s, s.words[1]);
      size_t skip = 2;
      std::string stationName;
      if (s.words[2].rfind("station=", 0) == 0) {
        const std::string station = s.words[2].substr(8);
        auto it = stationCodes.find(station);
        if (it == stationCodes.end()) Fail(s, "no station '" + station + "' in the polygon");
        stationName = std::to_string(it->second);
        skip = 3;
      }
      panel.root = ItemOf(s, skip);
      // The root's name is the station it belongs to (its code).
      if (!stationName.empty()) panel.root.name = stationName;
      panels.push_back(std::move(panel));
      open.push_back(&panels.back().root);
      panelLine = &s;
      items = 1;
      continue;
    }
    if (key == "panel") Fail(s, "a panel inside a panel: the one before has no 'end'");
    if (key == "end" && s.words.size() == 1) {
      if (open.size() != 1) Fail(s, "'end' of a panel with an item still open: close it with '}'");
      open.clear();
      continue;
    }
    if (key == "}" && s.words.size() == 1) {
      if (open.size() == 1) Fail(s, "a '}' without its '{'");
      open.pop_back();
      continue;
    }
    if (++items > kMaxPanelDescriptionItems)
      Fail(s, "a panel has at most " + std::to_string(kMaxPanelDescriptionItems) + " items");
    Item item = ItemOf(s, 0);
    open.back()->children.push_back(std::move(item));
    if (Opens(s)) {
      if (static_cast<int>(open.size()) >= kMaxPanelDescriptionDepth)
        Fail(s, "items nest at most " + std::to_string(kMaxPanelDescriptionDepth) + " deep");
      open.push_back(&open.back()->children.back());
    }
  }
  if (!open.empty()) Fail(*panelLine, "a panel without its 'end'");
  U32(compiled.table, static_cast<uint32_t>(panels.size()));
  for (const Panel& p : panels) {
    Text(compiled.table, p.header);
    Node(compiled.table, p.root);
  }
  return compiled;
}
