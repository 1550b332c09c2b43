// The topology file: its checks and messages, the lookups, the route search
// with expansion and substitution, the routes through marks, and the load
// from the registry's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "interlocking/Topology.h"
#include "interlocking/TopologyGraph.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/testing.h"

namespace {

using testsupport::TempFolder;

// The line 1 - 2 - 3 - 4 with its end stations closed by triples to 0.
const char* const kLine =
    "; the line 1 2 3 4\n"
    "=00001,00002,00003\n"
    "=00002,00003,00004\n"
    "-00002,00001,00000\n"
    "-00003,00004,00000\n";
// The section's inner stations 21 and 22 lie between nodes 2 and 3, and the braces repeat both
// ends. A route over the step 2 to 3 is thus written out as 2, 21, 22, 3, and the opposite way as
// 3, 22, 21, 2.
const char* const kSection = "*00002,00003,{00002,00021,00022,00003}\n";

// Writes the text under one fixed name, so a second call with the same folder replaces the first
// file. The result is null when the file is refused, and the reason is then in `fault`.
std::shared_ptr<const Topology> Read(const TempFolder& folder, const std::string& text, TopologyFault& fault,
                                     const CodeList& boundaries = {}) {
  return ReadTopologyFile(folder.Write("topology.stn", text), boundaries, fault);
}

// For texts that must be accepted. The checks here are EXPECT, since gtest's ASSERT macros need a
// void function; a refused text therefore still returns null, and a caller should assert the
// pointer before using it.
std::shared_ptr<const Topology> ReadGood(const TempFolder& folder, const std::string& text,
                                         const CodeList& boundaries = {}) {
  TopologyFault fault;
  auto topology = Read(folder, text, fault, boundaries);
  EXPECT_TRUE(topology) << fault.message;
  EXPECT_EQ(fault.kind, TopologyFault::None);
  return topology;
}

// Lines count from 1, with comments and blank lines included; positions count from 0. In
// "=1234,00002,00003" the sign is position 0 and the digits are 1 to 4, so the comma at 5 stands
// where the fifth digit was due. A line that ends too early is reported at the position just past
// its last character, as with 12 for "-00001,00002".
TEST(TopologyFile, DamagedLinesNameTheirLineAndPosition) {
  struct Case {
    const char* text;
    int32_t line, position;
    const char* expected;
  } cases[] = {
      {"; comment\n=1234,00002,00003\n", 2, 5, "цифра"},
      {"=00001;00002,00003\n", 1, 6, "запятая"},
      {"=00001,00002;00003\n", 1, 12, "запятая"},
      {"-00001,00002,0003\n", 1, 17, "цифра"},
      {"-00001,00002\n", 1, 12, "запятая"},
      {"*00001,0002,{00001}\n", 1, 11, "цифра"},
      // Six digits: the sixth begins a new group of five.
      {"\n\n*00001,00002,{00001,123456,00002}\n", 3, 26, "цифра"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    TopologyFault fault;
    EXPECT_FALSE(Read(folder, c.text, fault)) << c.text;
    EXPECT_EQ(fault.kind, TopologyFault::Syntax) << c.text;
    EXPECT_EQ(fault.line, c.line) << c.text;
    EXPECT_EQ(fault.position, c.position) << c.text;
    // This compares the message with the function that formats it, so it proves the line, position
    // and expected symbol but not the wording.
    EXPECT_EQ(fault.message, TopologyFileErrorText(c.line, c.position, c.expected)) << c.text;
  }
  // The full text is spelled out once here, because the loop above would not notice a change of
  // wording.
  EXPECT_EQ(TopologyFileErrorText(3, 6, "запятая"),
            "Ошибка в файле топологии:\nстрока 3, позиция 6\nожидаемый символ - запятая\nФайл топологии отброшен!");
}

TEST(TopologyFile, OverlongSectionsAndLinesAreRefusedWithTheirLimit) {
  TempFolder folder;
  std::string section = "*10000,10001,{";
  // Codes 10000 to 10255, one more than a section may hold. Each code is followed by a comma, the
  // last one too, and the accepted text below shows that a comma before the closing brace is
  // allowed.
  for (int i = 0; i < 256; ++i) section += std::to_string(10000 + i) + ",";
  TopologyFault fault;
  EXPECT_FALSE(Read(folder, "; a\n" + section + "}\n", fault));
  EXPECT_EQ(fault.kind, TopologyFault::Syntax);
  EXPECT_EQ(fault.line, 2);
  EXPECT_NE(fault.message.find("больше 255 станций"), std::string::npos) << fault.message;

  // 255 codes fit.
  section = "*10000,10254,{";
  // Codes 10000 to 10254, so the last one agrees with the second end named at the start of the
  // line.
  for (int i = 0; i < 255; ++i) section += std::to_string(10000 + i) + ",";
  auto topology = ReadGood(folder, section + "}\n");
  ASSERT_TRUE(topology);
  EXPECT_EQ(topology->Sections.at(0).Count, 255);

  EXPECT_FALSE(Read(folder, kLine + std::string(kTopologyMaxLine + 1, ' ') + "\n", fault));
  EXPECT_EQ(fault.line, 6);
  EXPECT_NE(fault.message.find("длиннее 10239"), std::string::npos);
  EXPECT_TRUE(ReadGood(folder, kLine + std::string(kTopologyMaxLine, ' ') + "\n"));
}

// One file with every kind of line. The "-" lines ending in 00000 are there only to close the
// transitions, since a triple A, B, C is refused unless another one starts with B, C.
TEST(TopologyFile, TriplesSectionsGroupsAndLines) {
  TempFolder folder;
  auto topology = ReadGood(folder,
                           "=10001,10002,10003 trailing words\r\n"
                           "-60001,60002,60003\n"
                           "-60001,60002,60004\n"
                           "=30001,30002,30001\n"
                           "-10002,10001,00000\n-10002,10003,00000\n"
                           "-60002,60003,00000\n-60002,60004,00000\n-30002,30001,00000\n"
                           "*10002,10003,{10002,10010,10011,10003}\n"
                           "$40000,*10001,10002\n"
                           "$40000,10005\n"
                           "@00001,00002,00003,00004\n"
                           "# other lines are comments\n");
  ASSERT_TRUE(topology);
  // The table keeps the order of the file. A "=" line adds two entries, the triple and then its
  // reverse, while a "-" line adds one: entries 0 and 1 come from the first line, 2 and 3 from the
  // two "-60001" lines, 4 and 5 from "=30001,30002,30001".
  const auto& t = topology->Triples;
  ASSERT_GE(t.size(), 6u);
  EXPECT_EQ((std::vector<int32_t>{t[0].First, t[0].Middle, t[0].Third}), (std::vector<int32_t>{10001, 10002, 10003}));
  EXPECT_EQ((std::vector<int32_t>{t[1].First, t[1].Middle, t[1].Third}), (std::vector<int32_t>{10003, 10002, 10001}));
  // SharedPair marks a triple whose first two codes also begin another triple, so that there is
  // more than one way on. 60001, 60002 leads to both 60003 and 60004, hence both entries carry the
  // flag; 10001, 10002 has a single continuation.
  EXPECT_EQ(t[0].SharedPair, 0);
  EXPECT_EQ(t[2].SharedPair, 1);
  EXPECT_EQ(t[3].SharedPair, 1);
  // A "=" line whose first and third codes agree flags its own reverse.
  EXPECT_EQ(t[4].SharedPair, 1);
  EXPECT_EQ(t[5].SharedPair, 1);

  ASSERT_EQ(topology->Sections.size(), 1u);
  const TopologySection& s = topology->Sections[0];
  EXPECT_EQ(s.FirstEnd, 10002);
  EXPECT_EQ(s.SecondEnd, 10003);
  EXPECT_EQ(CodeList(s.Codes, s.Codes + s.Count), (CodeList{10002, 10010, 10011, 10003}));
  // Both lookups return a pointer into the topology's own Sections, so it must not outlive the
  // topology. The pair is found with its ends in either order.
  EXPECT_EQ(topology->FindSectionContaining(10011), &s);
  EXPECT_EQ(topology->FindSectionOfPair(10003, 10002), &s);
  EXPECT_EQ(SectionIndexOf(s, 10011), 2);
  EXPECT_EQ(SectionIndexOf(s, 99999), -1);

  // Two "$" lines with the same group code add to one member list. The asterisk puts a code into
  // GroupMarked as well, and only such a code is replaced by its group: 10001 becomes 40000, while
  // the plain member 10002 stays as it is.
  EXPECT_EQ(topology->GroupMembers.at(40000), (CodeList{10001, 10002, 10005}));
  EXPECT_EQ(topology->GroupMarked.at(40000), (CodeList{10001}));
  EXPECT_EQ(ReplaceStationCode(*topology, 10001), 40000);
  EXPECT_EQ(ReplaceStationCode(*topology, 10002), 10002);

  // The two codes give a place on the "@" line and a direction, and the result is what lies beyond
  // the second: 2, 3 leaves 4, while 3, 2 leaves 1. The codes 2 and 4 are not neighbours on the
  // line and give nothing.
  struct Along {
    int32_t first, second;
    CodeList result;
  } along[] = {{2, 3, {4}}, {3, 2, {1}}, {1, 2, {3, 4}}, {4, 3, {}}, {2, 4, {}}};
  for (const Along& a : along)
    EXPECT_EQ(ContinueAlongLine(*topology, a.first, a.second), a.result) << a.first << " " << a.second;
}

TEST(TopologyFile, NoFileIsNoTopologyWithoutMessage) {
  TempFolder folder;
  TopologyFault fault;
  EXPECT_FALSE(ReadTopologyFile((folder / "missing.stn").string(), {}, fault));
  EXPECT_EQ(fault.kind, TopologyFault::None);
  // A path that names a folder counts as no file, just like a missing one. The fault kind None
  // lets a caller tell this from a file that was refused.
  EXPECT_FALSE(ReadTopologyFile(folder.path().string(), {}, fault));
  EXPECT_EQ(fault.kind, TopologyFault::None);
}

TEST(TopologyGraph, TransitionsWithoutAWayOnAreRefused) {
  TempFolder folder;
  TopologyFault fault;
  const std::string path = folder.Write("topology.stn", "=00001,00002,00003\n");
  EXPECT_FALSE(ReadTopologyFile(path, {}, fault));
  EXPECT_EQ(fault.kind, TopologyFault::Inconsistent);
  // The single "=" line stands for two triples, and each lacks its continuation: 1, 2, 3 needs one
  // that starts with 2, 3, and the reverse 3, 2, 1 needs one that starts with 2, 1. Hence two log
  // lines, in table order.
  EXPECT_EQ(fault.logLines, (std::vector<std::string>{
                                " В топологии есть =00001,00002,00003 ,но нет связи =00002,00003,... ",
                                " В топологии есть =00003,00002,00001 ,но нет связи =00002,00001,... ",
                            }));
  EXPECT_EQ(fault.message, "Описание файла топологии \"" + path + "\" сделано с ошибками. См. файл SERIOUS.ERR");

  // The line without its end triples fails; with them it passes.
  EXPECT_FALSE(Read(folder, "=00001,00002,00003\n=00002,00003,00004\n", fault));
  EXPECT_EQ(fault.kind, TopologyFault::Inconsistent);
  // In the shorter text above, 2, 3, 4 has no way on from 3, 4 and 3, 2, 1 has none from 2, 1. The
  // two "-" lines of kLine supply exactly these, and a third code of 00000 needs no continuation
  // itself.
  EXPECT_TRUE(ReadGood(folder, kLine));
}

TEST(TopologySearch, NodeChainsExpandedBySections) {
  TempFolder folder;
  auto plain = ReadGood(folder, kLine);
  auto withSection = ReadGood(folder, std::string(kLine) + kSection);
  ASSERT_TRUE(plain && withSection);
  // The table holds raw pointers, so both topologies must stay alive in the test until the loop is
  // done. Ends inside a section are covered too: from 21 the route leaves by whichever end leads
  // to the goal, through 22 and 3 towards 4 but straight to 2 towards 1.
  struct Case {
    const Topology* topology;
    int32_t from, to;
    CodeList route;
  } cases[] = {
      {plain.get(), 1, 4, {1, 2, 3, 4}},
      {plain.get(), 4, 1, {4, 3, 2, 1}},
      {plain.get(), 1, 2, {1, 2}},
      {plain.get(), 1, 77, {}},  // neither a node nor in a section
      {plain.get(), 1, 1, {}},   // a route does not return to its origin
      {plain.get(), 1, 0, {}},
      {withSection.get(), 1, 4, {1, 2, 21, 22, 3, 4}},
      {withSection.get(), 4, 1, {4, 3, 22, 21, 2, 1}},
      {withSection.get(), 2, 3, {2, 21, 22, 3}},
      {withSection.get(), 3, 2, {3, 22, 21, 2}},
      {withSection.get(), 21, 4, {21, 22, 3, 4}},
      {withSection.get(), 21, 1, {21, 2, 1}},
      {withSection.get(), 22, 3, {22, 3}},
      {withSection.get(), 21, 22, {21, 22}},
      {withSection.get(), 22, 21, {22, 21}},
      {withSection.get(), 1, 22, {1, 2, 21, 22}},
      {withSection.get(), 4, 21, {4, 3, 22, 21}},
      {withSection.get(), 2, 22, {2, 21, 22}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TopologyFindPath(*c.topology, c.from, c.to), c.route) << c.from << " -> " << c.to;
}

TEST(TopologySearch, ALoopingContinuationDoesNotHideTheOthers) {
  // From 1 through node 2 a route may turn back to 1 or go on to 3. The
  // turn back comes first in the table; it is passed over and 3 is found.
  TempFolder folder;
  auto topology = ReadGood(folder,
                           "-00001,00002,00001\n"
                           "-00001,00002,00003\n"
                           "-00002,00001,00000\n"
                           "-00002,00003,00000\n"
                           "-00003,00002,00001\n");
  ASSERT_TRUE(topology);
  EXPECT_EQ(TopologyFindPath(*topology, 1, 3), (CodeList{1, 2, 3}));
}

TEST(TopologySearch, EarlierCandidateWinsATie) {
  // From 1 via 2 both 3 and 5 lead on to 4 in the same number of nodes; the
  // continuation through 3 comes first in the table and wins although its
  // section holds more stations.
  TempFolder folder;
  // Both ways have four nodes, 1, 2, 3, 4 and 1, 2, 5, 4. Length is compared in nodes before
  // sections are written out; counted in stations, the winner would have lost with 7 against 4.
  auto topology = ReadGood(folder,
                           "-00001,00002,00003\n-00001,00002,00005\n"
                           "-00002,00003,00004\n-00002,00005,00004\n"
                           "-00003,00004,00000\n-00005,00004,00000\n-00004,00003,00000\n"
                           "*00002,00003,{00002,00031,00032,00033,00003}\n");
  ASSERT_TRUE(topology);
  EXPECT_EQ(TopologyFindPath(*topology, 1, 4), (CodeList{1, 2, 31, 32, 33, 3, 4}));
}

TEST(TopologySearch, SubstitutionAndAreaBoundaries) {
  TempFolder folder;
  // The line 1 .. 5 with the group 40000 standing for station 12345, which
  // is node 5 here under the code of the group.
  const std::string five =
      "=00001,00002,00003\n=00002,00003,00004\n=00003,00004,40000\n"
      "-00002,00001,00000\n-00004,40000,00000\n"
      "$40000,12345\n";
  auto topology = ReadGood(folder, five, {3});
  ASSERT_TRUE(topology);
  // 1234 agrees with 12345 in four digits: the search goes to 40000, and the
  // route is cut after the area boundary 3 (its end is on no line list).
  EXPECT_EQ(FindPathWithSubstitution(*topology, 1, 1234), (CodeList{1, 2, 3}));
  // The plain search neither substitutes codes nor cuts at area boundaries, so the same goal gives
  // the whole route.
  EXPECT_EQ(TopologyFindPath(*topology, 1, 40000), (CodeList{1, 2, 3, 4, 40000}));
  // The added "@" line lists both the start and the group code, and the route is no longer cut at
  // boundary 3.
  auto onLine = ReadGood(folder, five + "@00001,40000\n", {3});
  EXPECT_EQ(FindPathWithSubstitution(*onLine, 1, 1234), (CodeList{1, 2, 3, 4, 40000}));

  // Without a group a four-digit code gets the check digit 0.
  auto plain = ReadGood(folder, "=12340,12350,12360\n-12350,12340,00000\n-12350,12360,00000\n");
  EXPECT_EQ(FindPathWithSubstitution(*plain, 12340, 1236), (CodeList{12340, 12350, 12360}));
  bool found = true;
  // The last digit is ignored in the comparison: 12349 without its 9 is 1234, while 11111 gives
  // 1111.
  EXPECT_EQ(SameFirstFourDigits(1234, {11111, 12349}, found), 12349);
  EXPECT_TRUE(found);
  // `found` is still true from the call before, so this also proves that a search without a match
  // clears it.
  SameFirstFourDigits(1234, {12440}, found);
  EXPECT_FALSE(found);
}

TEST(TopologyGraph, RoutesThroughMarks) {
  TempFolder folder;
  auto topology = ReadGood(folder, std::string(kLine) + kSection);
  ASSERT_TRUE(topology && topology->Graph);
  const TopologyGraph& graph = *topology->Graph;
  EXPECT_EQ(graph.RoutesThroughMarks({1, 4}), (std::vector<CodeList>{{1, 2, 21, 22, 3, 4}}));
  EXPECT_EQ(FindRouteThroughMarks(*topology, {1, 4}), (CodeList{1, 2, 21, 22, 3, 4}));
  // The last mark inside a section: the route ends there.
  EXPECT_EQ(graph.RoutesThroughMarks({1, 22}), (std::vector<CodeList>{{1, 2, 21, 22}}));
  EXPECT_EQ(graph.RoutesThroughMarks({21, 4}), (std::vector<CodeList>{{21, 22, 3, 4}}));
  // A single mark is a route of one station.
  EXPECT_EQ(graph.RoutesThroughMarks({3}), (std::vector<CodeList>{{3}}));
  EXPECT_TRUE(graph.RoutesThroughMarks({1, 99}).empty());
  EXPECT_TRUE(graph.RoutesThroughMarks({}).empty());
  // An unknown mark: the route search between the first and last mark.
  EXPECT_EQ(FindRouteThroughMarks(*topology, {1, 99, 4}), (CodeList{1, 2, 21, 22, 3, 4}));
  EXPECT_TRUE(FindRouteThroughMarks(*topology, {}).empty());

  EXPECT_TRUE(ContainsAllMarks({1, 2, 3}, {}));
  // The order of the marks does not matter here, but their number does: each mark uses up one
  // occurrence, so a route with one 1 does not contain the marks 1, 1.
  EXPECT_TRUE(ContainsAllMarks({1, 2, 3}, {3, 1}));
  EXPECT_FALSE(ContainsAllMarks({1}, {1, 1}));
}

TEST(TopologyGraph, SeveralRoutesFallBackOnTheSearch) {
  // A ring 1 - 2 - 3 - 4 - 1: from 1 to 3 both ways pass the marks.
  TempFolder folder;
  auto topology = ReadGood(folder,
                           "=00001,00002,00003\n=00002,00003,00004\n=00003,00004,00001\n=00004,00001,00002\n");
  ASSERT_TRUE(topology);
  // The ring needs no closing triples, because every transition continues in both directions. The
  // list has both ways round, the one through 2 first.
  EXPECT_EQ(topology->Graph->RoutesThroughMarks({1, 3}),
            (std::vector<CodeList>{{1, 2, 3}, {1, 4, 3}}));
  // With two candidates the marks do not settle the route, and the result is that of the search
  // from the first mark to the last. A further mark on one side, 2 or 4, leaves a single
  // candidate, which is then taken directly.
  EXPECT_EQ(FindRouteThroughMarks(*topology, {1, 3}), TopologyFindPath(*topology, 1, 3));
  EXPECT_EQ(topology->Graph->RoutesThroughMarks({1, 2, 3}), (std::vector<CodeList>{{1, 2, 3}}));
  EXPECT_EQ(FindRouteThroughMarks(*topology, {1, 4, 3}), (CodeList{1, 4, 3}));
}

// The load: the path from the registry, the boxes, the reload count.
class TopologyLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (folder_ / "cfg").c_str(), 1);
    // The ini file supplies the area boundary 3, which the load passes on to the topology as
    // AreaBoundaries.
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[ГИД]\r\nГраницыУчастков=3\r\n").c_str()));
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    // The loaded topology is shared by the whole process, so it must be dropped here or the next
    // test would start with it.
    UnloadTopology();
    wl::testing::SetMessageBoxHook(nullptr);
    ::unsetenv("VEL_CONFIG_DIR");
  }
  // A failed ASSERT leaves only this helper; the calling test goes on with the old path.
  void SetPath(const std::string& path) {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
    ASSERT_EQ(key.SetString("Топология", path), plat::RegOk);
  }
  TempFolder folder_;
};

