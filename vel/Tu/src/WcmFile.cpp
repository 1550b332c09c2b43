// Reading the command-window description files and laying out their
// windows.
#include "Tu/WcmFile.h"

#include <algorithm>
#include <map>
#include <optional>

#include "Se/composition/Composition.h"
#include "qzlib/ByteImage.h"
#include "wl/lang.h"

namespace {

// A line is read at most this many characters at a time.
constexpr size_t kLinePiece = 199;
// Captions and titles are cut to this width, but a longer station name is refused.
constexpr size_t kTextWidth = 39;
constexpr int kMaxGroups = 10;
// Keys and labels are counted apart, so a window can hold this many of each.
constexpr int kMaxPlaced = 200;
// Size of the row tables in Close. Rows are read from fields of two digits, so a file gets no
// further than 99.
constexpr int kRows = 398;

enum class Item : uint8_t { Station = 1, KeySize = 2, Spacing = 3, Group = 5, Label = 6, Key = 7, Values = 8, Flags = 9 };

struct ItemRecord {
  Item kind{};
  std::string text;
  // The meaning depends on the kind. Key and Label: column, row and, in n[4], the command number
  // or the label's width in columns. Group: first column in n[0], number of columns in n[2].
  // KeySize: width, height. Spacing: gaps across and down in n[0] and n[1], the extra gap in n[3].
  int32_t n[5] = {};
  int32_t line = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Gives at least one part, even for an empty text, so callers may read f[0] unchecked. "3,,5"
// gives three parts, the middle one empty.
std::vector<std::string> Split(std::string_view s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    parts.push_back(Trim(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// A decimal number field of 1..maxDigits digits (an optional sign for the
// window values); none when it is not one.
std::optional<int32_t> Number(const std::string& field, size_t maxDigits, bool sign = false) {
  // Callers pass at most 9 digits, which keeps the value within int32_t. With `sign`, "-12" starts
  // at index 1, reads 12 and returns -12; without it the minus fails the digit test.
  size_t i = 0;
  if (sign && !field.empty() && (field[0] == '-' || field[0] == '+')) i = 1;
  if (field.size() <= i || field.size() - i > maxDigits) return std::nullopt;
  int32_t v = 0;
  for (size_t k = i; k < field.size(); ++k) {
    if (field[k] < '0' || field[k] > '9') return std::nullopt;
    v = v * 10 + (field[k] - '0');
  }
  return field[0] == '-' ? -v : v;
}
std::optional<int32_t> Positive(const std::string& field, size_t maxDigits) {
  const std::optional<int32_t> v = Number(field, maxDigits);
  if (!v || *v < 1) return std::nullopt;
  return v;
}

std::string Cut(const std::string& text) { return text.substr(0, std::min(text.size(), kTextWidth)); }

// Gathers the items of the block between two braces and turns them into a window at the closing
// one. A faulty item is reported and left out while the block goes on; lines outside a block are
// ignored, and a block that is never closed gives no window. It keeps references, so the words,
// the stations and the result must outlive it.
class Parser {
 public:
  Parser(const WcmWords& words, const WcmStations& stations, WcmFile& out)
      : words_(words), stations_(stations), out_(out) {}

  void Line(std::string raw, int32_t number) {
    // Converted first, because the normalising and the keyword tests below compare with words_.
    const std::string line = WcmLineNormalise(Cp866To1251(raw), words_);
    if (line.empty() || line[0] == ';') return;
    // A second opening brace discards the items gathered so far and starts afresh.
    if (line == "{") {
      open_ = true;
      items_.clear();
      return;
    }
    if (line == "}") {
      if (open_) Close(number);
      open_ = false;
      items_.clear();
      return;
    }
    if (!open_) return;
    const size_t colon = line.find(':');
    const std::string keyword = Trim(line.substr(0, colon));
    const std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    ItemRecord item;
    item.line = number;
    // 0 means no fault. In each branch the first bad field picks the message, and the numbers are
    // stored only when none is bad.
    uint32_t fault = 0;
    std::string detail;
    if (colon == std::string::npos || keyword.empty()) {
      fault = kTextWcmUnknownKeyword;
      detail = keyword;
    } else if (keyword == words_.station) {
      item.kind = Item::Station;
      item.text = Trim(rest);
      if (item.text.empty() || item.text.size() > kTextWidth) fault = kTextWcmStationName;
    } else if (keyword == words_.keySize) {
      item.kind = Item::KeySize;
      const auto f = Split(rest);
      const auto w = Positive(f[0], 2);
      const auto h = f.size() > 1 ? Positive(f[1], 2) : std::nullopt;
      fault = !w ? kTextWcmKeyWidth : !h ? kTextWcmKeyHeight : 0;
      if (!fault) item.n[0] = *w, item.n[1] = *h;
    } else if (keyword == words_.spacing) {
      item.kind = Item::Spacing;
      const auto f = Split(rest);
      const auto hg = Positive(f[0], 2);
      const auto vg = f.size() > 1 ? Positive(f[1], 2) : std::nullopt;
      const auto gg = f.size() > 2 ? Positive(f[2], 2) : std::nullopt;
      fault = !hg ? kTextWcmGapH : !vg ? kTextWcmGapV : !gg ? kTextWcmGapGroup : 0;
      if (!fault) item.n[0] = *hg, item.n[1] = *vg, item.n[3] = *gg;
    } else if (keyword == words_.group) {
      item.kind = Item::Group;
      // The title is free text: everything after the second comma.
      const size_t c1 = rest.find(','), c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
      // "2, 4, Yard, east" gives first 2 and last 4, so 3 columns, and the title "Yard, east".
      const int32_t first = Positive(Trim(rest.substr(0, c1)), 2).value_or(0);
      const int32_t last =
          c1 == std::string::npos
              ? 0
              : Positive(Trim(rest.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1)), 2).value_or(0);
      const std::string title = c2 == std::string::npos ? std::string() : Trim(rest.substr(c2 + 1));
      fault = first == 0     ? kTextWcmGroupFirst
              : last == 0    ? kTextWcmGroupLast
              : last < first ? kTextWcmGroupOrder
              : title.empty() ? kTextWcmGroupTitle
                              : 0;
      if (!fault) item.n[0] = first, item.n[2] = last - first + 1, item.text = Cut(title);
    } else if (keyword == words_.label) {
      item.kind = Item::Label;
      const size_t c1 = rest.find(','), c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
      const auto col = Positive(Trim(rest.substr(0, c1)), 2);
      const auto row =
          c1 == std::string::npos ? std::nullopt : Positive(Trim(rest.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1)), 2);
      std::string text = c2 == std::string::npos ? std::string() : Trim(rest.substr(c2 + 1));
      int32_t width = 0;
      // "Depot*3" gives the text "Depot" over 3 columns. A width that is no number or lies outside
      // 1..31 is no fault: it stays 0, and the text is cut at the star all the same.
      if (const size_t star = text.find('*'); star != std::string::npos) {
        const auto n = Number(Trim(text.substr(star + 1)), 2);
        if (n && *n >= 1 && *n <= 31) width = *n;
        text.resize(star);
      }
      fault = !col ? kTextWcmColumn : !row ? kTextWcmRow : text.empty() ? kTextWcmText : 0;
      if (!fault) item.n[0] = *col, item.n[1] = *row, item.n[4] = width, item.text = Cut(text);
    } else if (keyword == words_.key) {
      item.kind = Item::Key;
      // Column, row, the caption (free text) and, after its last comma, the
      // command number.
      const size_t c1 = rest.find(','), c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
      const auto col = Positive(Trim(rest.substr(0, c1)), 2);
      const auto row =
          c1 == std::string::npos ? std::nullopt : Positive(Trim(rest.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1)), 2);
      const std::string tail = c2 == std::string::npos ? std::string() : rest.substr(c2 + 1);
      // Searched from the end, so the caption may hold commas: "A, B, 15" gives the caption "A, B"
      // and command 15. Without a comma the whole tail is the caption and the command counts as
      // missing.
      const size_t c3 = tail.rfind(',');
      const std::string caption = Trim(tail.substr(0, c3));
      const auto command = c3 == std::string::npos ? std::nullopt : Positive(Trim(tail.substr(c3 + 1)), 3);
      fault = !col ? kTextWcmColumn : !row ? kTextWcmRow : caption.empty() ? kTextWcmText : !command ? kTextWcmCommandNumber : 0;
      if (!fault) item.n[0] = *col, item.n[1] = *row, item.n[4] = *command, item.text = Cut(caption);
      if (c3 != std::string::npos) detail = Trim(tail.substr(c3 + 1));
    } else if (keyword == words_.windowValues) {
      item.kind = Item::Values;
      const auto f = Split(rest);
      // All three values are required; further fields are ignored.
      for (size_t i = 0; i < 3 && !fault; ++i) {
        const auto v = i < f.size() ? Number(f[i], 9, true) : std::nullopt;
        if (!v) fault = kTextWcmValues;
        else item.n[i] = *v;
      }
    } else if (keyword == words_.windowFlags) {
      item.kind = Item::Flags;
      const auto f = Split(rest);
      // One to four flags may be given, and those left out stay 0.
      if (f.size() > 4) fault = kTextWcmFlags;
      for (size_t i = 0; i < f.size() && i < 4 && !fault; ++i) {
        const auto v = Number(f[i], 1);
        if (!v || *v > 1) fault = kTextWcmFlags;
        else item.n[i] = *v;
      }
    } else {
      fault = kTextWcmUnknownKeyword;
      detail = keyword;
    }
    if (fault) {
      out_.messages.push_back({fault, number, 0, detail});
      return;
    }
    items_.push_back(std::move(item));
  }

 private:
  // The first item of a kind, taken out of the block's items.
  std::optional<ItemRecord> Take(Item kind) {
    // Later items of the same kind stay in items_, where Close reports them as stray.
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const ItemRecord& i) { return i.kind == kind; });
    if (it == items_.end()) return std::nullopt;
    ItemRecord item = std::move(*it);
    items_.erase(it);
    return item;
  }

