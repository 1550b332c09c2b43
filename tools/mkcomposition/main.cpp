// mkcomposition: compiles a readable description of a polygon into its
// station composition file, icon file and font file (the description's
// format is in README.md). The records of the record store are made by the
// record store itself, so the embedded store files are always the engine's
// own; the files are written through the program's own writer.
//
//   mkcomposition <polygon.txt> <output folder> [--packed] [--names=ESN_rus.nam]
//                 [--panels=PANELS.txt]
//                 [--storage=DIR --lesson-guid=GUID --lesson-name=NAME --settings=ambrin.ini]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Se/composition/Composition.h"
#include "Topology.h"
#include "Tu/TuCommand.h"
#include "HumpYard.h"
#include "Panels.h"
#include "Se/composition/IconFont.h"
#include "Se/StationNames.h"
#include "Picture.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/IniText.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"

namespace fs = std::filesystem;

namespace {

// The private folder of the record store while the tool builds it; a
// description error found meanwhile must not leave it behind.
fs::path g_scratchFolder;

// A description error: the file, the line and what is wrong.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  // std::exit does not unwind main, so the scratch folder has to be removed by hand here. The
  // error code of the removal is dropped, since the description error is what the user must see.
  // Status 2 is also what the usage message returns.
  std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
  if (!g_scratchFolder.empty()) {
    std::error_code ec;
    fs::remove_all(g_scratchFolder, ec);
  }
  std::exit(2);
}

// A description file read line by line: comments (#) and blank lines
// dropped, each line split into words; a word in double quotes may hold
// blanks. Texts stay UTF-8 until they are stored.
struct Line {
  // "file:line" with the bare file name, the form in which errors are printed.
  std::string where;
  // The whole line without its line end. Grid rows and glyphs are read from here, because in them
  // blanks, '#' and quotes are cells or pixels and not separators.
  std::string raw;
  std::vector<std::string> words;
};

// Blank and comment lines stay in the result with no words, so that drawn rows can be read by
// position. Every caller has to skip lines whose `words` is empty.
std::vector<Line> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  if (!in) Fail(path.string(), "cannot be read");
  std::vector<Line> lines;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    // A file with CR LF ends would otherwise carry the '\r' into the last word and make each drawn
    // row one character too long.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line line{path.filename().string() + ":" + std::to_string(number), text, {}};
    // A file saved in another encoding (code page 1251, for one) is named
    // as such, before any of its words is taken for a name.
    if (!plat::IsWellFormedUtf8(text))
      Fail(line.where, "not UTF-8: description files are UTF-8 text (from code page 1251: iconv -f CP1251 -t UTF-8)");
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      // A '#' opens a comment just where a word would begin; inside a word, as in a#b, it is an
      // ordinary character.
      if (i >= text.size() || text[i] == '#') break;
      std::string word;
      // The quote must be the first character of the word: "text=a b" in quotes is one word, while
      // text="a b" falls apart at the blank. A quote that is never closed is taken as a plain
      // character.
      const size_t close = text[i] == '"' ? text.find('"', i + 1) : std::string::npos;
      if (close != std::string::npos) {
        word = text.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') word += text[i++];
      }
      line.words.push_back(word);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Base 0 lets a description write 0x1F for 31, but it also reads a leading zero as octal: 010 is
// 8. Both bounds are inclusive. Text after the digits is an error.
long Number(const Line& line, const std::string& text, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || value < low || value > high)
    Fail(line.where, "'" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

// An empty text gives an empty list and a separator at the end adds nothing, but "a,,b" gives an
// empty part in the middle. Callers that need a fixed count test the size.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  return parts;
}

// key=value words after the first `skip` words.
std::map<std::string, std::string> Options(const Line& line, size_t skip) {
  // Of a key given twice the later value stays.
  std::map<std::string, std::string> options;
  for (size_t i = skip; i < line.words.size(); ++i) {
    // The cut is at the first '=', so a value may itself contain one.
    const size_t eq = line.words[i].find('=');
    if (eq == std::string::npos) Fail(line.where, "expected key=value, got '" + line.words[i] + "'");
    options[line.words[i].substr(0, eq)] = line.words[i].substr(eq + 1);
  }
  return options;
}

// The conversion is checked by turning the result back: a letter that code page 1251 lacks does
// not survive the round trip. After this one character is one byte, which the grid widths and name
// lengths rely on.
std::string To1251(const Line& line, const std::string& utf8) {
  const std::string text = plat::FromUtf8(utf8);
  if (plat::ToUtf8(text) != utf8) Fail(line.where, "'" + utf8 + "' has letters outside code page 1251");
  return text;
}

// ---- The polygon ----

struct ObjectDesc {
  // A copy of the source line, so that errors found in the later passes over the records can still
  // name the place.
  Line line;
  std::string name;  // 1251, without the station suffix
  std::map<std::string, std::string> options;
};
struct ButtonDesc {
  Line line;
  std::string name;
  std::map<std::string, std::string> options;
};
struct TextDesc {
  Line line;
  std::string text;
  std::map<std::string, std::string> options;
};
struct RouteDesc {
  Line line;
  std::map<std::string, std::string> options;
};
struct PictureDesc {
  Line line;
  std::string name;
  // Already parsed while the polygon is read, so errors of form show up there; whether the ends
  // lie in the station is tested when the records are made.
  mkpicture::PieceDesc piece;
};

// A telecontrol command of the station's table.
struct TuCommandDesc {
  Line line;
  long number;
  std::string name;  // 1251
  std::map<std::string, std::string> options;
};

struct StationDesc {
  Line line;
  // The station's telecontrol entry ("telecontrol"): its number, 0 none.
  std::optional<Line> tuLine;
  long tuNumber = 0;
  uint8_t tuMark = 0;
  std::vector<TuCommandDesc> tuCommands;
  // Filled word by word as the description is read. Its two grids are set at the end of main, in
  // the copy that goes into the composition.
  StationRecord record;
  // One byte a cell. Empty when the station draws no such grid, which GridBytes turns into a grid
  // of empty cells.
  std::vector<std::string> gridRows, objectRows;  // 1251
  // Starts as the default legend, and "legend" words change it for this station alone.
  std::map<char, uint8_t> legend;
  std::vector<ObjectDesc> objects;
  std::vector<ButtonDesc> buttons;
  std::vector<TextDesc> texts;
  std::vector<RouteDesc> routes;
  std::vector<PictureDesc> pictures;  // pieces in description order
};

struct PolygonDesc {
  uint16_t format = 1104;
  std::string composition = "polygon.mnc";
  // The output name is taken within the output folder, the source relative to the folder of the
  // polygon file.
  std::vector<std::pair<std::string, fs::path>> icons;  // output name, source
  std::vector<std::pair<std::string, fs::path>> fonts;
  // Per font (in list order): the letter (1251) that a key's glyph draws,
  // for letters outside the character table.
  std::vector<std::map<char, char>> fontKeys;
  std::vector<std::pair<std::string, fs::path>> topology;  // at most one
  std::vector<std::pair<std::string, fs::path>> hump;      // at most one
  std::vector<StationDesc> stations;
  // Event texts (SLIDE_REC outside any SLIDE_SET): code, second byte, text.
  struct EventText {
    Line line;
    long code, second;
    std::string text;  // 1251
  };
  std::vector<EventText> events;
  // The named tables the records' builder made (telecontrol), in order.
  std::vector<std::pair<std::string, std::string>> tables;
};

// Cuts the text to width - 1 bytes, so a closing zero is left in the field whatever the length.
void CopyName(char* into, size_t width, const std::string& text) {
  std::memset(into, 0, width);
  std::memcpy(into, text.data(), std::min(text.size(), width - 1));
}

// The default object-grid legend: line pieces and element cells.
std::map<char, uint8_t> DefaultLegend() {
  return {{'.', 0xFF}, {' ', 0xFF}, {'-', 0x9F}, {'/', 0xAF}, {'|', 0xBF}, {'\\', 0xCF}, {'o', 0x8F},
          {'>', 0x0F}, {'<', 0x4F}};
}

