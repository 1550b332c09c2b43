#include "Net/TeamFeature.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "Net/PeerExchange.h"
#include "qzlib/error.h"

namespace {

TEST(TeamFeatureTest, FlagsOfEachMode) {
  struct Case {
    int mode;
    int serverSide, teacherThreads, loginDialog, startEvent, reportPainter;
    bool modelLocal;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, true}, {1, 1, 1, 0, 0, 1, true}, {2, 0, 0, 0, 0, 0, false},
      {3, 1, 0, 1, 1, 0, true}, {4, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const TeamFeatureRecord& r = TeamFeature(c.mode);
    EXPECT_EQ(r.Mode, c.mode);
    EXPECT_EQ(r.ServerSide, c.serverSide);
    EXPECT_EQ(r.TeacherThreads, c.teacherThreads);
    EXPECT_EQ(r.LoginDialog, c.loginDialog);
    EXPECT_EQ(r.StartEvent, c.startEvent);
    EXPECT_EQ(r.ReportPainter, c.reportPainter);
    SetTeamMode(c.mode);
    EXPECT_EQ(IsModelLocal(), c.modelLocal);
  }
  SetTeamMode(0);
}

TEST(TeamFeatureTest, ModeOutsideTheTableIsTheFatalStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetErrorFolder(::testing::TempDir());
  EXPECT_EXIT(TeamFeature(5), ::testing::ExitedWithCode(1), "");
}

TEST(PeerExchangeTest, AddressTextShowsThePortFirst) {
  EXPECT_EQ(NxAddressToText(inet_addr("192.168.1.20"), htons(9876)), "9876:192.168.1.20");
}

}  // namespace