  void Close(int32_t closeLine);

  const WcmWords& words_;
  const WcmStations& stations_;
  WcmFile& out_;
  bool open_ = false;
  std::vector<ItemRecord> items_;
};

// An element of the placing steps: a key, a label or a label's reserved
// column.
struct Placed {
  // Points into the parser's items_, which must not change while the elements are in use.
  const ItemRecord* item;
  bool reservation;
  int32_t col, row;
  bool IsKey() const { return !reservation && item->kind == Item::Key; }
  bool IsLabel() const { return !reservation && item->kind == Item::Label; }
  // Tells which elements claim their place for themselves; two narrow labels may share one without
  // a message.
  bool Wide() const { return IsKey() || (IsLabel() && item->n[4] >= 2); }
};

// Builds one window: settings first, then the groups, the row heights and last the positions. A
// block without a known station that has telecontrol is reported and gives no window.
void Parser::Close(int32_t closeLine) {
  WcmWindow window;
  const std::optional<ItemRecord> station = Take(Item::Station);
  const int32_t number = station ? stations_.StationNumber(station->text) : 0;
  if (number <= 0) {
    out_.messages.push_back({kTextWcmNoStation, station ? station->line : 0, 0, station ? station->text : ""});
    return;
  }
  if (!stations_.HasTelecontrol(number)) {
    out_.messages.push_back({kTextWcmNoTelecontrol, station->line, 0, station->text});
    return;
  }
  window.station = int16_t(number);
  // Defaults for a block without its own sizes: key width and height, the gaps across and down,
  // and the extra gap added after each second column.
  int32_t W = 36, H = 12, hg = 3, vg = 3, gg = 5;
  if (const auto size = Take(Item::KeySize)) W = size->n[0], H = size->n[1];
  if (const auto gaps = Take(Item::Spacing)) hg = gaps->n[0], vg = gaps->n[1], gg = gaps->n[3];
  if (const auto values = Take(Item::Values)) window.values = {values->n[0], values->n[1], values->n[2]};
  if (const auto flags = Take(Item::Flags))
    for (int i = 0; i < 4; ++i) window.flags[size_t(i)] = uint8_t(flags->n[i]);

  // From here on pointers into items_ are kept, so the Take calls, which erase from it, have to
  // come before.
  std::vector<const ItemRecord*> groupItems;
  std::vector<Placed> placed;
  std::vector<const ItemRecord*> stray;
  int32_t M = 0;
  for (const ItemRecord& item : items_) {
    if (item.kind == Item::Group) {
      groupItems.push_back(&item);
    } else if (item.kind == Item::Key || item.kind == Item::Label) {
      placed.push_back({&item, false, item.n[0], item.n[1]});
      // The last column in which a key or label starts; the further columns of a wide label do not
      // count.
      M = std::max(M, item.n[0]);
    } else {
      stray.push_back(&item);
    }
  }
  const bool G = !groupItems.empty();

  // The groups in column order: named ones where they cover columns 1..M,
  // each run of uncovered columns an unnamed one.
  struct Group {
    const ItemRecord* item;  // null: unnamed
    int32_t columns;
  };
  std::vector<Group> groups;
  if (G) {
    // For each column the index of the group covering it, -1 for none; entry 0 is unused. Where
    // groups overlap, the later one wins.
    std::vector<int> mark(size_t(M) + 1, -1);
    for (size_t g = 0; g < groupItems.size(); ++g)
      for (int32_t c = groupItems[g]->n[0]; c < groupItems[g]->n[0] + groupItems[g]->n[2] && c <= M; ++c)
        mark[size_t(c)] = int(g);
    std::vector<bool> ordered(groupItems.size(), false);
    // With M = 6 and groups over 2..3 and 5..6 the list becomes: unnamed 1 column, named 2,
    // unnamed 1, named 2.
    for (int32_t c = 1; c <= M;) {
      const int g = mark[size_t(c)];
      if (g >= 0) {
        int32_t run = 0;
        while (c + run <= M && mark[size_t(c + run)] == g) ++run;
        // A group that an overlapping one splits into several runs is listed once, at its first
        // run, and with its full number of columns.
        if (!ordered[size_t(g)]) {
          ordered[size_t(g)] = true;
          groups.push_back({groupItems[size_t(g)], groupItems[size_t(g)]->n[2]});
        }
        c += run;
      } else {
        int32_t run = 0;
        while (c + run <= M && mark[size_t(c + run)] < 0) ++run;
        groups.push_back({nullptr, run});
        c += run;
      }
    }
    // Named groups that cover no column of a key or label come after.
    for (size_t g = 0; g < groupItems.size(); ++g)
      if (!ordered[g]) groups.push_back({groupItems[g], groupItems[g]->n[2]});
    // Named groups past the limit are reported as stray; unnamed ones are dropped without a
    // message.
    for (size_t g = kMaxGroups; g < groups.size(); ++g)
      if (groups[g].item) stray.push_back(groups[g].item);
    if (groups.size() > size_t(kMaxGroups)) groups.resize(kMaxGroups);
  }
  std::vector<WcmElement> groupElements;
  std::vector<int32_t> lastColumn;
  int32_t widthBefore = 0, columnsBefore = 0;
  for (size_t k = 0; k < groups.size(); ++k) {
    const int32_t c = groups[k].columns;
    WcmElement e;
    e.kind = WcmElementKind::Group;
    e.text = groups[k].item ? groups[k].item->text : Cut(words_.unnamedGroup);
    e.line = groups[k].item ? groups[k].item->line : 0;
    e.x = widthBefore + hg * int32_t(k + 1);
    e.y = 1;
    // With the defaults a group of 3 columns is 3 + 39 * 3 + 5 = 125 wide. The first group starts
    // at x = 3, and one after it at 125 + 3 * 2 = 131.
    e.width = hg + (hg + W) * c + ((c - 1) / 2) * gg;
    widthBefore += e.width;
    columnsBefore += c;
    lastColumn.push_back(columnsBefore);
    // An unnamed group takes its width and is counted, but gets no element of its own.
    if (groups[k].item) groupElements.push_back(e);
  }
  window.groups = int32_t(groups.size());

  // Reserved columns of wide labels, then everything by column and row.
  const size_t own = placed.size();
  // `own` is fixed beforehand because the vector grows in the loop. A label at column 2 with width
  // 3 reserves columns 3 and 4 of its row.
  for (size_t i = 0; i < own; ++i)
    if (placed[i].IsLabel())
      for (int32_t c = 1; c < placed[i].item->n[4]; ++c) placed.push_back({placed[i].item, true, placed[i].col + c, placed[i].row});
  // Sorting by column first puts vertical neighbours next to each other; both the check for shared
  // places and the row heights look just at the element before.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.col != b.col ? a.col < b.col : a.row < b.row; });
  for (size_t i = 1; i < placed.size(); ++i) {
    const Placed &a = placed[i - 1], &b = placed[i];
    // Reserved columns take part: a label over columns 1 and 2 and a key at column 2 of the same
    // row are reported.
    if (a.col == b.col && a.row == b.row && (a.Wide() || b.Wide()))
      out_.messages.push_back({kTextWcmSamePlace, a.item->line, b.item->line, ""});
  }
  // One message for each stray item, all with the line of the closing brace.
  for (size_t i = 0; i < stray.size(); ++i) out_.messages.push_back({kTextWcmStrayItem, closeLine, 0, ""});

  // Row heights.
  std::vector<int32_t> h(kRows + 2, 0);
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    if (p.row > kRows) continue;
    // A row is as high as its highest element. Where another element lies directly below in the
    // same column, the upper row is widened for the gap: with the defaults a key above a key needs
    // 3 + 12 = 15, above a label 16.
    h[size_t(p.row)] = std::max(h[size_t(p.row)], p.IsKey() ? H : 8);
    if (i > 0) {
      const Placed& up = placed[i - 1];
      if (up.col == p.col && up.row + 1 == p.row)
        h[size_t(up.row)] = std::max(h[size_t(up.row)], (up.IsKey() ? vg + H : 9) + (p.IsLabel() ? 1 : 0));
    }
  }
  std::vector<int32_t> top(kRows + 2, 0);
  // The sum of the heights of the rows before; an empty row adds nothing. Two keys one above the
  // other give tops 0 and 15 and, with 12 for the second row, S = 27.
  for (int r = 2; r <= kRows + 1; ++r) top[size_t(r)] = top[size_t(r - 1)] + h[size_t(r - 1)];
  const int32_t S = top[kRows + 1];

  // Placing.
  const int32_t O = G ? hg : 0, B = G ? 10 : 2;
  int32_t R = 0;
  bool unplaced = false;
  std::vector<WcmElement> elements;
  for (const Placed& p : placed) {
    if (p.reservation) continue;
    const bool key = p.IsKey();
    // Elements past the limit are skipped and reported together in one message after the loop.
    if ((key && window.keys >= kMaxPlaced) || (!key && window.labels >= kMaxPlaced)) {
      unplaced = true;
      continue;
    }
    // The group holding the column, counted from 1. It stays 0 without groups or when the column
    // lies past the last one kept.
    int32_t g = 0;
    for (size_t k = 0; k < lastColumn.size(); ++k)
      if (lastColumn[k] >= p.col) {
        g = int32_t(k + 1);
        break;
      }
    // With the defaults and groups of two columns, column 3 lies in group 2: 3 + 2 * 39 + 3 + 1 +
    // 5 = 90, which is 3 inside that group's frame at 87.
    const int32_t K = hg + (p.col - 1) * (hg + W) + O + (2 * hg - gg) * (g - 1) + ((p.col - 1) / 2) * gg;
    WcmElement e;
    e.text = p.item->text;
    e.line = p.item->line;
    e.y = top[size_t(std::min(p.row, kRows + 1))] + B;
    if (key) {
      e.kind = WcmElementKind::Key;
      e.x = K;
      e.width = W;
      e.height = H;
      e.command = p.item->n[4];
      // An unknown command is reported, but its key stays in the window.
      if (!stations_.HasCommand(number, e.command))
        out_.messages.push_back({kTextWcmNoCommand, e.line, 0, std::to_string(e.command) + " " + e.text});
      ++window.keys;
    } else {
      e.kind = WcmElementKind::Label;
      const int32_t n = p.item->n[4];
      e.x = K - 1;
      e.height = 8;
      // A label stands out by 1 on either side of its columns. With the defaults one column gives
      // 38, three give 3 * 36 + 2 * 3 + 5 + 2 = 121.
      e.width = n < 2 ? W + 2 : n * W + (n - 1) * hg + ((n - 1) / 2) * gg + 2;
      ++window.labels;
    }
    if (e.x > R) R = e.x + e.width;
    elements.push_back(std::move(e));
  }
  if (unplaced) out_.messages.push_back({kTextWcmUnplaced, closeLine, 0, ""});

  // Frames span all rows, so their height is known only now that S is. They go into the list
  // before the keys and labels.
  for (WcmElement& e : groupElements) e.height = S + 13;
  window.elements = std::move(groupElements);
  window.elements.insert(window.elements.end(), elements.begin(), elements.end());
  if (G) {
    window.width = (2 * hg - hg % 2 + 1) + hg + R;
    window.height = S + 18;
  } else {
    window.width = (2 * hg - hg % 2 + 1) + R + 1;
    window.height = S + 6;
  }
  out_.windows.push_back(std::move(window));
}

}  // namespace

