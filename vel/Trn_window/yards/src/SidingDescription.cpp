/*
 * Reads the text description of the stations' sidings and fills the registry from it. Read takes
 * the file line by line, and ProcessLine hands each statement to its handler, with context_
 * deciding which statements are allowed. A siding is built up in siding_, moves into station_ when
 * the next header arrives, and the station is registered at the next station line or the end of
 * the file. Handlers report faults by throwing; Read collects them as messages and resumes at the
 * next station or siding header. Once the file is read, all registered sidings are bound to their
 * tracks.
 */
#include "TrnYards/SidingDescription.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Se/Adjacency.h"
#include "Se/ObjectServices.h"
#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "TrnFreight/FileDefContent.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"

namespace {

constexpr const char* kStationWord = "СТАНЦИЯ:";
constexpr const char* kSidingWord = "ПНП:";
constexpr int32_t kLampType = 9;
constexpr int32_t kTrackNature = 1;
constexpr int32_t kSwitchNature = 4;

bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Leading gaps, everything from "//" and trailing gaps removed.
std::string_view Strip(std::string_view text) {
  while (!text.empty() && IsGap(text.front())) text.remove_prefix(1);
  // A line that starts with the comment sign becomes empty, and ProcessLine passes over it.
  if (const size_t at = text.find("//"); at != std::string_view::npos) text = text.substr(0, at);
  while (!text.empty() && (IsGap(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view word) { return text.substr(0, word.size()) == word; }

[[noreturn]] void Fail(int32_t code) { throw ParseErrorText(code); }

}  // namespace

std::string SidingFileName() {
  char name[261] = {};
  ProfileReadPath("вводные", "файл_ПНП", "pnp_priv.qzm", name, sizeof name, false);
  // The default name serves both a missing profile entry and an empty one.
  return ResolveDataFile(name[0] != '\0' ? name : "pnp_priv.qzm");
}

SidingDescriptionReader::SidingDescriptionReader(const std::string& fileName) { Read(fileName); }
SidingDescriptionReader::SidingDescriptionReader() : SidingDescriptionReader(SidingFileName()) {}
SidingDescriptionReader::~SidingDescriptionReader() = default;

void SidingDescriptionReader::Read(const std::string& fileName) {
  fileName_ = fileName;
  if (fileName.empty()) return;
  std::ifstream in(plat::ToUtf8(fileName), std::ios::binary);
  // An empty name or a file that does not open ends the reading without a message, and before the
  // binding of tracks.
  if (!in) return;
  SetExhibitTrackBounds(1, 1);
  bool skipping = false;
  // A line is read whole however long it is.
  for (std::string line; std::getline(in, line);) {
    // Skipped lines are counted too, so reported numbers match the file.
    ++lineCount_;
    rawLine_ = line;
    // After a fault, lines are passed over up to the next header, since statements of a dropped
    // siding would only raise further errors. The header itself is then processed normally.
    if (skipping) {
      const std::string_view stripped = Strip(line);
      if (!StartsWith(stripped, kStationWord) && !StartsWith(stripped, kSidingWord)) continue;
      skipping = false;
    }
    try {
      ProcessLine(line);
    } catch (const ParseError& e) {
      // Only the siding under construction is dropped; those already in station_ stay.
      siding_.reset();
      Report(e, true);
      skipping = true;
    }
  }
  try {
    // No station line follows the last station, so it is registered here.
    FinishStation();
  } catch (const ParseError& e) {
    Report(e, false);
  }
  // Every registered siding's tracks get their pseudo-consists (found
  // again when they are there).
  for (auto& [code, station] : SidingRegistry())
    for (auto& [sidingName, yard] : station.sidings) yard.BindTracks();
}

void SidingDescriptionReader::Report(ParseError error, bool linePart) {
  if (error.code != 1) {
    bool blank = true;
    for (char c : rawLine_)
      if (c != ' ' && c != '\t' && c != '\r') blank = false;
    if (linePart && !blank) {
      error.line = lineCount_;
      error.lineText = rawLine_;
    } else {
      error.line = 0;
      error.lineText.clear();
    }
  }
  const ParseSourceNameScope source(fileName_);
  messages_.push_back(ParseErrorAtLine(error));
}

void SidingDescriptionReader::ProcessLine(const std::string& line) {
  const std::string_view text = Strip(line);
  if (text.empty()) return;
  struct Statement {
    const char* word;
    void (SidingDescriptionReader::*handler)(std::string_view);
  };
  static constexpr Statement kStatements[] = {
      {kStationWord, &SidingDescriptionReader::Station},
      {kSidingWord, &SidingDescriptionReader::Siding},
      {"*объект", &SidingDescriptionReader::JoinObject},
      {"*кнопка", &SidingDescriptionReader::Button},
      {"*лампа_локомотив", nullptr},
      {"*лампа_вагоны", nullptr},
  };
  // Words are matched as prefixes, so no gap is needed between a word and its argument. The lamp
  // statements have no handler and are told apart by index: entry 4 is the locomotive lamp, so
  // reordering the table means changing that test.
  for (size_t i = 0; i < std::size(kStatements); ++i) {
    const Statement& statement = kStatements[i];
    if (!StartsWith(text, statement.word)) continue;
    const std::string_view argument = Strip(text.substr(std::strlen(statement.word)));
    if (statement.handler)
      (this->*statement.handler)(argument);
    else
      Lamp(argument, i == 4);
    return;
  }
  Fail(5);
}

void SidingDescriptionReader::Station(std::string_view argument) {
  size_t end = 0;
  while (end < argument.size() && !IsGap(argument[end])) ++end;
  int32_t code = 0;
  std::from_chars(argument.data(), argument.data() + end, code);
  // A word that does not start with a number leaves the code at 0 and is refused here.
  if (end == 0 || code <= 0) Fail(801);
  // The word and the one character after it are consumed.
  const std::string_view rest = argument.substr(std::min(argument.size(), end + 1));
  if (!Strip(rest).empty()) Fail(5);
  if (FindStationSidings(code)) Fail(802);
  // A station line directly after another station line, with no siding between them, is an error.
  if (context_ == Context::Station) Fail(805);
  if (context_ == Context::Siding) {
    // Caught here rather than in Read, because there the new station's own line would be lost with
    // the old station's fault. FinishStation resets its state before it throws, so the new station
    // starts clear.
    try {
      FinishStation();
    } catch (const ParseError& e) {
      // The faulty station is dropped; this line begins the next one.
      Report(e, true);
    }
  }
  station_ = StationSidings{};
  station_.stationCode = code;
  stationNumber_ = 0;
  context_ = Context::Station;
  if (!IsCompositionStationCode(code)) Fail(809);
}

void SidingDescriptionReader::Siding(std::string_view argument) {
  if (argument.empty()) Fail(801);
  if (context_ == Context::None) Fail(808);
  // After a failed line the siding being described is gone.
  if (context_ == Context::Siding && siding_) FinishSiding();
  auto yard = std::make_unique<TDescrShipYard>(std::string(argument));
  yard->stationCode = station_.stationCode;
  siding_ = std::move(yard);
  context_ = Context::Siding;
}

// Several stations of the composition may share one code, so each is tried in turn with its index
// as the name's suffix: one character for a button, "(3)" for another object at station 3. The
// accepted index is kept in stationNumber_.
int32_t SidingDescriptionReader::FindObject(const std::string& name, bool button) {
  if (name.empty()) Fail(801);
  int32_t found = 0;
  bool taken = false;
  const int32_t count = StationCount();
  for (int32_t i = 1; i <= count && !taken; ++i) {
    if (StationCodeByIndex(i) != station_.stationCode) continue;
    // The index has to fit the single character appended to a button's name.
    if (i > 255) Fail(8);
    found = 0;
    if (button) {
      const ButtonRecord record = ButtonRecord::FindByName(name + static_cast<char>(i), true);
      if (!record.Empty()) found = static_cast<int32_t>(record.Address);
    } else {
      char qualified[300];
      std::snprintf(qualified, sizeof qualified, "%s(%d)", name.c_str(), i);
      // The qualified name's first word must be the name with its suffix.
      const char* blank = std::strpbrk(qualified, " \t");
      // A name with a blank inside, like "A B", becomes "A B(1)", where the blank does not follow
      // a bracket. The name is already stripped, so the blank is not first and blank[-1] stays
      // inside the buffer.
      if (blank && blank[-1] != ')') Fail(7);
      found = static_cast<int32_t>(ObjectByQualifiedName(qualified, sizeof qualified));
    }
    if (found == 0) continue;
    // An object whose master is a different object does not end the search; later stations with
    // the code are still tried.
    const recstore::DbAddr master = button ? 0 : o_base(static_cast<recstore::DbAddr>(found)).Find();
    if (button || master == 0 || master == static_cast<recstore::DbAddr>(found)) {
      taken = true;
      stationNumber_ = i;
    }
  }
  if (found == 0) Fail(9);
  // Looks through the registered sidings and those already gathered for the current station, which
  // the registry does not hold yet.
  if (FindSidingUsingObject(found) || FindSidingUsingObjectIn(station_, found)) Fail(829);
  return found;
}

void SidingDescriptionReader::JoinObject(std::string_view argument) {
  if (context_ != Context::Siding) Fail(810);
  const int32_t address = FindObject(std::string(argument), false);
  const o_base section(static_cast<recstore::DbAddr>(address));
  if (section.OBJ_NATURE != kTrackNature) Fail(828);
  const NeighbourPair neighbours = AdjacencyNeighbours(static_cast<recstore::DbAddr>(address));
  // The joining section must have at least one side without a neighbour.
  if (neighbours.first != 0 && neighbours.second != 0) Fail(827);
  if (siding_->JoinObject() != 0) Fail(800);
  if (section.SlaveCount() > 0) {
    o_base first;
    if (section.SlaveAt(0, first) && first.OBJ_NATURE == kSwitchNature) Fail(830);
  }
  siding_->Members = {address};
}

void SidingDescriptionReader::Button(std::string_view argument) {
  if (context_ != Context::Siding) Fail(810);
  const int32_t address = FindObject(std::string(argument), true);
  if (ButtonRecord::Load(static_cast<recstore::DbAddr>(address)).Empty()) Fail(828);
  if (!siding_->sidingKey.empty()) Fail(800);
  // FindObject has just set stationNumber_, so the key ends with the station under which the
  // button was found. The number is stored as a character value: for station 3 a byte of 3, not
  // the digit.
  siding_->sidingKey = std::string(argument) + static_cast<char>(stationNumber_);
}

void SidingDescriptionReader::Lamp(std::string_view argument, bool locomotive) {
  if (context_ != Context::Siding) Fail(810);
  const int32_t address = FindObject(std::string(argument), false);
  const o_base lamp(static_cast<recstore::DbAddr>(address));
  if (lamp.OBJTYPE != kLampType || lamp.HARD_BITS != (locomotive ? 2 : 1)) Fail(828);
  // Each lamp may be given once per siding; a filled slot is refused below.
  int32_t& slot = locomotive ? siding_->locomotiveLamp : siding_->wagonsLamp;
  if (slot != 0) Fail(800);
  slot = address;
}

std::string SidingDescriptionReader::StationTitle(int32_t code) {
  char title[160];
  std::snprintf(title, sizeof title, "ст.%s(%05d)", StationDisplayName(code).c_str(), code);
  return title;
}

void SidingDescriptionReader::FinishSiding() {
  std::unique_ptr<TDescrShipYard> siding = std::move(siding_);
  // The siding joins the station before it is checked, so an incomplete one also makes
  // FinishStation refuse the whole station. Of two sidings with one name the first is kept.
  station_.sidings.try_emplace(siding->name, *siding);
  if (!siding->IsComplete())
    throw ParseErrorWithText(807, "ПНП \"" + siding->name + "\" на " + StationTitle(station_.stationCode));
}

void SidingDescriptionReader::FinishStation() {
  if (siding_) {
    std::unique_ptr<TDescrShipYard> siding = std::move(siding_);
    station_.sidings.try_emplace(siding->name, *siding);
  }
  if (context_ == Context::None) return;
  // The station is moved out and the context reset before anything can throw, so the reader can go
  // on after an error.
  StationSidings station = std::move(station_);
  station_ = StationSidings{};
  context_ = Context::None;
  bool complete = station.stationCode > 0;
  // One incomplete siding is enough to keep the station out of the registry. This also covers the
  // last siding, which was added above without a check of its own.
  for (const auto& [name, yard] : station.sidings) complete = complete && yard.IsComplete();
  const std::string detail = "ПНП на " + StationTitle(station.stationCode);
  if (!complete) throw ParseErrorWithText(807, detail);
  if (!RegisterStationSidings(station)) throw ParseErrorWithText(808, detail);
}