TEST_F(TopologyLoad, LoadsFromTheRegistryPathAndCountsReloads) {
  EXPECT_EQ(LoadTopology(), 0);  // no value
  EXPECT_FALSE(CurrentTopology());
  SetPath(folder_.Write("topology.stn", std::string(kLine) + kSection));
  // The counter runs on through the process, so the test measures differences from here. Only a
  // load that replaces a topology still in place adds to it: the first load does not, the next two
  // do, and the load after the unload again does not.
  const int32_t before = TopologyReloadCount();
  ASSERT_EQ(LoadTopology(), 1);
  auto first = CurrentTopology();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->AreaBoundaries, (CodeList{3}));
  EXPECT_EQ(TopologyFindPath(1, 4), (CodeList{1, 2, 21, 22, 3, 4}));

  // A second load without an unload: a new snapshot, the old one still whole
  // for a search that holds it.
  ASSERT_EQ(LoadTopology(), 1);
  EXPECT_EQ(TopologyReloadCount(), before + 1);
  // `first` still holds the old snapshot, so its address cannot be reused and different pointers
  // really mean a new object.
  EXPECT_NE(CurrentTopology(), first);
  EXPECT_EQ(TopologyFindPath(*first, 1, 4), (CodeList{1, 2, 21, 22, 3, 4}));
  ASSERT_EQ(LoadTopology(), 1);
  EXPECT_EQ(TopologyReloadCount(), before + 2);
  UnloadTopology();
  EXPECT_FALSE(CurrentTopology());
  // Without a loaded topology the search that uses the current one returns an empty route.
  EXPECT_TRUE(TopologyFindPath(1, 4).empty());
  ASSERT_EQ(LoadTopology(), 1);
  EXPECT_EQ(TopologyReloadCount(), before + 2);
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(TopologyLoad, ADamagedFileShowsItsMessageAndLeavesNoTopology) {
  SetPath(folder_.Write("topology.stn", kLine));
  ASSERT_EQ(LoadTopology(), 1);
  // The file is rewritten under the same path, so the registry value stays valid and the next load
  // reads the damaged text.
  folder_.Write("topology.stn", "=00001;00002,00003\n");
  EXPECT_EQ(LoadTopology(), 0);
  // A failed load does not keep the earlier good topology.
  EXPECT_FALSE(CurrentTopology());
  folder_.Write("topology.stn", "=00001,00002,00003\n");
  EXPECT_EQ(LoadTopology(), 0);
  // One box for each refused file: first the syntax error, then the transition without a way on.
  ASSERT_EQ(wl::testing::BoxLog().size(), 2u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Ошибка"));
  EXPECT_EQ(wl::testing::BoxLog()[0].text, plat::ToUtf8(TopologyFileErrorText(1, 6, "запятая")));
  EXPECT_NE(wl::testing::BoxLog()[1].text.find(plat::ToUtf8("сделано с ошибками. См. файл SERIOUS.ERR")),
            std::string::npos);
  SetPath((folder_ / "gone.stn").string());
  EXPECT_EQ(LoadTopology(), 0);
  // The missing file makes the load return 0 without a third box.
  EXPECT_EQ(wl::testing::BoxLog().size(), 2u);
}

}  // namespace
