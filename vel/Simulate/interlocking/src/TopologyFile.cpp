// The topology file: its syntax check, the reader that builds one snapshot,
// the lookups on the groups and line lists, and the load and unload that the
// program calls.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "interlocking/Topology.h"
#include "interlocking/TopologyGraph.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/TextFileReader.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/preload.h"
#include "qzlib/GameSlots.h"

namespace {

// Nine digits give at most 999999999, which still fits int32_t, so the sum in LeadingCode cannot
// overflow.
constexpr int kMaxCodeDigits = 9;  // a longer number is no station code

// Plain comparisons work for every char value; the Cyrillic bytes of a code page may be negative
// chars, which std::isdigit does not accept.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Five digits at `at` as a number.
int32_t FiveDigits(const char* line, int at) {
  // Nothing is checked here: the caller must know that five digits stand at `at`. Leading zeros
  // vanish in the number, so "00123" becomes 123.
  int32_t value = 0;
  for (int i = 0; i < 5; ++i) value = value * 10 + (line[at + i] - '0');
  return value;
}

// The decimal number at the start of `text` after blanks; 0 without digits
// or with more digits than a station code has.
int32_t LeadingCode(const char* text, const char* end) {
  while (text < end && (*text == ' ' || *text == '\t')) ++text;
  int32_t value = 0;
  int digits = 0;
  for (; text < end && IsDigit(*text); ++text) {
    // The limit is tested before the digit is added, so a tenth digit yields 0 and not the first
    // nine digits.
    if (++digits > kMaxCodeDigits) return 0;
    value = value * 10 + (*text - '0');
  }
  return value;
}

// The comma-separated fields of `text` (without the line end).
std::vector<std::string> CommaFields(const char* text) {
  // There is always at least one field, and empty ones are kept: "12,,34" gives three fields and
  // an empty text gives one. Callers skip the empty ones themselves.
  std::vector<std::string> fields;
  std::string field;
  for (const char* p = text; *p && *p != '\n'; ++p) {
    if (*p == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += *p;
    }
  }
  fields.push_back(field);
  return fields;
}

// The five-digit groups of a section list from `at` on: the codes the check
// has proven there.
void SectionGroups(const char* line, int at, std::vector<int32_t>& codes) {
  const int length = static_cast<int>(std::strlen(line));
  // This walks just as CheckLine does: a digit starts a group of five, any other character is a
  // separator. "00010 00020" and "0001000020" both give 10 and 20. The step of five stays inside
  // the line only because the check has passed it.
  for (int p = at; p < length;) {
    if (IsDigit(line[p])) {
      codes.push_back(FiveDigits(line, p));
      p += 5;
    } else {
      ++p;
    }
  }
}

// One line of the file: false at the end; `tooLong` when the line does not
// fit kTopologyMaxLine characters.
bool NextLine(TextFileReader& reader, std::vector<char>& buffer, bool& tooLong) {
  tooLong = false;
  // The distance the reader moves, not only the text length, tells whether the buffer was filled.
  const long start = reader.Tell();
  if (!reader.ReadRawLine(buffer.data(), static_cast<int>(buffer.size()))) return false;
  const size_t n = std::strlen(buffer.data());
  const long consumed = reader.Tell() - start;
  // A line that filled the buffer is too long only if its line end is still missing and the file
  // goes on. The last line of a file may therefore lack its line end. The test for n == 0 keeps
  // buffer[n - 1] inside the buffer.
  if (consumed >= static_cast<long>(buffer.size()) - 1 && (n == 0 || buffer[n - 1] != '\n') && !reader.AtEnd())
    tooLong = true;
  return true;
}

// What the second pass will produce, counted during the first: it sizes the vectors and gives the
// progress line its total.
struct Counts {
  int32_t triples = 0;
  int32_t sections = 0;
};

std::string LongLineText(int32_t line) {
  char text[200];
  std::snprintf(text, sizeof text, "Ошибка в файле топологии:\nстрока %d длиннее %d символов\nФайл топологии отброшен!",
                line, kTopologyMaxLine);
  return text;
}

std::string TooManyCodesText(int32_t line) {
  char text[200];
  std::snprintf(text, sizeof text,
                "Ошибка в файле топологии:\nстрока %d\nна перегоне больше %d станций\nФайл топологии отброшен!", line,
                kSectionSlots);
  return text;
}

// The position is the index in the line counted from 0, so the marking character is at 0 and the
// first digit after it at 1.
void SyntaxFault(TopologyFault& fault, int32_t line, int32_t position, const char* expected) {
  fault.kind = TopologyFault::Syntax;
  fault.line = line;
  fault.position = position;
  fault.message = TopologyFileErrorText(line, position, expected);
}

// The syntax check of one line; false with the fault filled.
bool CheckLine(const char* line, int32_t number, Counts& counts, TopologyFault& fault) {
  const int length = static_cast<int>(std::strlen(line));
  // Both bounds are inclusive. The length is tested before the character is read, so a line that
  // ends early is reported at the place where the digit is missing.
  auto digitsAt = [&](int from, int to) {
    for (int p = from; p <= to; ++p)
      if (p >= length || !IsDigit(line[p])) {
        SyntaxFault(fault, number, p, "цифра");
        return false;
      }
    return true;
  };
  auto commaAt = [&](int p) {
    if (p >= length || line[p] != ',') {
      SyntaxFault(fault, number, p, "запятая");
      return false;
    }
    return true;
  };
  // The layout is fixed, as in "=00010,00020,00030": codes at 1, 7 and 13, commas at 6 and 12. The
  // tests run from left to right and stop at the first failure, so the leftmost fault is the one
  // reported. Text after position 17 is not looked at.
  if (line[0] == '=' || line[0] == '-') {
    if (!digitsAt(1, 5) || !commaAt(6) || !digitsAt(7, 11) || !commaAt(12) || !digitsAt(13, 17)) return false;
    // An '=' line counts twice because LoadLine stores it in both directions.
    counts.triples += line[0] == '=' ? 2 : 1;
  } else if (line[0] == '*') {
    if (!digitsAt(1, 5) || !digitsAt(7, 11)) return false;
    int codes = 0;
    for (int p = 13; p < length && line[p] != '\n';) {
      if (IsDigit(line[p])) {
        // A run of digits must split into whole groups of five. With seven digits from position
        // 13, the first group passes, the next one starts at 18 and the fault is reported at 20,
        // where the eighth digit should be.
        if (!digitsAt(p, p + 4)) return false;
        p += 5;
        ++codes;
      } else {
        ++p;
      }
    }
    // LoadLine copies the codes into the fixed array of a section, so this limit is what keeps
    // that copy within bounds. The fault gets no position, since its text names only the line.
    if (codes > kSectionSlots) {
      fault.kind = TopologyFault::Syntax;
      fault.line = number;
      fault.message = TooManyCodesText(number);
      return false;
    }
    ++counts.sections;
  }
  // Lines with any other first character pass unchecked, '$' and '@' lines included. That is why
  // LoadLine reads those two with LeadingCode, which stops at the end of the text, and not with
  // FiveDigits.
  return true;
}

// Triples that agree in their first two codes are all marked with SharedPair: after 1,2,3 the
// triple 1,2,4 sets the mark on both. Each call scans all earlier triples, so the cost grows with
// the square of their number.
void AddTriple(std::vector<TopologyTriple>& triples, int32_t a, int32_t b, int32_t c) {
  TopologyTriple t{a, b, c, 0};
  for (TopologyTriple& earlier : triples)
    if (earlier.First == a && earlier.Middle == b) earlier.SharedPair = t.SharedPair = 1;
  triples.push_back(t);
}

// The loader's reading of one line the check has passed.
void LoadLine(const char* line, Topology& topology) {
  switch (line[0]) {
    case '=':
    case '-': {
      // The fixed positions are read without a test; CheckLine has proven the digits there.
      const int32_t a = FiveDigits(line, 1), b = FiveDigits(line, 7), c = FiveDigits(line, 13);
      AddTriple(topology.Triples, a, b, c);
      // '=' holds for both directions of travel, so 1,2,3 is also stored as 3,2,1. A '-' line
      // gives only the direction written.
      if (line[0] == '=') AddTriple(topology.Triples, c, b, a);
      break;
    }
    case '*': {
      TopologySection section;
      section.FirstEnd = FiveDigits(line, 1);
      section.SecondEnd = FiveDigits(line, 7);
      std::vector<int32_t> codes;
      SectionGroups(line, 13, codes);
      std::copy(codes.begin(), codes.end(), section.Codes);  // the check allowed at most 255
      section.Count = static_cast<int32_t>(codes.size());
      topology.Sections.push_back(section);
      break;
    }
    case '$': {
      const int length = static_cast<int>(std::strlen(line));
      const int32_t key = LeadingCode(line + 1, line + length);
      // Indexing creates both entries, so a group without members, or without marked ones, is
      // still present under its key.
      CodeList& all = topology.GroupMembers[key];
      CodeList& marked = topology.GroupMarked[key];
      // Members start at position 7. The length includes the line end, and a shorter line must
      // stop here, or line + 7 would point past its text.
      if (length <= 7) break;
      for (const std::string& field : CommaFields(line + 7)) {
        const char* f = field.c_str();
        while (*f == ' ' || *f == '\t') ++f;
        // A '*' before a member puts it in both lists: "*00012,00013" gives the members 12 and 13,
        // with only 12 marked. ReplaceStationCode uses the marked list.
        const bool isMarked = *f == '*';
        const int32_t code = LeadingCode(f + (isMarked ? 1 : 0), field.c_str() + field.size());
        // LeadingCode gives 0 for a field without a number, so blank fields and the line end add
        // no member.
        if (code == 0) continue;
        if (isMarked) marked.push_back(code);
        all.push_back(code);
      }
      break;
    }
    case '@': {
      CodeList list;
      for (const std::string& field : CommaFields(line + 1)) {
        const char* f = field.c_str();
        const char* end = f + field.size();
        while (f < end && (*f == ' ' || *f == '\t')) ++f;
        if (f == end || !IsDigit(*f)) continue;  // an empty field names no station
        list.push_back(LeadingCode(f, end));
      }
      topology.Lines.push_back(std::move(list));
      break;
    }
    // Lines with another first character are ignored, as the check let them through.
    default:
      break;
  }
}

// What this file keeps of the game in hand.
struct TopologyGame {
  // The snapshot in use; the loader swaps it, searches copy the pointer.
  std::atomic<std::shared_ptr<const Topology>> current;
  // Load and unload run on the GUI thread; the counter and the mark of line
  // lists left by an earlier load are theirs.
  int32_t reloadCount = 0;
  bool linesLeft = false;
};
constinit const GameSlot<TopologyGame> kTopologyGameSlot("topology");
TopologyGame& Game() { return *kTopologyGameSlot; }

// An empty result stands for a missing key as well as a missing value; LoadTopology takes it as no
// topology.
std::string ReadTopologyPath() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key) != plat::RegOk) return {};
  std::string path;
  if (key.GetString("Топология", path) != plat::RegOk) return {};
  if (path.size() >= 500) path.resize(499);  // the value is read into 500 bytes
  return path;
}

}  // namespace