// Reads a drawn grid up to "end"; every row has the station's column count.
std::vector<std::string> ReadRows(const std::vector<Line>& lines, size_t& i, const StationDesc& station) {
  // On entry `i` is at the word that opens the grid, on return at its "end", which the caller's
  // own loop step then passes. A missing "end" runs to the end of the file and is reported at the
  // station's line.
  std::vector<std::string> rows;
  for (++i; i < lines.size(); ++i) {
    const Line& l = lines[i];
    // Tested before the bars, as this line has none.
    if (l.words.size() == 1 && l.words[0] == "end") return rows;
    // The outermost bars are the frame, so '|' can also be a cell: the row |.||.| has the four
    // cells . | | and a dot again. Text outside the frame is not looked at.
    const size_t open = l.raw.find('|'), close = l.raw.rfind('|');
    if (open == std::string::npos || close == open) Fail(l.where, "a grid row is written between two '|'");
    const std::string row = To1251(l, l.raw.substr(open + 1, close - open - 1));
    // The width comes from "size", which therefore has to stand before the grids of the station.
    if (static_cast<int>(row.size()) != station.record.Columns)
      Fail(l.where, "the row has " + std::to_string(row.size()) + " cells, the station " +
                        std::to_string(station.record.Columns));
    rows.push_back(row);
  }
  Fail(station.line.where, "a grid without its 'end'");
}

// One pass with a single piece of state: `station` is null outside a station, and the branches
// after the "outside a station" test may use it freely. The words before that test belong to the
// polygon.
PolygonDesc ReadPolygon(const fs::path& path) {
  const std::vector<Line> lines = ReadLines(path);
  PolygonDesc polygon;
  StationDesc* station = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.words.empty()) continue;
    const std::string& key = l.words[0];
    // Word n of the line; Fail does not return, so no caller sees a missing one.
    auto arg = [&](size_t n) -> const std::string& {
      if (l.words.size() <= n) Fail(l.where, "'" + key + "' needs " + std::to_string(n) + " value(s)");
      return l.words[n];
    };
    if (key == "format") {
      polygon.format = static_cast<uint16_t>(Number(l, arg(1), 0, 65535));
    } else if (key == "composition") {
      polygon.composition = arg(1);
    } else if (key == "icons") {
      polygon.icons.emplace_back(arg(1), path.parent_path() / arg(2));
    } else if (key == "font") {
      if (arg(1).size() > 14) Fail(l.where, "a font file name has at most 14 characters");
      polygon.fonts.emplace_back(arg(1), path.parent_path() / arg(2));
    } else if (key == "event" && !station) {
      // Allowed outside a station: before the first one or after an "end". Inside a station the
      // word is unknown.
      polygon.events.push_back({l, Number(l, arg(1), 0, 255), Number(l, arg(2), 0, 255), To1251(l, arg(3))});
    } else if (key == "topology") {
      if (!polygon.topology.empty()) Fail(l.where, "one topology a polygon");
      polygon.topology.emplace_back(arg(1), path.parent_path() / arg(2));
    } else if (key == "hump") {
      if (!polygon.hump.empty()) Fail(l.where, "one hump yard a polygon");
      polygon.hump.emplace_back(arg(1), path.parent_path() / arg(2));
    } else if (key == "station") {
      polygon.stations.emplace_back();
      // Taken anew for every station, since emplace_back may move the earlier ones and leave an
      // old pointer dangling. A "station" without the "end" of the one before it simply starts the
      // next.
      station = &polygon.stations.back();
      station->line = l;
      // Numbers count from 1 in the order of the description. The number is the suffix byte of
      // every full name, and NAME@number refers to it.
      station->record.Number = static_cast<uint8_t>(polygon.stations.size());
      station->legend = DefaultLegend();
      station->record.RoleFlags = kDefaultRoleFlags;
      CopyName(station->record.StationName, sizeof station->record.StationName, To1251(l, arg(1)));
    } else if (!station) {
      Fail(l.where, "'" + key + "' outside a station");
    } else if (key == "esr") {
      station->record.EsrCode = static_cast<int32_t>(Number(l, arg(1), 0, 99999999));
    } else if (key == "scheme") {
      if (arg(1).size() > 12) Fail(l.where, "a scheme name has at most 12 characters");
      CopyName(station->record.SchemeName, 13, To1251(l, arg(1)));
    } else if (key == "iconfile") {
      if (arg(1).size() > 12) Fail(l.where, "an icon file name has at most 12 characters");
      CopyName(station->record.IconFile, 13, arg(1));
    } else if (key == "size") {
      station->record.Columns = static_cast<int16_t>(Number(l, arg(1), 1, 2000));
      station->record.Rows = static_cast<int16_t>(Number(l, arg(2), 1, 2000));
    } else if (key == "origin") {
      station->record.Origin[0] = static_cast<int16_t>(Number(l, arg(1), 0, 30000));
      station->record.Origin[1] = static_cast<int16_t>(Number(l, arg(2), 0, 30000));
    } else if (key == "indexes") {
      station->record.FirstIndex = static_cast<int32_t>(Number(l, arg(1), 1, 65535));
      station->record.LastIndex = static_cast<int32_t>(Number(l, arg(2), 1, 65535));
    } else if (key == "route-button-mode") {
      station->record.RouteButtonMode = static_cast<int32_t>(Number(l, arg(1), 0, 255));
    } else if (key == "role-flags") {
      station->record.RoleFlags = static_cast<int32_t>(Number(l, arg(1), 0, 0x7FFFFFFF));
    } else if (key == "control-flags") {
      station->record.ControlFlags = static_cast<uint8_t>(Number(l, arg(1), 0, 255));
    } else if (key == "position") {
      station->record.Position = static_cast<int32_t>(Number(l, arg(1), 0, 0x7FFFFFFF));
    } else if (key == "attributes") {
      // A shorter list leaves the remaining attributes as they were; words after the eighth are
      // not read.
      for (size_t a = 0; a < 8 && a + 1 < l.words.size(); ++a)
        station->record.Attributes[a] = static_cast<uint8_t>(Number(l, l.words[a + 1], 0, 255));
    } else if (key == "ts-groups") {
      // ts-groups G:SIZE,... : at most four telesignal groups.
      std::string list = arg(1);
      // Takes one item off the front of the list in each turn. 3:10,4:8 gives the groups 3 and 4
      // in places 0 and 1 and the sizes 10 and 8 beside them; places not named keep their default.
      for (int g = 0; !list.empty(); ++g) {
        if (g == 4) Fail(l.where, "at most four telesignal groups");
        const size_t comma = list.find(',');
        const std::string item = list.substr(0, comma);
        // The last item has no comma after it, and the list must become empty here for the loop to
        // stop.
        list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
        const size_t colon = item.find(':');
        if (colon == std::string::npos) Fail(l.where, "a telesignal group is GROUP:SIZE");
        station->record.TsGroups[g] = static_cast<uint8_t>(Number(l, item.substr(0, colon), 1, 255));
        station->record.TsBlocks[g] = static_cast<uint8_t>(Number(l, item.substr(colon + 1), 1, 127));
      }
    } else if (key == "legend") {
      // The size counts UTF-8 bytes, so a legend character is an ASCII one. A '#' has to be put in
      // quotes, or it would start a comment.
      if (arg(1).size() != 1) Fail(l.where, "a legend names one character");
      station->legend[arg(1)[0]] = static_cast<uint8_t>(Number(l, arg(2), 0, 255));
    } else if (key == "grid") {
      station->gridRows = ReadRows(lines, i, *station);
    } else if (key == "objects-grid") {
      station->objectRows = ReadRows(lines, i, *station);
    } else if (key == "object") {
      station->objects.push_back({l, To1251(l, arg(1)), Options(l, 2)});
    } else if (key == "button") {
      station->buttons.push_back({l, To1251(l, arg(1)), Options(l, 2)});
    } else if (key == "text") {
      station->texts.push_back({l, To1251(l, arg(1)), Options(l, 2)});
    } else if (key == "route") {
      station->routes.push_back({l, Options(l, 1)});
    } else if (key == "telecontrol") {
      const std::map<std::string, std::string> o = Options(l, 1);
      auto number = o.find("number");
      if (number == o.end()) Fail(l.where, "telecontrol needs number=");
      if (station->tuLine) Fail(l.where, "a second telecontrol entry of the station");
      station->tuLine = l;
      station->tuNumber = Number(l, number->second, 1, 32767);
      if (auto mark = o.find("mark"); mark != o.end()) station->tuMark = static_cast<uint8_t>(Number(l, mark->second, 0, 255));
    } else if (key == "tu-command") {
      station->tuCommands.push_back({l, Number(l, arg(1), 1, 0x7FFFFFFF), To1251(l, arg(2)), Options(l, 3)});
    } else if (key == "picture") {
      PictureDesc picture{l, To1251(l, arg(1)), {}};
      if (const std::string why = mkpicture::ParsePiece(Options(l, 2), picture.piece); !why.empty())
        Fail(l.where, why);
      station->pictures.push_back(std::move(picture));
    } else if (key == "end") {
      // This closes the station; the "end" of a grid was already consumed by ReadRows.
      station = nullptr;
    } else {
      Fail(l.where, "unknown word '" + key + "'");
    }
  }
  if (polygon.stations.empty()) Fail(path.string(), "no station");
  return polygon;
}

