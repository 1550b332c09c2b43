// The rights values of the settings files, over area tables made here: the
// lists and permissions of pupils and the rights sections of the teacher.
#include "controller_env.h"

#include "records.h"
#include "rights.h"

namespace orchestrix_test {
namespace {

using orchestrix::AreaStation;
using orchestrix::AreaTable;

constexpr int32_t kTypical = STAT_TIPICAL, kApproach = STAT_APPROACH, kNode = STAT_NODE, kSort = STAT_SORT;

// The null first argument stands for the absent rights description, so every expected string here
// is derived from the roles and the area table alone.
TEST(PupilRights, TrainGraphListsAndPermissionsWithoutARightsDescription) {
  // An entry is station number, ESR code and station type. A dispatcher role finds its area
  // through the code of the node: Role(1, 101, 1) meets 101 here, while code 999 meets nothing and
  // yields empty texts.
  const AreaTable dispatcherArea = {{{1, 101, kNode}, {2, 102, kTypical}, {3, 103, kTypical}, {4, 104, kApproach}}};
  // The fictitious station has number 0 and stands at the head of the line, so the neighbours
  // expected for codes 202 and 203 are all real stations.
  const AreaTable line = {{{0, 300, STAT_FICT}, {5, 201, kApproach}, {6, 202, kTypical}, {7, 203, kTypical},
                           {8, 204, kApproach}}};
  struct Case {
    const char* what;
    AreaTable areas;
    std::vector<tagGameRole> roles;
    std::string list, permissions;
  };
  // The dispatcher's list is written in ESR codes and leaves out its node 101: typical stations
  // are joined by a hyphen and the approach follows two dots. Station roles get numbers instead.
  // In their permissions the observers carry numbers but the workstation entry carries the code,
  // so Role(2, 202, 6) gives both [6-6] and [202].
  const Case cases[] = {
      {"one dispatcher role over its area", dispatcherArea, {Role(1, 101, 1, "ДНЦ")}, "102-103..104",
       "{Наблюдатель:[102-102]+Наблюдатель:[103-103]+Наблюдатель:[104-104]}"},
      // Neighbours are named by station number, as the role is.
      {"a station between two others", line, {Role(2, 202, 6)}, "5..6..7",
       "{Наблюдатель:[5-5]+Наблюдатель:[6-6]+Наблюдатель:[7-7]+АРМ_ДСП:[202]}"},
      // The list follows the line; the permissions the roles' order.
      {"two station roles", line, {Role(2, 203, 7), Role(2, 202, 6)}, "5..6..7;6..7..8",
       "{Наблюдатель:[5-5]+Наблюдатель:[6-6]+Наблюдатель:[7-7]+Наблюдатель:[6-6]+Наблюдатель:[7-7]+"
       "Наблюдатель:[8-8]+АРМ_ДСП:[203]+АРМ_ДСП:[202]}"},
      {"roles without a train graph", line, {[] {
         // The same role as in the case of a station between two others. Only opt differs, and
         // that alone empties both the list and the permissions.
         tagGameRole r = Role(2, 202, 6);
         r.opt = 1;
         return r;
       }()},
       "", ""},
      {"a dispatcher area that is one node station", {{{1, 701, kNode}}}, {Role(1, 701, 1, "ДНЦ")}, "", ""},
      {"a dispatcher role of no area", dispatcherArea, {Role(1, 999, 9, "ДНЦ")}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string list = orchestrix::TrainGraphList(nullptr, c.roles, c.areas);
    EXPECT_EQ(list, c.list);
    // The list just computed is passed on, not the expected one, so an error in the list can fail
    // this check as well.
    EXPECT_EQ(orchestrix::ExchangePermissions(nullptr, c.roles, list, c.areas), c.permissions);
  }
  // Without a list the permissions name the roles themselves.
  EXPECT_EQ(orchestrix::ExchangePermissions(nullptr, {Role(1, 101, 1, "ДНЦ")}, "", dispatcherArea),
            "{АРМ_ДНЦ:[102-104)}");
  // Codes 5 and 6 are in no area of the line, so the numbers 4 and 3 come from the roles, in the
  // order given and under one shared entry.
  EXPECT_EQ(orchestrix::ExchangePermissions(nullptr, {Role(512, 5, 4, "ДСЦ"), Role(512, 6, 3, "ДСЦ")}, "", line),
            "{АРМ_ДСП:[4],[3]}");
}

// A comparison used by std::sort must never put an element before itself, nor two elements each
// before the other; otherwise the sort is undefined.
TEST(PupilRights, RoleOrderIsAStrictOrdering) {
  const AreaTable areas = {{{1, 11, kTypical}, {2, 12, kTypical}}};
  const tagGameRole a = Role(2, 11, 1), b = Role(2, 12, 2), unknown = Role(2, 99, 9), other = Role(2, 98, 8);
  // These two differ only in their codes, 5 and 6, and neither is in the areas; unlike the unknown
  // station roles they still have an order.
  const tagGameRole d1 = Role(1, 5, 0, "ДНЦ"), d2 = Role(1, 6, 0, "ДНЦ");
  EXPECT_TRUE(orchestrix::RoleOrderLess(a, b, areas));
  EXPECT_FALSE(orchestrix::RoleOrderLess(b, a, areas));
  EXPECT_FALSE(orchestrix::RoleOrderLess(a, a, areas));
  // Two roles that are met nowhere are equal either way round.
  EXPECT_FALSE(orchestrix::RoleOrderLess(unknown, other, areas));
  EXPECT_FALSE(orchestrix::RoleOrderLess(other, unknown, areas));
  EXPECT_TRUE(orchestrix::RoleOrderLess(d1, d2, areas));
  // The station role comes first although its code 11 is greater than the dispatcher's 5.
  EXPECT_TRUE(orchestrix::RoleOrderLess(a, d1, areas));
  EXPECT_FALSE(orchestrix::RoleOrderLess(d1, a, areas));
}

TEST(TeacherRights, RoleVariantGivesDirectControlOnlyInTheFirstSection) {
  const AreaTable areas = {{{1, 701, kNode}, {2, 102, kTypical}, {3, 103, kTypical}, {4, 104, kApproach}},
                           {{5, 750, kSort}}};
  const std::vector<tagPartData> parts = {
      Part(Ip(10, 0, 0, 1), 1, {Role(2, 102, 2), Role(2, 103, 3)}, "Первый"),
      Part(Ip(10, 0, 0, 2), 2, {Role(2, 103, 3)}, "Второй"),
      Part(Ip(10, 0, 0, 3), 3, {Role(1, 701, 1, "ДНЦ")}, "Третий"),
      Part(Ip(10, 0, 0, 4), 4, {}, "Без ролей"),
      Part(Ip(10, 0, 0, 5), 5, {Role(1, 701, 1, "ДНЦ"), Role(1, 702, 0, "ДНЦ")}, "Два ДНЦ"),
  };
  std::vector<int32_t> direct;
  const auto sections = orchestrix::PupilRightsSections(nullptr, parts, areas, direct);
  // The checks below index up to sections[2], so a wrong count has to end the test here.
  ASSERT_EQ(sections.size(), 3u);  // no roles: no section; two ДНЦ: no name, left out
  EXPECT_EQ(sections[0].name, "ДСП_2_3");
  EXPECT_EQ(orchestrix::StationSetText(sections[0].view), "2 3");
  EXPECT_EQ(orchestrix::StationSetText(sections[0].control), "2 3");
  EXPECT_EQ(sections[1].name, "ДСП_3");
  EXPECT_EQ(orchestrix::StationSetText(sections[1].view), "3");
  // Station 3 already went to the first section, so this pupil may view it but not control it.
  EXPECT_TRUE(sections[1].control.empty());
  EXPECT_EQ(sections[2].name, "ДНЦ_1");
  EXPECT_EQ(orchestrix::StationSetText(sections[2].view), "1 2 3 4");
  // The approach station 4 is viewed but not controlled. Stations 2 and 3 appear again although
  // the first section controls them: a dispatcher's control is not reduced by earlier sections.
  EXPECT_EQ(orchestrix::StationSetText(sections[2].control), "1 2 3");
  EXPECT_EQ(sections[2].dispatcher, sections[2].control);
  EXPECT_EQ(sections[2].user, "Третий");
  EXPECT_FALSE(sections[2].hasRoleType);
}

}  // namespace
}  // namespace orchestrix_test