// Constructor and destructor are defined where TopologyGraph.h is included, so the type held in
// Graph is complete when it has to be destroyed.
Topology::Topology() = default;
Topology::~Topology() = default;

// Only the first code of a triple counts here. A code that occurs just as Middle or Third is no
// node for this test, although TopologyGraph::Find knows it.
bool Topology::IsNode(int32_t code) const {
  for (const TopologyTriple& t : Triples)
    if (t.First == code) return true;
  return false;
}

// The first section in file order wins. The pointer leads into Sections, so the caller must keep
// the snapshot alive while using it.
const TopologySection* Topology::FindSectionContaining(int32_t code) const {
  for (const TopologySection& s : Sections)
    if (SectionIndexOf(s, code) >= 0) return &s;
  return nullptr;
}

// The ends match in either order, so the section's codes may run against the direction asked for;
// ExpandRoute turns them round when needed.
const TopologySection* Topology::FindSectionOfPair(int32_t a, int32_t b) const {
  for (const TopologySection& s : Sections)
    if ((s.FirstEnd == a && s.SecondEnd == b) || (s.FirstEnd == b && s.SecondEnd == a)) return &s;
  return nullptr;
}

// The first and last codes are left out, so a section with fewer than three codes never matches.
const TopologySection* Topology::FindSectionWithInner(int32_t code) const {
  for (const TopologySection& s : Sections)
    for (int32_t i = 1; i + 1 < s.Count; ++i)
      if (s.Codes[i] == code) return &s;
  return nullptr;
}