// ---- Icons and fonts ----

// An icon file description: "attribute N", then per icon "icon C" (C the
// cell character) and 8 rows of 8 hexadecimal colour digits.
std::string CompileIcons(const fs::path& source) {
  // Each icon line takes the eight pixel rows after it, by moving `i` inside the loop.
  const std::vector<Line> lines = ReadLines(source);
  IconFileContent content;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.words.empty()) continue;
    if (l.words[0] == "attribute" && l.words.size() == 2) {
      content.Attribute = static_cast<uint8_t>(Number(l, l.words[1], 0, 255));
      continue;
    }
    if (l.words[0] != "icon" || l.words.size() != 2) Fail(l.where, "expected 'icon <character>'");
    const std::string code = To1251(l, l.words[1]);
    // The dot and code 255 both stand for an empty cell in the station's grid (see GridBytes), so
    // an icon under either could not be drawn.
    if (code.size() != 1 || code[0] == '.' || static_cast<uint8_t>(code[0]) == 255)
      Fail(l.where, "an icon is named by one character other than '.'");
    std::vector<uint8_t> icon(kIconBytes, 0);
    // Blank and comment lines between the pixel rows are passed over, unlike in a font, where each
    // line counts.
    for (int row = 0; row < 8; ++row) {
      ++i;
      while (i < lines.size() && lines[i].words.empty()) ++i;
      if (i >= lines.size() || lines[i].words.size() != 1 || lines[i].words[0].size() != 8)
        Fail(i < lines.size() ? lines[i].where : l.where, "an icon row is 8 hexadecimal digits");
      for (int x = 0; x < 8; ++x) {
        const char c = lines[i].words[0][x];
        // strtol gives 0 for a character that is no digit, so a 0 that was not written as '0' or
        // '.' marks a bad one.
        const int colour = c == '.' ? 0 : static_cast<int>(std::strtol(std::string(1, c).c_str(), nullptr, 16));
        if (c != '.' && c != '0' && colour == 0) Fail(lines[i].where, "an icon row is 8 hexadecimal digits");
        // The four colour bits go to four planes of eight rows, the leftmost pixel in the high
        // bit. Colour 5 at x = 2 in row 3 sets 0x20 in bytes 3 (plane 0) and 19 (plane 2).
        for (int plane = 0; plane < 4; ++plane)
          if (colour & (1 << plane)) icon[plane * 8 + row] |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    content.Codes.push_back(static_cast<uint8_t>(code[0]));
    content.Icons.push_back(icon);
  }
  if (content.Codes.empty() || content.Codes.size() > 255) Fail(source.string(), "an icon file has 1 to 255 icons");
  return BuildIconFileBytes(content);
}

// A font description: "size W H", then per glyph "glyph C" and H rows of W
// pixels ('#' set, '.' clear); all 94 characters of the table. "glyph C L"
// gives the key C the glyph of the letter L (one outside the table, a
// Cyrillic letter): inscriptions store the key where they have the letter,
// as texts typed on the key that the letter has on the Russian keyboard.
struct CompiledFont {
  // The finished font file; the map below is not part of it and serves the inscriptions.
  std::string bytes;
  // Keyed by the letter, the value being the character stored in its place. Empty for a font that
  // has no such glyphs.
  std::map<char, char> keyOfLetter;  // 1251
};

CompiledFont CompileFont(const fs::path& source) {
  const std::vector<Line> lines = ReadLines(source);
  FontFileContent content;
  CompiledFont compiled;
  std::map<char, std::vector<uint8_t>> glyphs;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.words.empty()) continue;
    if (l.words[0] == "size" && l.words.size() == 3) {
      content.Width = static_cast<int16_t>(Number(l, l.words[1], 1, 64));
      content.Height = static_cast<int16_t>(Number(l, l.words[2], 1, 64));
      continue;
    }
    // Seven characters are "glyph ", and the one to be drawn. A width of 0 means that no "size"
    // has come yet, and without it the rows below cannot be measured.
    if (l.words[0] != "glyph" || l.raw.size() < 7 || content.Width == 0) Fail(l.where, "expected 'size W H' then 'glyph <character>'");
    // The character stands right after "glyph " (it may be '#' or '"').
    const size_t at = l.raw.find("glyph") + 6;
    const char character = l.raw[at];
    if (GlyphPosition(character) < 0) Fail(l.where, "no glyph for this character in the table");
    if (glyphs.count(character)) Fail(l.where, std::string("a second glyph for '") + character + "'");
    const std::string rest = l.raw.size() > at + 1 ? l.raw.substr(at + 1) : std::string();
    // Whatever follows the character, with blanks trimmed at both ends, is the letter that this
    // key draws. Nothing there means an ordinary glyph.
    if (const size_t from = rest.find_first_not_of(' '); from != std::string::npos) {
      const std::string letter = To1251(l, rest.substr(from, rest.find_last_not_of(' ') - from + 1));
      // A letter inside the table has a glyph of its own and needs no key.
      if (letter.size() != 1 || GlyphPosition(letter[0]) >= 0)
        Fail(l.where, "the letter of a key's glyph is one character outside the table");
      // With two keys for one letter KeysOfText could not tell which to store.
      if (!compiled.keyOfLetter.emplace(letter[0], character).second)
        Fail(l.where, "a letter on two keys");
    }
    // Rows are padded to whole bytes. At width 10 a row has 2 bytes, and pixel x = 9 is bit 0x40
    // of the second.
    const size_t rowBytes = (static_cast<size_t>(content.Width) + 7) / 8;
    std::vector<uint8_t> glyph(rowBytes * static_cast<size_t>(content.Height), 0);
    for (int row = 0; row < content.Height; ++row) {
      ++i;
      // Rows are the lines directly below, so a blank line between them counts as a row that is
      // too short. Characters beyond the width are not read, which leaves room for a note.
      if (i >= lines.size() || lines[i].raw.size() < static_cast<size_t>(content.Width))
        Fail(i < lines.size() ? lines[i].where : l.where, "a glyph row has the font's width");
      for (int x = 0; x < content.Width; ++x)
        if (lines[i].raw[x] == '#') glyph[row * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    glyphs[character] = glyph;
  }
  // The file takes the glyphs in the order of the character table, not in that of the description,
  // and a missing one would shift all that follow.
  for (int p = 0; p < kFontGlyphs; ++p) {
    auto it = glyphs.find(kFontCharacters[p]);
    if (it == glyphs.end()) Fail(source.string(), std::string("no glyph for '") + kFontCharacters[p] + "'");
    content.Glyphs.push_back(it->second);
  }
  compiled.bytes = BuildFontFileBytes(content);
  return compiled;
}

// ---- Records ----

struct Built {
  // Used where a record is named by its place in the store: set owners and members, twins, a
  // route's signal, key objects.
  recstore::DbAddr address = 0;
  // Used where a field holds the object's number: repeated masters, lamps, covering signals.
  int16_t index = 0;
};

// Turns the description into records of the open store and remembers where each named one went.
// The store has one current record and current owners of sets, which nearly every method moves, so
// calls between setting them and using them must not be reordered. The store has to be open before
// Build and closed after it.
class RecordBuilder {
 public:
  // Kept by reference: Build adds the telecontrol tables to the caller's polygon.
  explicit RecordBuilder(PolygonDesc& polygon) : polygon_(polygon) {}

  void Build() {
    // The event texts come first in storage order: the program reads them
    // up to the first text of a set.
    for (const PolygonDesc::EventText& e : polygon_.events) CreateEventText(e);
    for (StationDesc& s : polygon_.stations) {
      // Numbering starts again at the first index of each station.
      int32_t next = s.record.FirstIndex;
      for (ObjectDesc& o : s.objects) CreateObject(s, o, next);
      for (ButtonDesc& b : s.buttons) CreateButton(s, b);
      for (TextDesc& t : s.texts) CreateText(s, t);
    }
    // Links wait until the objects of all stations exist, because NAME@number may point to a later
    // station or to an object further down.
    for (StationDesc& s : polygon_.stations)
      for (ObjectDesc& o : s.objects) LinkObject(s, o);
    // Routes need both the objects and the buttons made above.
    for (StationDesc& s : polygon_.stations)
      for (RouteDesc& r : s.routes) CreateRoute(s, r);
    for (StationDesc& s : polygon_.stations)
      for (PictureDesc& p : s.pictures) CreatePicturePiece(s, p);
    // Comes after the records, as the commands store the addresses of objects and buttons.
    BuildTelecontrolTables();
  }

