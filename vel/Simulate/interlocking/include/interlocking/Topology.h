#pragma once
// The topology of the polygon as the route search sees it: the file
// "topology.stn" (format in ../README.md), its in-memory model, the route
// search over it and the topology graph that finds routes through marks.
//
// Stations are named everywhere by their station (ESR) code. A loaded
// topology is one immutable snapshot: searches on any thread take the
// current snapshot and keep it while they work, a reload builds a new one and
// swaps it in, and a search that began on the old one finishes on it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One entry of the transition table: a route that reaches node Middle coming
// from First may go on to Third (0: it may stop at Middle).
struct TopologyTriple {
  int32_t First = 0;
  int32_t Middle = 0;
  int32_t Third = 0;
  // 1 when another triple has the same First and Middle.
  int32_t SharedPair = 0;
};
static_assert(sizeof(TopologyTriple) == 16);

inline constexpr int kSectionSlots = 255;

// The stations of one section between two adjacent nodes, in order from the
// first end to the second, both ends included when the file lists them so.
struct TopologySection {
  int32_t FirstEnd = 0;
  int32_t SecondEnd = 0;
  int32_t Codes[kSectionSlots] = {};
  int32_t Count = 0;  // slots used, 0 to 255
};
static_assert(sizeof(TopologySection) == 4 * (kSectionSlots + 3));

using CodeList = std::vector<int32_t>;
class TopologyGraph;

// One loaded topology file. Built once by ReadTopologyFile and never changed
// afterwards.
struct Topology {
  Topology();
  ~Topology();

  std::string Path;
  // The triples in file order ("=" lines give the triple and its reverse).
  std::vector<TopologyTriple> Triples;
  std::vector<TopologySection> Sections;
  // Station groups ("$" lines): key to every member, key to the members
  // written with a leading "*"; a key on several lines collects them all.
  std::map<int32_t, CodeList> GroupMembers;
  std::map<int32_t, CodeList> GroupMarked;
  // Line lists ("@" lines) in file order.
  std::vector<CodeList> Lines;
  // [ГИД] ГраницыУчастков, taken at the load.
  CodeList AreaBoundaries;
  std::unique_ptr<TopologyGraph> Graph;

  bool IsNode(int32_t code) const;  // the first code of some triple
  const TopologySection* FindSectionContaining(int32_t code) const;
  const TopologySection* FindSectionOfPair(int32_t a, int32_t b) const;
  // The first section whose inner stations (entries 1 to Count-2) hold the code.
  const TopologySection* FindSectionWithInner(int32_t code) const;
};

// Why a file was refused: the text of the message box the loader shows and,
// for inconsistent transitions, the lines written to the error log first.
struct TopologyFault {
  enum Kind { None, Syntax, Inconsistent };
  Kind kind = None;
  int32_t line = 0;      // counted from 1
  int32_t position = 0;  // counted from 0 at the marker
  std::string message;   // 1251
  std::vector<std::string> logLines;
};

// Every line longer than this (without its line end) is refused.
inline constexpr int kTopologyMaxLine = 10239;

// The text of the syntax message box: "цифра" or "запятая" expected at a
// line and position.
std::string TopologyFileErrorText(int32_t line, int32_t position, const char* expected);
// Shows that text in a message box without owner, caption "Ошибка".
void TopologyFileError(const char* expected, int32_t line, int32_t position);

// Reads and checks the whole file and builds the snapshot with its graph:
// the topology, or none with the fault filled. Never stops the program and
// shows nothing; `areaBoundaries` goes into the snapshot.
std::shared_ptr<const Topology> ReadTopologyFile(const std::string& path, const CodeList& areaBoundaries,
                                                 TopologyFault& fault);

// The loading pass and the train-graph settings: the path is the registry
// value "Топология" of HKLM "Software\Ambrin\Vel\Paths". 1 when loaded.
// No value or no file leaves the topology unloaded silently; a damaged file
// shows its message and leaves it unloaded.
int32_t LoadTopology();
// Forgets the loaded topology; safe when nothing is loaded.
void UnloadTopology();
// The current snapshot, or none while unloaded.
std::shared_ptr<const Topology> CurrentTopology();
// How often a load followed a load without an unload between (logged as
// "Топология загружается %d раз!!").
int32_t TopologyReloadCount();

// Lookups on the current snapshot (each also on a given one).
int32_t ReplaceStationCode(int32_t code);
int32_t ReplaceStationCode(const Topology& topology, int32_t code);
CodeList ContinueAlongLine(int32_t first, int32_t second);
CodeList ContinueAlongLine(const Topology& topology, int32_t first, int32_t second);
// The index of the code in the section's list, or -1.
int32_t SectionIndexOf(const TopologySection& section, int32_t code);

// Route search: the stations from origin to destination, both included;
// empty when there is no route.
CodeList TopologyFindPath(int32_t origin, int32_t destination);
CodeList TopologyFindPath(const Topology& topology, int32_t origin, int32_t destination);
// The destination is first replaced through the station groups (or a
// four-digit code gets its check digit 0), and the route is cut at the last
// area boundary on it unless it ends on a line list.
CodeList FindPathWithSubstitution(int32_t origin, int32_t destination);
CodeList FindPathWithSubstitution(const Topology& topology, int32_t origin, int32_t destination);
// The first code of the list that agrees with the value in its first four
// digits ("%04d" against "%05d"), or 0 with `found` false.
int32_t SameFirstFourDigits(int32_t value, const CodeList& codes, bool& found);

// Routes through marks (stations passed in this order): the only route of
// the topology graph that passes all of them, else the route search from the
// first to the last mark; empty when neither answers.
CodeList FindRouteThroughMarks(const CodeList& marks);
CodeList FindRouteThroughMarks(const Topology& topology, const CodeList& marks);
// True when every mark occurs in the route; an empty list always does.
bool ContainsAllMarks(const CodeList& route, const CodeList& marks);