int32_t SectionIndexOf(const TopologySection& section, int32_t code) {
  for (int32_t i = 0; i < section.Count; ++i)
    if (section.Codes[i] == code) return i;
  return -1;
}

std::string TopologyFileErrorText(int32_t line, int32_t position, const char* expected) {
  char text[300];
  std::snprintf(text, sizeof text,
                "Ошибка в файле топологии:\nстрока %d, позиция %d\nожидаемый символ - %s\nФайл топологии отброшен!", line,
                position, expected);
  return text;
}

void TopologyFileError(const char* expected, int32_t line, int32_t position) {
  const std::string text = TopologyFileErrorText(line, position, expected);
  wl::MessageBox(wl::kNoHandle, text.c_str(), "Ошибка", wl::MB_OK);
}

std::shared_ptr<const Topology> ReadTopologyFile(const std::string& path, const CodeList& areaBoundaries,
                                                 TopologyFault& fault) {
  // Clearing the fault first lets the caller tell the outcomes apart: a null result with kind None
  // means that the file is absent or cannot be opened, any other kind that its content was
  // rejected.
  fault = TopologyFault{};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plat::ToUtf8(path), ec)) return nullptr;
  if (FILE* probe = std::fopen(plat::ToUtf8(path).c_str(), "r"))
    std::fclose(probe);
  else
    return nullptr;  // the reader's open would stop the program

  TextFileReader reader;
  reader.Open(path.c_str(), "r", "Топология");
  // Two characters beyond the longest line: one for the line end and one for the terminating zero.
  std::vector<char> buffer(kTopologyMaxLine + 2);
  bool tooLong = false;

  // The first pass checks the whole file before anything is built, since the second reads fixed
  // positions without tests.
  Counts counts;
  for (int32_t number = 1; NextLine(reader, buffer, tooLong); ++number) {
    if (tooLong) {
      fault.kind = TopologyFault::Syntax;
      fault.line = number;
      fault.message = LongLineText(number);
      return nullptr;
    }
    if (!CheckLine(buffer.data(), number, counts, fault)) return nullptr;
  }

  auto topology = std::make_shared<Topology>();
  topology->Path = path;
  topology->Triples.reserve(static_cast<size_t>(counts.triples));
  topology->Sections.reserve(static_cast<size_t>(counts.sections));
  // The progress line exists only at start-up, and only then is the
  // language's text asked for.
  CPreLoadWindow* window = CPreLoadWindow::Instance;
  // Without the window the step gets an empty text. The total matches what Progress reports, as
  // each counted triple or section is stored once.
  PreLoadStep step(window, window ? ResourceText(kTextTopologyLoading).narrow : "", counts.triples + counts.sections);
  // The check left the reader at the end of the file, so the second pass must rewind.
  reader.Seek(0, SEEK_SET);
  while (NextLine(reader, buffer, tooLong)) {
    LoadLine(buffer.data(), *topology);
    step.Progress(static_cast<long long>(topology->Triples.size() + topology->Sections.size()));
  }
  reader.Close();
  topology->AreaBoundaries = areaBoundaries;

  // The graph builds its nodes from Triples in the constructor, so it must come after the last
  // LoadLine. A single problem line rejects the whole snapshot.
  auto graph = std::make_unique<TopologyGraph>(*topology, fault.logLines);
  if (!fault.logLines.empty()) {
    fault.kind = TopologyFault::Inconsistent;
    fault.message = "Описание файла топологии \"" + path + "\" сделано с ошибками. См. файл SERIOUS.ERR";
    return nullptr;
  }
  topology->Graph = std::move(graph);
  return topology;
}