 private:
  // The record is connected to no set, which is what sets it apart from the picture pieces of the
  // same record type.
  void CreateEventText(const PolygonDesc::EventText& e) {
    recstore::SlideRec rec{};
    const std::string text = Cp1251To866(e.text);
    // Of the 84 bytes two hold the codes and one is left for the closing zero, which is there
    // because the record starts out zeroed.
    if (text.size() > sizeof rec.SLIDE_DATA - 3) Fail(e.line.where, "an event text has at most 81 characters");
    rec.SLIDE_DATA[0] = static_cast<char>(e.code);
    rec.SLIDE_DATA[1] = static_cast<char>(e.second);
    std::memcpy(rec.SLIDE_DATA + 2, text.data(), text.size());
    Check(e.line, recstore::CreateRecord(rec), "creating the event text");
  }

  // A full name as the composition stores it: code page 866, the station
  // suffix byte as it is.
  static std::string StoredName(const std::string& full) {
    // The last byte is a station number and no letter: converting it too would change every number
    // that happens to be the code of a Cyrillic letter. The name must not be empty, which FullName
    // guarantees by adding the suffix.
    return Cp1251To866(full.substr(0, full.size() - 1)) + full.back();
  }

  std::string FullName(const StationDesc& s, const Line& line, const std::string& name) {
    // With the suffix byte a full name has at most 13 bytes.
    if (name.empty() || name.size() > 12) Fail(line.where, "a name has 1 to 12 characters");
    // The suffix keeps equal names of different stations apart in the maps. This form is in code
    // page 1251; StoredName makes the one that goes into records.
    return name + static_cast<char>(s.record.Number);
  }

  // NAME or NAME@station number, to its full stored name.
  std::string Reference(const StationDesc& s, const Line& line, const std::string& text1251) {
    // S1@2 is S1 of the second station; without an '@' the name belongs to the station that is
    // being described. The number's range is checked, so the index into the stations below is
    // valid.
    const size_t at = text1251.rfind('@');
    if (at == std::string::npos) return FullName(s, line, text1251);
    const long number = Number(line, text1251.substr(at + 1), 1, static_cast<long>(polygon_.stations.size()));
    return FullName(polygon_.stations[number - 1], line, text1251.substr(0, at));
  }

  // The store reports errors by status alone; this ties a failure to the description line that
  // caused it.
  void Check(const Line& line, int status, const char* what) {
    if (status != recstore::kOk) Fail(line.where, std::string(what) + " failed in the record store (" + std::to_string(status) + ")");
  }

  // Cells are written relative to the station and returned in the coordinates of the polygon. With
  // the origin at 100,20 the text 5,3 gives 105,23.
  std::pair<int16_t, int16_t> Cell(const StationDesc& s, const Line& line, const std::string& text) {
    const std::vector<std::string> xy = Split(text, ',');
    if (xy.size() != 2) Fail(line.where, "a cell is written x,y");
    const long x = Number(line, xy[0], 0, s.record.Columns - 1), y = Number(line, xy[1], 0, s.record.Rows - 1);
    return {static_cast<int16_t>(x + s.record.Origin[0]), static_cast<int16_t>(y + s.record.Origin[1])};
  }