// Kinds count from 1; any other number gives null.
const char* WcmFileName(int kind) {
  static constexpr const char* kNames[] = {"poezdn.wcm", "manevr.wcm", "nmanevr.wcm", "nomarsh.wcm", "otvetstv.wcm"};
  return kind >= 1 && kind <= kWcmKinds ? kNames[kind - 1] : nullptr;
}

WcmWords ProgramWcmWords() {
  WcmWords w;
  w.station = ResourceText(kTextWcmStationWord).narrow;
  w.keySize = ResourceText(kTextWcmKeySizeWord).narrow;
  w.spacing = ResourceText(kTextWcmSpacingWord).narrow;
  w.group = ResourceText(kTextWcmGroupWord).narrow;
  w.label = ResourceText(kTextWcmLabelWord).narrow;
  w.key = ResourceText(kTextWcmKeyWord).narrow;
  w.windowValues = ResourceText(kTextWcmValuesWord).narrow;
  w.windowFlags = ResourceText(kTextWcmFlagsWord).narrow;
  w.unnamedGroup = ResourceText(kTextWcmUnnamedGroup).narrow;
  return w;
}

// Cuts the comment, then removes blanks up to where free text begins, so that keywords and numbers
// compare exactly while captions keep their inner blanks. A key's "1 , 2, Go to, 15" becomes
// "1,2,Go to, 15".
std::string WcmLineNormalise(std::string line, const WcmWords& words) {
  if (const size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
  while (!line.empty() && IsBlank(line.back())) line.pop_back();
  // Looks for the word anywhere in the line, and the first match in the order below decides. An
  // empty word matches nothing.
  auto has = [&](const std::string& word) { return !word.empty() && line.find(word) != std::string::npos; };
  size_t freeText = std::string::npos;
  if (has(words.group) || has(words.label)) {
    freeText = line.find(',');
  } else if (has(words.key)) {
    const size_t first = line.find(',');
    freeText = first == std::string::npos ? first : line.find(',', first + 1);
  } else if (has(words.station)) {
    freeText = line.find(':');
  } else {
    line.erase(std::remove_if(line.begin(), line.end(), IsBlank), line.end());
    return line;
  }
  // Without the separator the whole line is treated as head and loses its blanks.
  if (freeText == std::string::npos) freeText = line.size();
  else ++freeText;
  std::string head = line.substr(0, freeText);
  head.erase(std::remove_if(head.begin(), head.end(), IsBlank), head.end());
  size_t rest = freeText;
  while (rest < line.size() && IsBlank(line[rest])) ++rest;
  return head + line.substr(rest);
}

// Compares keys within one window; the same command in two windows is no duplicate. Sorting brings
// equal commands together, and each neighbouring pair gives a message, so three equal keys give
// two.
void CheckWcmDuplicates(const std::vector<WcmWindow>& windows, std::vector<WcmMessage>& messages) {
  for (const WcmWindow& w : windows) {
    std::vector<const WcmElement*> keys;
    for (const WcmElement& e : w.elements)
      if (e.kind == WcmElementKind::Key && e.command != 0) keys.push_back(&e);
    std::stable_sort(keys.begin(), keys.end(), [](const WcmElement* a, const WcmElement* b) { return a->command < b->command; });
    for (size_t i = 1; i < keys.size(); ++i)
      if (keys[i - 1]->command == keys[i]->command)
        messages.push_back({kTextWcmDuplicate, keys[i - 1]->line, keys[i]->line, std::to_string(keys[i]->command)});
  }
}

// Every piece is passed on and numbered as a line of its own. A line of 250 characters arrives as
// 199 and 51, and the numbers after it are one higher.
WcmFile ParseWcmFile(std::string_view bytes, const WcmWords& words, const WcmStations& stations) {
  WcmFile out;
  Parser parser(words, stations, out);
  qz::ByteReader reader(bytes);
  int32_t number = 0;
  while (reader.Left() > 0) {
    // One piece: up to the line break or kLinePiece characters.
    const std::string_view rest = bytes.substr(reader.Position());
    size_t n = std::min(rest.size(), kLinePiece);
    const size_t end = rest.substr(0, n).find('\n');
    // The break belongs to the piece, so the reader moves past it; it is taken off again before
    // the parser sees the line.
    if (end != std::string_view::npos) n = end + 1;
    std::string piece(reader.View(n));
    if (!piece.empty() && piece.back() == '\n') piece.pop_back();
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    parser.Line(std::move(piece), ++number);
  }
  // Runs after all blocks are closed, so its messages follow those of the parser.
  CheckWcmDuplicates(out.windows, out.messages);
  return out;
}