// Returns 1 when a new snapshot is in use, otherwise 0. Every failure also clears the current
// snapshot, so an earlier one does not stay in use after a failed load.
int32_t LoadTopology() {
  const std::string path = ReadTopologyPath();
  if (path.empty()) {
    Game().current.store(nullptr);
    return 0;
  }
  TopologyFault fault;
  std::shared_ptr<const Topology> topology = ReadTopologyFile(path, ProfileReadList("ГИД", "ГраницыУчастков"), fault);
  if (!topology) {
    Game().current.store(nullptr);
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    for (const std::string& line : fault.logLines) LogError("%s", line.c_str());
    // A missing file is no fault and brings up no message.
    if (fault.kind != TopologyFault::None) wl::MessageBox(wl::kNoHandle, fault.message.c_str(), "Ошибка", wl::MB_OK);
    return 0;
  }
  // The mark is still set only if a load succeeded and no unload followed. The first load logs
  // nothing, a second one directly after it logs 1.
  if (Game().linesLeft) LogError("Топология загружается %d раз!!", ++Game().reloadCount);
  Game().linesLeft = true;
  // The snapshot is complete before it is stored, so a search sees either the old one or the new
  // one. Searches that hold the old pointer finish on it.
  Game().current.store(std::move(topology));
  return 1;
}