  // `next` is the station's running index, shared by the calls for all its objects.
  void CreateObject(StationDesc& s, ObjectDesc& o, int32_t& next) {
    recstore::ObjRec rec{};
    const std::string name = FullName(s, o.line, o.name);
    const std::string stored = StoredName(name);
    // The record is zeroed, so the bytes after a shorter name are zeros.
    std::memcpy(rec.OBJNAME, stored.data(), stored.size());
    auto opt = [&](const char* key) -> std::optional<std::string> {
      auto it = o.options.find(key);
      return it == o.options.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    if (!opt("type") || !opt("at")) Fail(o.line.where, "an object needs type= and at=");
    rec.OBJTYPE = static_cast<char>(Number(o.line, *opt("type"), 0, 255));
    const auto [x, y] = Cell(s, o.line, *opt("at"));
    rec.OBJ_X = x;
    rec.OBJ_Y = y;
    rec.OBJ_NATURE = static_cast<char>(Number(o.line, opt("nature").value_or("0"), 0, 255));
    rec.HARD_BITS = static_cast<char>(Number(o.line, opt("bits").value_or("1"), 1, 8));
    // No telesignal unless given.
    rec.HARD_GROUP = static_cast<char>(Number(o.line, opt("group").value_or("255"), 0, 255));
    rec.HARD_START = static_cast<char>(Number(o.line, opt("start").value_or("255"), 0, 255));
    rec.EXTENT_WAY = static_cast<int16_t>(Number(o.line, opt("length").value_or("0"), 0, 32767));
    // A signal's direction is the low bit of the same field: 1 odd, 0 even.
    if (auto direction = opt("direction")) {
      // Both would be written to EXTENT_WAY, and the direction would silently replace the length.
      if (opt("length")) Fail(o.line.where, "direction= and length= share one field");
      if (*direction != "odd" && *direction != "even") Fail(o.line.where, "direction= is odd or even");
      rec.EXTENT_WAY = *direction == "odd" ? 1 : 0;
    }
    rec.STAGE_END = static_cast<char>(Number(o.line, opt("stage").value_or("0"), 0, 255));
    rec.GRADIENT = static_cast<char>(Number(o.line, opt("gradient").value_or("0"), -128, 127));
    rec.OBJ_BROKED = static_cast<char>(Number(o.line, opt("broked").value_or("0"), 0, 255));
    if (auto states = opt("states")) {
      const std::vector<std::string> list = Split(*states, ',');
      if (list.empty() || list.size() > 3) Fail(o.line.where, "states= lists 1 to 3 code:colour pairs");
      for (size_t k = 0; k < list.size(); ++k) {
        const std::vector<std::string> pair = Split(list[k], ':');
        if (pair.size() != 2) Fail(o.line.where, "a state is written code:colour");
        rec.STATE[k].CODE = static_cast<char>(Number(o.line, pair[0], 0, 255));
        rec.STATE[k].ICCLR = static_cast<char>(Number(o.line, pair[1], 0, 255));
      }
      // Stays 0 when no states are given.
      rec.STAT_COUNT = static_cast<char>(list.size());
    }
    if (auto events = opt("events")) {
      const std::vector<std::string> list = Split(*events, ',');
      if (list.size() != 4) Fail(o.line.where, "events= lists four codes");
      // The four codes fill the table row by row: a,b,c,d become [0][0], [0][1], [1][0], [1][1].
      for (size_t k = 0; k < 4; ++k) rec.PRO_12[k / 2][k % 2] = static_cast<char>(Number(o.line, list[k], 0, 255));
    }
    int32_t index;
    // The object shares the index of another and uses up none of its own. The other must already
    // have been created, further up in this station or in an earlier one.
    if (auto same = opt("index-of")) {
      auto it = built_.find(Reference(s, o.line, To1251(o.line, *same)));
      if (it == built_.end()) Fail(o.line.where, "index-of names an object not described before");
      index = it->second.index;
    } else {
      // The last index is still usable: a range of 1 to 3 holds three objects, and the fourth gets
      // 4 and fails.
      index = next++;
      if (index > s.record.LastIndex) {
        // Counts the objects of the whole station and not just those so far, so that the message
        // gives the width the range really needs. Objects with index-of take no index and are left
        // out.
        const auto needed = std::count_if(s.objects.begin(), s.objects.end(),
                                          [](const ObjectDesc& d) { return !d.options.count("index-of"); });
        Fail(o.line.where, "more objects than the station's index range holds: the range of " +
                               plat::ToUtf8(s.record.StationName) + " is " + std::to_string(s.record.FirstIndex) +
                               " to " + std::to_string(s.record.LastIndex) + " (" +
                               std::to_string(s.record.LastIndex - s.record.FirstIndex + 1) +
                               " indexes), its objects need " + std::to_string(needed) +
                               " (widen its 'indexes')");
      }
    }
    rec.HARD_POS = static_cast<int16_t>(index);
    Check(o.line, recstore::CreateRecord(rec), "creating the object");
    recstore::DbAddr address = 0;
    // The new record is the store's current one at this point; its address is kept because the
    // next call moves on.
    recstore::GetCurrentRecord(&address);
    // emplace leaves an existing entry alone and reports it, which is how a second object of the
    // same name is found.
    if (!built_.emplace(name, Built{address, static_cast<int16_t>(index)}).second)
      Fail(o.line.where, "two objects of one name");
  }

  void LinkObject(StationDesc& s, ObjectDesc& o) {
    // Cannot fail: every object was entered by CreateObject before the first link is made.
    const Built self = built_.at(FullName(s, o.line, o.name));
    auto find = [&](const std::string& ref) {
      auto it = built_.find(Reference(s, o.line, To1251(o.line, ref)));
      if (it == built_.end()) Fail(o.line.where, "no object '" + ref + "'");
      return it->second;
    };
    recstore::ObjRec rec{};
    Check(o.line, recstore::SetCurrentRecord(self.address), "reading the object");
    // The record is read whole, changed in one or two fields and written back, so that the fields
    // set by CreateObject survive.
    Check(o.line, recstore::ReadRecord(rec), "reading the object");
    bool changed = false;
    // An approach section's line coordinate (metres, signed) shares the
    // field of the master a repeater names.
    if (auto it = o.options.find("coord"); it != o.options.end()) {
      // Both go to OBJ_IN_ROUTE, where the later one would overwrite the other.
      if (o.options.count("repeats")) Fail(o.line.where, "coord= and repeats= share one field");
      rec.OBJ_IN_ROUTE = static_cast<recstore::DbAddr>(static_cast<int32_t>(Number(o.line, it->second, -2147483647L, 2147483647L)));
      changed = true;
    }
    if (auto it = o.options.find("repeats"); it != o.options.end()) {
      // This field takes the master's index, while TWIN below takes an address.
      rec.OBJ_IN_ROUTE = static_cast<recstore::DbAddr>(find(it->second).index);
      changed = true;
    }
    if (auto it = o.options.find("twin"); it != o.options.end()) {
      rec.TWIN = find(it->second).address;
      changed = true;
    }
    // Must come before the slaves: their loop makes other records current, and the write goes to
    // the current one.
    if (changed) Check(o.line, recstore::WriteRecord(rec), "writing the object");
    if (auto it = o.options.find("slaves"); it != o.options.end()) {
      for (const std::string& ref : Split(it->second, ',')) {
        // Connect is told neither owner nor member, so both are set before every call. Slaves are
        // connected in the order in which they are listed.
        Check(o.line, recstore::SetCurrentOwner(recstore::SLAVE_SET, self.address), "the slave set");
        Check(o.line, recstore::SetCurrentRecord(find(ref).address), "the slave");
        Check(o.line, recstore::Connect(recstore::SLAVE_SET), "connecting a slave");
      }
    }
  }

  // A piece of the element's picture; its ends are station cells, as the
  // element's anchor.
  void CreatePicturePiece(StationDesc& s, PictureDesc& p) {
    // Pictures belong to objects of their own station; the name is taken as it stands, without the
    // NAME@number form.
    auto it = built_.find(FullName(s, p.line, p.name));
    if (it == built_.end()) Fail(p.line.where, "a picture of no object '" + p.name + "'");
    recstore::ObjRec rec{};
    Check(p.line, recstore::SetCurrentRecord(it->second.address), "reading the object");
    // The record is read for its anchor. That is stored in polygon coordinates, so the origin is
    // taken off below to match the ends, which are station cells.
    Check(p.line, recstore::ReadRecord(rec), "reading the object");
    // Negative cells were already refused by ParsePiece.
    for (const mkpicture::PieceEnd& e : p.piece.ends)
      if (e.x >= s.record.Columns || e.y >= s.record.Rows) Fail(p.line.where, "an end's cell lies outside the station");
    const std::vector<uint8_t> bytes =
        mkpicture::PieceBytes(p.piece, rec.OBJ_X - s.record.Origin[0], rec.OBJ_Y - s.record.Origin[1]);
    // Each statement adds its piece behind the earlier ones of that object, so the order of the
    // description is the order in the set.
    Check(p.line, mkpicture::StorePiece(it->second.address, bytes), "storing a picture piece");
  }

  void CreateButton(StationDesc& s, ButtonDesc& b) {
    recstore::ButtonRec rec{};
    const std::string name = FullName(s, b.line, b.name);
    const std::string stored = StoredName(name);
    std::memcpy(rec.BUTTON_NAME, stored.data(), stored.size());
    auto it = b.options.find("at");
    if (it == b.options.end()) Fail(b.line.where, "a button needs at=");
    const auto [x, y] = Cell(s, b.line, it->second);
    rec.BUTTON_X = x;
    rec.BUTTON_Y = y;
    Check(b.line, recstore::CreateRecord(rec), "creating the button");
    recstore::DbAddr address = 0;
    recstore::GetCurrentRecord(&address);
    // Buttons have a map of their own, so a button and an object may share a name. LinkLamps
    // builds on that: the default lamp of a button is the object called like it.
    if (!buttons_.emplace(name, address).second) Fail(b.line.where, "two buttons of one name");
  }

  // The inscription as its font draws it: each letter outside the
  // character table becomes the key whose glyph draws it. A letter that the
  // font does not draw, and a key of the table whose glyph is a letter's,
  // would be drawn wrong: both are errors.
  std::string KeysOfText(const TextDesc& t, long font) const {
    // Stands in for a font number that the polygon does not list: then no letter outside the table
    // can be written.
    static const std::map<char, char> none;
    const std::map<char, char>& keys =
        font >= 0 && font < static_cast<long>(polygon_.fontKeys.size()) ? polygon_.fontKeys[static_cast<size_t>(font)] : none;
    std::string stored;
    for (char c : t.text) {
      // Example: if the key F draws the letter Ф, a text with Ф is stored with F, and a text with
      // a real F is refused, since it would appear as Ф.
      if (GlyphPosition(c) >= 0) {
        for (const auto& [letter, key] : keys)
          if (key == c)
            Fail(t.line.where, "the inscription's '" + std::string(1, c) + "' is drawn as '" +
                                   plat::ToUtf8(std::string(1, letter)) + "' by its font");
        stored.push_back(c);
        continue;
      }
      auto it = keys.find(c);
      if (it == keys.end())
        Fail(t.line.where, "the inscription's font has no glyph for '" + plat::ToUtf8(std::string(1, c)) + "'");
      stored.push_back(it->second);
    }
    // One byte came out for each one that went in, so the length test that CreateText makes on the
    // description's text also holds for this one.
    return stored;
  }

  void CreateText(StationDesc& s, TextDesc& t) {
    recstore::SenseRec rec{};
    if (t.text.size() > 5) Fail(t.line.where, "an inscription has at most 5 characters");
    auto it = t.options.find("at");
    if (it == t.options.end()) Fail(t.line.where, "an inscription needs at=");
    const auto [x, y] = Cell(s, t.line, it->second);
    // The text's place in pixels of the station's own picture, and the
    // station's index in the high byte of the font field.
    rec.SNS_X = static_cast<int16_t>(8 * (x - s.record.Origin[0]));
    rec.SNS_Y = static_cast<int16_t>(8 * (y - s.record.Origin[1]));
    auto value = [&](const char* key, long high) {
      auto v = t.options.find(key);
      return v == t.options.end() ? 0L : Number(t.line, v->second, 0, high);
    };
    const long font = value("font", 255);
    const std::string stored = KeysOfText(t, font);
    std::memcpy(rec.SNS_DATA, stored.data(), stored.size());
    // Font 2 in the third station gives 2 + 2 * 256 = 514. The station counts from 0 here, unlike
    // in the name suffix.
    rec.SNS_FONT = static_cast<int16_t>(font | ((s.record.Number - 1) << 8));
    rec.SNS_COLOR = static_cast<char>(value("color", 255));
    Check(t.line, recstore::CreateRecord(rec), "creating the inscription");
  }

  // The lamps of a route's button links (HP_PREV_LAMP): the link of a
  // button after the first holds the lamp that the previous button lights,
  // by default the object named like that button; the first link holds the
  // lamp lit when the route is complete, by default the object named like
  // the last button. `lamps=` names them in button order, "-" for none.
  // A name without an object gives 0.
  std::vector<int16_t> LinkLamps(const StationDesc& s, const RouteDesc& r, const std::vector<std::string>& buttons) {
    std::vector<std::string> names(buttons.size());
    // Buttons A,B,C get the default lamps C,A,B: the first link takes the last button's, every
    // other one that of the button before it.
    for (size_t k = 0; k < buttons.size(); ++k) names[k] = buttons[k == 0 ? buttons.size() - 1 : k - 1];
    const bool given = r.options.count("lamps") != 0;
    if (given) {
      names = Split(r.options.at("lamps"), ',');
      // CreateRoute indexes the result by button, so the lengths must agree.
      if (names.size() != buttons.size()) Fail(r.line.where, "lamps= names one lamp for each button");
    }
    std::vector<int16_t> lamps;
    for (const std::string& name : names) {
      auto it = name == "-" ? built_.end() : built_.find(Reference(s, r.line, To1251(r.line, name)));
      // A lamp named in lamps= must exist. A default name without an object is no error, as a
      // button need not have a lamp.
      if (it == built_.end() && given && name != "-") Fail(r.line.where, "no lamp '" + name + "'");
      lamps.push_back(it == built_.end() ? int16_t{0} : it->second.index);
    }
    return lamps;
  }

  // A route: its buttons in order and its objects in order (NAME:position
  // gives a switch's required position as the link's state).
  void CreateRoute(StationDesc& s, RouteDesc& r) {
    recstore::RouteRec route{};
    auto value = [&](const char* key, long high) {
      auto v = r.options.find(key);
      return v == r.options.end() ? 0L : Number(r.line, v->second, 0, high);
    };
    route.ROUTE_TYPE = static_cast<char>(value("type", 255));
    route.ROUTE_DIR = static_cast<char>(value("dir", 255));
    int16_t cover = 0;  // the signal that covers the route's objects
    // Without signal= the route has no first signal and its object links carry 0.
    if (auto first = r.options.find("signal"); first != r.options.end()) {
      auto it = built_.find(Reference(s, r.line, To1251(r.line, first->second)));
      if (it == built_.end()) Fail(r.line.where, "no signal '" + first->second + "'");
      // The route keeps the signal's address, its object links keep the index.
      route.SEMA_FIRST = it->second.address;
      cover = it->second.index;
    }
    Check(r.line, recstore::CreateRecord(route), "creating the route");
    recstore::DbAddr routeAddress = 0;
    // Kept because creating the links makes them current in turn, and each has to find its route
    // again as owner.
    recstore::GetCurrentRecord(&routeAddress);
    int16_t order = 0;
    if (auto list = r.options.find("buttons"); list != r.options.end()) {
      const std::vector<std::string> refs = Split(list->second, ',');
      // Worked out before the first link is made, as a link can need the lamp of the last button.
      const std::vector<int16_t> lamps = LinkLamps(s, r, refs);
      for (const std::string& ref : refs) {
        auto it = buttons_.find(Reference(s, r.line, To1251(r.line, ref)));
        if (it == buttons_.end()) Fail(r.line.where, "no button '" + ref + "'");
        // The running number is both the link's place in the route and the index of its lamp, so
        // it is raised after the link is built.
        recstore::BrRec link{order, lamps[static_cast<size_t>(order)]};
        ++order;
        Check(r.line, recstore::CreateRecord(link), "creating a route button");
        // One link record is a member of two sets, the button's and the route's. That way a button
        // can serve many routes and a route many buttons.
        Check(r.line, recstore::SetCurrentOwner(recstore::BUTN_BR_SET, it->second), "the button's routes");
        Check(r.line, recstore::Connect(recstore::BUTN_BR_SET), "connecting a route button");
        Check(r.line, recstore::SetCurrentOwner(recstore::ROUTE_BR_SET, routeAddress), "the route's buttons");
        Check(r.line, recstore::Connect(recstore::ROUTE_BR_SET), "connecting a route button");
      }
    }
    if (auto list = r.options.find("objects"); list != r.options.end()) {
      for (const std::string& entry : Split(list->second, ',')) {
        const std::vector<std::string> parts = Split(entry, ':');
        auto it = built_.find(Reference(s, r.line, To1251(r.line, parts[0])));
        if (it == built_.end()) Fail(r.line.where, "no object '" + parts[0] + "'");
        recstore::OrRec link{};
        // With S5:1 the state is 1, with S5 alone it is 0.
        link.OR_STATE = parts.size() > 1 ? static_cast<char>(Number(r.line, parts[1], 0, 255)) : 0;
        link.SEMA_HP = cover;
        Check(r.line, recstore::CreateRecord(link), "creating a route object");
        // The same double membership as for buttons: from the object to its routes and from the
        // route to its objects.
        Check(r.line, recstore::SetCurrentOwner(recstore::OBJ_OR_SET, it->second.address), "the object's routes");
        Check(r.line, recstore::Connect(recstore::OBJ_OR_SET), "connecting a route object");
        Check(r.line, recstore::SetCurrentOwner(recstore::ROUTE_OR_SET, routeAddress), "the route's objects");
        Check(r.line, recstore::Connect(recstore::ROUTE_OR_SET), "connecting a route object");
      }
    }
  }

  // A key object: a station object or a button, by NAME or NAME@station.
  uint32_t KeyAddress(const StationDesc& s, const Line& line, const std::string& ref) {
    const std::string full = Reference(s, line, To1251(line, ref));
    // Objects are searched first, so where an object and a button share a name the object is
    // meant.
    if (auto it = built_.find(full); it != built_.end()) return it->second.address;
    if (auto it = buttons_.find(full); it != buttons_.end()) return it->second;
    Fail(line.where, "no object or button '" + ref + "'");
  }

  // The station's command table (132-byte records in ascending numbers)
  // and its text pool of display names, both in code page 866.
  std::pair<std::string, std::string> TuTable(const StationDesc& s) {
    // Both strings grow together: a record holds the offset of its text in the pool.
    std::string table, pool;
    long previous = 0;
    for (const TuCommandDesc& c : s.tuCommands) {
      // Starting from 0 and comparing with <= refuses equal numbers as well as falling ones.
      if (c.number <= previous) Fail(c.line.where, "telecontrol commands go in ascending numbers");
      previous = c.number;
      TuCommand r = NewTuCommand();
      r.number = static_cast<int32_t>(c.number);
      const std::string name = Cp1251To866(c.name);
      // Seven bytes at most; what follows them in the field stays as NewTuCommand left it.
      if (name.size() > 7) Fail(c.line.where, "a command name has at most 7 characters");
      std::memcpy(r.name, name.data(), name.size());
      auto option = [&](const char* key) -> const std::string* {
        auto it = c.options.find(key);
        return it == c.options.end() ? nullptr : &it->second;
      };
      // When both are given, code= is used and code-text= is not read.
      if (const std::string* code = option("code")) {
        const std::vector<std::string> bytes = Split(*code, ',');
        if (bytes.empty() || bytes.size() > 4) Fail(c.line.where, "a Neva code is 1 to 4 numbers");
        for (size_t i = 0; i < bytes.size(); ++i) r.code[i] = static_cast<uint8_t>(Number(c.line, bytes[i], 1, 255));
      } else if (const std::string* text = option("code-text")) {
        if (text->empty() || text->size() > 7) Fail(c.line.where, "a code text has 1 to 7 characters");
        std::memcpy(r.code, text->data(), text->size());
      } else {
        Fail(c.line.where, "a telecontrol command needs code= or code-text=");
      }
      if (const std::string* keys = option("keys")) {
        const std::vector<std::string> refs = Split(*keys, ',');
        if (refs.size() > 4) Fail(c.line.where, "at most 4 key objects");
        for (size_t i = 0; i < refs.size(); ++i) r.keyObjects[i] = KeyAddress(s, c.line, refs[i]);
      }
      if (const std::string* bound = option("bound")) r.boundObject = KeyAddress(s, c.line, *bound);
      if (const std::string* flags = option("flags")) r.flags = static_cast<uint16_t>(Number(c.line, *flags, 0, 0xFFFF));
      if (const std::string* order = option("order")) r.order = static_cast<int16_t>(Number(c.line, *order, -1, 1));
      if (const std::string* subs = option("subs")) {
        const std::vector<std::string> pairs = Split(*subs, ',');
        if (pairs.size() > 10) Fail(c.line.where, "at most 10 sub-commands");
        // 12:3,14:1 fills the first pair with 12 and 3 and the second with 14 and 1; the remaining
        // places keep the values of a new command.
        for (size_t i = 0; i < pairs.size(); ++i) {
          const std::vector<std::string> p = Split(pairs[i], ':');
          if (p.size() != 2) Fail(c.line.where, "a sub-command is station:number");
          r.subCommands[i][0] = static_cast<int16_t>(Number(c.line, p[0], 1, 32767));
          r.subCommands[i][1] = static_cast<int16_t>(Number(c.line, p[1], 1, 32767));
        }
      }
      if (const std::string* separation = option("separation")) {
        const std::vector<std::string> p = Split(*separation, ':');
        if (p.size() != 2) Fail(c.line.where, "a separation is LAMP:index");
        r.separationLamp = KeyAddress(s, c.line, p[0]);
        r.separationIndex = static_cast<int16_t>(Number(c.line, p[1], 0, 10));
      }
      if (const std::string* text = option("text")) {
        // The offset is the pool's size before the text is added. After a first text of two
        // letters and its zero, the second starts at 3. A command without text= keeps the offset
        // of a new command.
        r.textOffset = static_cast<int32_t>(pool.size());
        pool += Cp1251To866(To1251(c.line, *text));
        pool += '\0';
      }
      // The struct's memory is the file format: its field order, padding and byte order all go
      // into the table, so a change to TuCommand changes the file.
      table.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return {table, pool};
  }

  // "T.TeleControl" with an entry per station that has one, then each
  // entry's command table and text pool.
  void BuildTelecontrolTables() {
    // An entry is 39 bytes: the station name (20), the mark (1), the number (2) and the names of
    // its two tables (8 each), appended without padding.
    std::string entries;
    std::vector<std::pair<std::string, std::string>> tables;
    for (const StationDesc& s : polygon_.stations) {
      if (!s.tuLine) continue;
      const std::string number = std::to_string(s.tuNumber);
      const std::string first = "TU" + number, second = "TS" + number;
      // The number itself may go up to 32767, so five digits pass the reading and are stopped
      // here.
      if (second.size() > 6) Fail(s.tuLine->where, "a telecontrol number has at most 4 digits");
      char name[20] = {};
      const std::string stationName = Cp1251To866(s.record.StationName);
      // A longer name is cut to 19 bytes, so that its closing zero remains.
      std::memcpy(name, stationName.data(), std::min(stationName.size(), sizeof name - 1));
      entries.append(name, sizeof name);
      entries.push_back(static_cast<char>(s.tuMark));
      const int16_t station = static_cast<int16_t>(s.tuNumber);
      entries.append(reinterpret_cast<const char*>(&station), sizeof station);
      char tableName[8] = {};
      std::memcpy(tableName, first.data(), first.size());
      entries.append(tableName, sizeof tableName);
      std::memset(tableName, 0, sizeof tableName);
      std::memcpy(tableName, second.data(), second.size());
      entries.append(tableName, sizeof tableName);
      auto [table, pool] = TuTable(s);
      // A station whose commands have no texts still gets a pool of one zero byte, so the table
      // named in its entry is not empty.
      if (pool.empty()) pool.push_back('\0');
      tables.emplace_back(first, std::move(table));
      tables.emplace_back(second, std::move(pool));
    }
    // No station has telecontrol, so the composition gets none of these tables.
    if (entries.empty()) return;
    // The list of entries goes before the tables it names; those were collected apart until it was
    // complete.
    polygon_.tables.emplace_back("T.TeleControl", std::move(entries));
    for (auto& t : tables) polygon_.tables.push_back(std::move(t));
  }

  PolygonDesc& polygon_;
  // Keyed by the full name in code page 1251 with the station suffix, never by the converted form
  // stored in the records.
  std::map<std::string, Built> built_;
  std::map<std::string, recstore::DbAddr> buttons_;
};

std::vector<uint8_t> GridBytes(const StationDesc& s, const std::vector<std::string>& rows,
                               const std::map<char, uint8_t>* legend) {
  // Starts with every cell empty, which is the result for a station that draws no grid. When there
  // are rows their number must be the station's; their width was checked by ReadRows.
  std::vector<uint8_t> grid(static_cast<size_t>(s.record.Columns) * s.record.Rows, 0xFF);
  if (!rows.empty() && static_cast<int>(rows.size()) != s.record.Rows)
    Fail(s.line.where, "a grid has " + std::to_string(rows.size()) + " rows, the station " + std::to_string(s.record.Rows));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      uint8_t code = static_cast<uint8_t>(c);
      // With a legend a character stands for the code given to it, and one without a code is an
      // error. Without a legend the cell is the character's own code, the one CompileIcons names
      // an icon by.
      if (legend) {
        auto it = legend->find(c);
        if (it == legend->end()) Fail(s.line.where, std::string("no legend for the object-grid character '") + c + "'");
        code = it->second;
      } else if (c == '.' || c == ' ') {
        code = 0xFF;
      }
      // Row after row, from the top: in a station of 40 columns cell 5 of row 2 is byte 85.
      grid[y * s.record.Columns + x] = code;
    }
  return grid;
}

// The station names list (the program's own reader) against the stations of
// the polygon: a line with a station's code names that station, and a
// station's name stands on no line of another code. Other lines are stations
// outside the polygon.
void CheckNamesList(const fs::path& file, const PolygonDesc& polygon) {
  std::string bytes;
  if (!plat::ReadWholeFile(file.string(), bytes)) Fail(file.string(), "cannot be read");
  StationNamesList list;
  list.ReadText(bytes, kLanguageRussian);
  for (const StationNamesEntry& entry : list.Entries()) {
    auto name = entry.Names.find(kLanguageRussian);
    // An entry without a Russian name gives nothing to compare.
    if (name == entry.Names.end()) continue;
    const std::string listed = plat::ToUtf8(name->second.Narrow);
    for (const StationDesc& s : polygon.stations) {
      const std::string own = plat::ToUtf8(s.record.StationName);
      // Two separate tests, as either side can be wrong: a known code under another name here, a
      // known name under another code below. An entry that shares neither passes.
      if (entry.Code == s.record.EsrCode && listed != own)
        Fail(file.string(), "the code " + std::to_string(entry.Code) + " names '" + listed +
                                "', which no station of the polygon is: the polygon's station " +
                                std::to_string(entry.Code) + " is '" + own + "'");
      if (entry.Code != s.record.EsrCode && listed == own)
        Fail(file.string(), "'" + listed + "' stands with the code " + std::to_string(entry.Code) +
                                ", the polygon's station of that name has the code " +
                                std::to_string(s.record.EsrCode));
    }
  }
}

// The polygon as a storage root holds it: the polygon's folder with the
// files just written, and its lesson folder with the lesson's description,
// its role template (one pupil per station, at 127.0.0.2 upwards, in the
// ДСП role of that station) and the game's settings template (the given
// settings, with an empty "ГИД" section added when they have none, so that
// a pupil's settings get their train-graph list).
void WriteStorageLayout(const fs::path& out, const PolygonDesc& polygon, const fs::path& storage,
                        const std::string& lessonGuid, const std::string& lessonName, const fs::path& settings) {
  // The folder is called like the composition file without its extension: polygon.mnc goes to
  // "polygon".
  const fs::path folder = storage / fs::path(polygon.composition).stem();
  const fs::path lesson = folder / "lesson";
  std::error_code ec;
  fs::create_directories(lesson, ec);
  if (ec) Fail(lesson.string(), "cannot be made");
  // The composition and every file made beside it, by output name; main has written them all by
  // the time this runs.
  std::vector<std::string> written = {polygon.composition};
  for (const auto* list : {&polygon.icons, &polygon.fonts, &polygon.topology, &polygon.hump})
    for (const auto& entry : *list) written.push_back(entry.first);
  for (const std::string& name : written) {
    fs::copy_file(out / name, folder / name, fs::copy_options::overwrite_existing, ec);
    if (ec) Fail((folder / name).string(), "cannot be written");
  }
  auto save = [](const qz_ini::IniText& ini, const fs::path& path) {
    if (!ini.Save(path)) Fail(path.string(), "cannot be written");
  };
  qz_ini::IniText description(std::string(), qz_ini::kStoredFileRules);
  description.Set("GUID", "Identifier", lessonGuid);
  // The name comes from the command line as UTF-8, and the settings files hold code page 1251.
  description.Set("Описание", "Название", plat::FromUtf8(lessonName));
  save(description, lesson / "lesson.ini");

  qz_ini::IniText roles(std::string(), qz_ini::kStoredFileRules);
  for (size_t i = 0; i < polygon.stations.size(); ++i) {
    const StationDesc& s = polygon.stations[i];
    const std::string address = "127.0.0." + std::to_string(i + 2);
    roles.Set("Участники", address, "");
    roles.Set(address, std::to_string(i + 1),
              std::to_string(s.record.EsrCode) + "," + std::string(s.record.StationName) + ":ДСП");
  }
  save(roles, lesson / "Participants.ini");

  // Opened as binary so that the given line ends are copied unchanged.
  std::ifstream in(settings, std::ios::binary);
  if (!in) Fail(settings.string(), "cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Settings that name their train-graph list already keep it: a second
  // section of that name would make the file unreadable.
  if (!qz_ini::IniText(text, qz_ini::kStoredFileRules).HasSection("ГИД")) {
    // A last line without its end would otherwise run into the section header.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += "[ГИД]\r\n";
  }
  if (!plat::WriteFileAtomic(lesson / "ambrin.ini", text)) Fail((lesson / "ambrin.ini").string(), "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool packed = false;
  fs::path names, storage, settings, panels;
  std::string lessonGuid, lessonName;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* option, auto& into) {
      const size_t n = std::strlen(option);
      // An option with nothing after the '=' is not accepted here. It lands among the plain
      // arguments, where the count or the "--" test leads to the usage message.
      if (arg.rfind(option, 0) != 0 || arg.size() <= n) return false;
      into = arg.substr(n);
      return true;
    };
    if (arg == "--packed")
      packed = true;
    else if (!value("--names=", names) && !value("--panels=", panels) && !value("--storage=", storage) && !value("--settings=", settings) &&
             !value("--lesson-guid=", lessonGuid) && !value("--lesson-name=", lessonName))
      args.push_back(arg);
  }
  // The four storage options go together: all or none. Some without the others end in the usage
  // message, before anything is read or written.
  const bool layoutComplete = !storage.empty() && !settings.empty() && !lessonGuid.empty() && !lessonName.empty();
  const bool noLayout = storage.empty() && settings.empty() && lessonGuid.empty() && lessonName.empty();
  // Unknown options were collected as plain arguments, so they show up here as a wrong count or a
  // leading "--".
  if (args.size() != 2 || args[0].rfind("--", 0) == 0 || args[1].rfind("--", 0) == 0 ||
      !(layoutComplete || noLayout)) {
    std::fprintf(stderr,
                 "usage: mkcomposition <polygon.txt> <output folder> [--packed] [--names=ESN_rus.nam] [--panels=PANELS.txt]\n"
                 "       [--storage=DIR --lesson-guid=GUID --lesson-name=NAME --settings=ambrin.ini]\n");
    return 2;
  }
  const fs::path source = args[0], out = args[1];
  // Not const: the panel kinds, the font keys and the tables are added to it further down.
  PolygonDesc polygon = ReadPolygon(source);
  // Runs before the output folder is made, so a wrong list stops the tool with nothing written.
  if (!names.empty()) CheckNamesList(names, polygon);
  // The control-panel descriptions of a "Setun" desk, with the kinds of
  // their stations: the table goes after the records' own tables.
  std::optional<CompiledPanels> panelTable;
  if (!panels.empty()) {
    std::vector<TopologyStatement> statements;
    for (const Line& l : ReadLines(panels))
      if (!l.words.empty()) statements.push_back({l.where, l.words});
    std::map<std::string, int32_t> codes;
    // By UTF-8 name, since the words of the description files are still UTF-8.
    for (const StationDesc& s : polygon.stations) codes[plat::ToUtf8(s.record.StationName)] = s.record.EsrCode;
    try {
      // The compilers throw rather than exit; the catch turns that into the same message form as
      // every other description error.
      panelTable = CompilePanels(statements, codes);
    } catch (const TopologyDescriptionError& e) {
      Fail(e.where, e.what());
    }
    // A kind from the panels replaces what "route-button-mode" set. Stations that the panels do
    // not name keep theirs.
    for (StationDesc& s : polygon.stations)
      if (auto kind = panelTable->kinds.find(plat::ToUtf8(s.record.StationName)); kind != panelTable->kinds.end())
        s.record.RouteButtonMode = kind->second;
  }
  std::error_code ec;
  // The error code is not looked at here: a folder that could not be made shows up as a failure of
  // the first write into it.
  fs::create_directories(out, ec);

  for (const auto& [name, from] : polygon.icons)
    if (!plat::WriteFileAtomic(out / name, CompileIcons(from))) Fail((out / name).string(), "cannot be written");
  for (const auto& [name, from] : polygon.fonts) {
    CompiledFont font = CompileFont(from);
    if (!plat::WriteFileAtomic(out / name, font.bytes)) Fail((out / name).string(), "cannot be written");
    // Added in list order, which is the font number that inscriptions use. The fonts must be
    // compiled before the records are built, or KeysOfText would find no keys.
    polygon.fontKeys.push_back(std::move(font.keyOfLetter));
  }

  for (const auto& [name, from] : polygon.topology) {
    std::vector<TopologyStatement> statements;
    for (const Line& l : ReadLines(from))
      if (!l.words.empty()) statements.push_back({l.where, l.words});
    std::map<std::string, int32_t> codes;
    for (const StationDesc& s : polygon.stations) codes[plat::ToUtf8(s.record.StationName)] = s.record.EsrCode;
    std::string text;
    try {
      text = CompileTopology(statements, codes);
    } catch (const TopologyDescriptionError& e) {
      Fail(e.where, e.what());
    }
    if (!plat::WriteFileAtomic(out / name, text)) Fail((out / name).string(), "cannot be written");
    // The file just written is read back with the program's reader, which can refuse what compiled
    // without error. The message names the description, since that is where a correction belongs.
    if (const std::string why = CheckTopologyWithReader((out / name).string()); !why.empty()) Fail(from.string(), why);
  }

  // The hump-yard description: its tracks are objects of its station.
  for (const auto& [name, from] : polygon.hump) {
    std::vector<TopologyStatement> statements;
    for (const Line& l : ReadLines(from))
      if (!l.words.empty()) statements.push_back({l.where, l.words});
    std::map<std::string, HumpStation> stations;
    for (const StationDesc& s : polygon.stations) {
      // operator[] makes the entry on first use, and the reference is filled in place.
      HumpStation& station = stations[plat::ToUtf8(s.record.StationName)];
      station.code = s.record.EsrCode;
      // Names without the station suffix, as the description writes them.
      for (const ObjectDesc& o : s.objects) station.objects.insert(plat::ToUtf8(o.name));
    }
    std::string text;
    try {
      text = CompileHumpYard(statements, stations);
    } catch (const TopologyDescriptionError& e) {
      Fail(e.where, e.what());
    }
    if (!plat::WriteFileAtomic(out / name, text)) Fail((out / name).string(), "cannot be written");
  }

  // The records go into a store of their own in a private folder; its
  // closed files are what the composition embeds.
  std::string folderTemplate = (fs::temp_directory_path() / "mkcomposition-XXXXXX").string();
  // mkdtemp writes the real name over the X characters, so it needs the string's own buffer, and
  // the path can be taken from it afterwards.
  if (!::mkdtemp(folderTemplate.data())) Fail(folderTemplate, "no temporary folder");
  const fs::path store = folderTemplate;
  // Set as soon as the folder exists: from here on every Fail removes it.
  g_scratchFolder = store;
  // The order is fixed: the dictionary is put in place, the files are opened, the records are
  // made, and the store is closed before its files are collected.
  recstore::PrepareStoreDictionary(store);
  recstore::OpenStoreFiles(store, true);
  RecordBuilder(polygon).Build();
  if (recstore::Close() != recstore::kOk) Fail(store.string(), "the record store cannot be written");

  // After Build, which adds its own tables to the same list.
  if (panelTable) polygon.tables.emplace_back("T.PultExt", std::move(panelTable->table));
  CompositionContent content;
  content.Format = polygon.format;
  content.Tables = polygon.tables;
  // The composition lists the fonts by file name in the same order, so the font numbers stored in
  // the inscriptions hold.
  for (const auto& font : polygon.fonts) content.Fonts.push_back(font.first);
  for (const StationDesc& s : polygon.stations) {
    // The grids go into this copy of the record and leave the polygon unchanged.
    CompositionStation station{s.record};
    // The drawn grid takes no legend, the object grid takes the station's own.
    station.Record.Grid = GridBytes(s, s.gridRows, nullptr);
    station.Record.ObjectGrid = GridBytes(s, s.objectRows, &s.legend);
    content.Stations.push_back(std::move(station));
  }
  // Takes the files before the folder goes.
  content.StoreFiles = CollectStoreFiles(store);
  fs::remove_all(store, ec);
  // Cleared so that a later Fail does not try to remove the folder again.
  g_scratchFolder.clear();
  if (const std::string why = WriteCompositionFile(out / polygon.composition, content, packed); !why.empty())
    Fail((out / polygon.composition).string(), why);
  // Comes last, because it copies the files from the output folder, the composition among them.
  if (layoutComplete) WriteStorageLayout(out, polygon, storage, lessonGuid, lessonName, settings);
  return 0;
}
