/*
 * Checks the flag row that TeamFeature gives for modes 0 to 4, how the team and exchange modes
 * together settle IsModelLocal, the process exit for a mode outside the table, and the text form
 * of a peer's address.
 */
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
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 1}, {2, 0, 0, 0, 0, 0}, {3, 1, 0, 1, 1, 0}, {4, 0, 0, 0, 0, 0},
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
  }
}

TEST(TeamFeatureTest, TheExchangeModeDecidesWhereTheModelRuns) {
  // Every team mode with every exchange mode: only the client exchange mode
  // (2) has its model elsewhere, the pupil's team mode with another
  // exchange mode does not.
  for (int team = 0; team <= 4; ++team)
    for (int exchange = 0; exchange <= 3; ++exchange) {
      SCOPED_TRACE(::testing::Message() << "team " << team << ", exchange " << exchange);
      SetTeamMode(team);
      SetExchangeMode(static_cast<Exchange>(exchange));
      EXPECT_EQ(IsModelLocal(), exchange != 2);
    }
  // Both modes outlive the test, so they are put back here for whatever runs next in the process.
  SetTeamMode(0);
  SetExchangeMode(Exchange::Field);
}

TEST(TeamFeatureTest, ModeOutsideTheTableIsTheFatalStop) {
  // The threadsafe style runs the test again from its start in a child process, so the error
  // folder below is set there too before TeamFeature stops it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetErrorFolder(::testing::TempDir());
  EXPECT_EXIT(TeamFeature(5), ::testing::ExitedWithCode(1), "");
}

TEST(PeerExchangeTest, AddressTextShowsThePortFirst) {
  // Both arguments are in network byte order, while the text shows the port as the plain number
  // 9876.
  EXPECT_EQ(NxAddressToText(inet_addr("192.168.1.20"), htons(9876)), "9876:192.168.1.20");
}

}  // namespace