// Clearing the mark makes the next load count as a fresh one; the reload counter keeps its value.
void UnloadTopology() {
  Game().current.store(nullptr);
  Game().linesLeft = false;
}

// The returned pointer keeps its snapshot alive through a later load or unload. It is null when
// none is loaded.
std::shared_ptr<const Topology> CurrentTopology() { return Game().current.load(); }

int32_t TopologyReloadCount() { return Game().reloadCount; }

// A marked member is replaced by the key of its group; any other code comes back unchanged.
int32_t ReplaceStationCode(const Topology& topology, int32_t code) {
  for (const auto& [key, members] : topology.GroupMarked)
    for (int32_t m : members)
      if (m == code) return key;
  return code;
}

int32_t ReplaceStationCode(int32_t code) {
  const auto topology = CurrentTopology();
  return topology ? ReplaceStationCode(*topology, code) : code;
}

CodeList ContinueAlongLine(const Topology& topology, int32_t first, int32_t second) {
  for (const CodeList& list : topology.Lines) {
    const auto at = std::find(list.begin(), list.end(), first);
    if (at == list.end() || at + 1 == list.end()) continue;
    // In the list 1,2,3,4, going from 2 to 3 leaves {4}.
    if (*(at + 1) == second) return CodeList(at + 2, list.end());
    if (at != list.begin() && *(at - 1) == second) {
      // Against the list's order the same rule runs on a reversed copy: in 1,2,3,4, going from 3
      // to 2 leaves {1}. If a code occurs twice, the search may stop at another occurrence than
      // before, so the neighbour is tested again.
      const CodeList reversed(list.rbegin(), list.rend());
      const auto r = std::find(reversed.begin(), reversed.end(), first);
      if (r + 1 != reversed.end() && *(r + 1) == second) return CodeList(r + 2, reversed.end());
    }
    // The first list that gets this far decides, and later lists are not tried.
    return {};
  }
  return {};
}

CodeList ContinueAlongLine(int32_t first, int32_t second) {
  const auto topology = CurrentTopology();
  return topology ? ContinueAlongLine(*topology, first, second) : CodeList{};
}
