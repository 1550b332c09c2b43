// The network black-box requests on real folders: the information
// answer, the train-graph file list, the single file taken as a plain name
// only, empty and unknown requests, and an unreachable network folder.
#include "BlackBox/NetBlackBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "BlackBox/BlackBoxMain.h"
#include "Uart/ParcelLength.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "wl/lang.h"
#include "wl/testing.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Every test gets its own temporary folder with two subfolders: requests and their answers pass
// through net, while the black box and the files on offer lie in local. The tests talk to the
// service only by writing a .req file, calling NetBBX_Refresh and looking for the result.
class NetBlackBox : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);  // the range copy's dialog template
    fs::create_directories(dir_ / "net");
    fs::create_directories(dir_ / "local");
    ini_ = dir_.Write("ambrin.ini", "[пути]\r\nЧерныйЯщик=" + (dir_ / "local").string() + "\r\nЧерныйЯщик_сеть=" +
                                        (dir_ / "net").string() + "\r\n");
    // The settings file has to be in place before the black box is created and the requests are
    // scanned. A failure here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_TRUE(ProfileSetFile(ini_.c_str()));
    CreateMainBlackBox(&ParcelLength);
    ScanNetBlackBoxRequests();
    // Message boxes are recorded instead of shown, so a test can count them and read their texts.
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box.text);
      return 1;
    });
  }
  void TearDown() override {
    // The hook holds this fixture's address, so it must be gone before the fixture is destroyed.
    wl::testing::SetMessageBoxHook({});
    DestroyMainBlackBox();
  }

  TempFolder dir_{"netbbx"};
  std::string ini_;
  std::vector<std::string> boxes_;
};

TEST_F(NetBlackBox, TrainGraphFilesAreListedAndOnlyPlainNamesCopied) {
  for (const char* name : {"a.hem", "b.hem", "c.hem", "other.txt"}) dir_.Write(std::string("local/") + name, "x");
  // This file really exists one level above local, so the "../secret.hem" case below is refused
  // for its name and not because nothing is there.
  dir_.Write("secret.hem", "outside");
  dir_.Write("net/list.req", "GET_HEM /I\r\n");
  NetBBX_Refresh();
  const std::string list = dir_.Read("net/list.ans");
  // One line per .hem file: a, b and c give 3, and other.txt is left out.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
  EXPECT_NE(list.find("b.hem\n"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("net/list.req")) << "moved out before it is worked on";

  struct Case {
    const char* name;
    bool copied;
  };
  // For "sub/a.hem" the check looks for net/a.hem. As local/a.hem exists, a service that merely
  // cut off the folder part would copy it and fail the case.
  const Case cases[] = {{"a.hem", true}, {"../secret.hem", false}, {"sub/a.hem", false}, {"", false}};
  for (const Case& c : cases) {
    dir_.Write("net/one.req", std::string("GET_HEM /F\r\nFile=") + c.name + "\r\n");
    NetBBX_Refresh();
    EXPECT_FALSE(dir_.Exists("net/one.req"));
    const std::string target = fs::path(c.name).filename().string();
    // An empty name has to be tested first, because "net/" alone names the folder itself, which
    // exists.
    EXPECT_EQ(!target.empty() && dir_.Exists("net/" + target), c.copied) << c.name;
    EXPECT_FALSE(dir_.Exists("net/secret.hem"));
    // Without this the a.hem copied in the first case would still be there for "sub/a.hem" and
    // look like a copy.
    if (!target.empty()) fs::remove(dir_ / "net" / target);
  }
}

TEST_F(NetBlackBox, EmptyAndUnknownRequestsAreNotAnswered) {
  dir_.Write("net/empty.req", "");
  NetBBX_Refresh();
  EXPECT_TRUE(dir_.Exists("net/empty.req")) << "an empty request stays";
  dir_.Write("net/odd.req", "HELLO /I\r\n");
  NetBBX_Refresh();
  EXPECT_FALSE(dir_.Exists("net/odd.ans"));
  EXPECT_TRUE(dir_.Exists("local/odd.ans")) << "left in the local folder";
  // Without a black box there is no information to give.
  dir_.Write("net/info.req", "GET_BBX /I\r\n");
  NetBBX_Refresh();
  EXPECT_FALSE(dir_.Exists("net/info.ans"));
}

TEST_F(NetBlackBox, TheInformationGivesBothEndsOfTheRing) {
  const int32_t now = 1725264000;  // 02.09.2024 08:00:00
  GameClock::Instance().Set(now, 0);
  // Opening the box for writing is what sets this test apart from the previous one, where the same
  // GET_BBX /I got no answer.
  BlackBox& box = *MainBlackBox();
  box.OpenForWriting((dir_ / "local" / "system.bbx").string());
  box.Header().period = 0x7FFFFFFF;
  const uint8_t word[4] = {1, 0, 0x10, 0};
  for (int i = 1; i <= 3; ++i) {
    // The records fall at 09:00, 10:00 and 11:00. The expected 08:30 is therefore half an hour
    // after the 08:00 set on the clock, not after the first record.
    box.Append(now + i * 3600, 4, word, 4);
    box.Flush();
  }
  dir_.Write("net/info.req", "GET_BBX /I\r\n");
  NetBBX_Refresh();
  const std::string answer = dir_.Read("net/info.ans");
  // Three hours in a recording ring: the oldest is given half an hour late.
  EXPECT_NE(answer.find("02.09.24 08:30:00"), std::string::npos) << answer;
  EXPECT_NE(answer.find("02.09.24 11:00:00"), std::string::npos) << answer;
}

TEST(NetBbxRange, OnlyWholeDateTimesAreTaken) {
  struct Case {
    const char* request;
    bool given;
    int32_t from, to;
  };
  const int32_t ten = 1725271200;  // 02.09.2024 10:00:00
  const Case cases[] = {
      {"Begin=02.09.24 10:00:00\r\nEnd=02.09.2024 10:00:59\n", true, ten, ten + 59},
      {"Begin=02.09.24 10:00:00\r\nEnd=x\r\n", true, ten, INT32_MAX},
      {"Begin=31.02.24 10:00:00\r\n", false, 0, INT32_MAX},  // no 31 February
      {"Begin=02.09.24 1O:00:00\r\n", false, 0, INT32_MAX},  // a letter
      {"Begin=02.09.24 10:00:00", false, 0, INT32_MAX},        // no line end
      {"Begin=02.09.24 24:00:00\r\n", false, 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    // Both start at 0, so an INT32_MAX in `to` can only have been written by the call.
    int32_t from = 0, to = 0;
    EXPECT_EQ(NetBbxRange(c.request, from, to), c.given) << c.request;
    // The start counts only for an accepted request, but the end is compared in every case: a
    // refused request must still leave `to` at INT32_MAX, as an unreadable End does in the second
    // case.
    if (c.given) EXPECT_EQ(from, c.from) << c.request;
    EXPECT_EQ(to, c.to) << c.request;
  }
}

TEST_F(NetBlackBox, ARangeRequestIsCopiedInIdleTimeOrAnsweredWithADash) {
  const int32_t now = 1725264000;  // 02.09.2024 08:00:00
  GameClock::Instance().Set(now, 0);
  BlackBox& box = *MainBlackBox();
  box.OpenForWriting((dir_ / "local" / "system.bbx").string());
  box.Header().period = 0x7FFFFFFF;
  const uint8_t word[4] = {1, 0, 0x10, 0};
  // Twenty records ten minutes apart, from 08:10 to 11:20. The limits used below fall exactly on
  // records: 10:00 is i = 12 and 10:30 is i = 15, so both limits are expected in the copy.
  for (int i = 1; i <= 20; ++i) {
    box.Append(now + i * 600, 4, word, 4);
    box.Flush();
  }
  struct Case {
    const char* request;
    bool copied;
    int32_t oldest, newest;
  };
  const Case cases[] = {
      // From a given time to the newest record.
      {"GET_BBX /P\r\nBegin=02.09.24 10:00:00\r\n", true, now + 2 * 3600, now + 20 * 600},
      {"GET_BBX /P\r\nBegin=02.09.2024 10:00:00\r\nEnd=02.09.24 10:30:00\r\n", true, now + 2 * 3600,
       now + 2 * 3600 + 1800},
      // After the newest record, and shorter than a minute: nothing copied.
      {"GET_BBX /P\r\nBegin=03.09.24 10:00:00\r\n", false, 0, 0},
      {"GET_BBX /P\r\nBegin=02.09.24 10:00:00\r\nEnd=02.09.24 10:00:30\r\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    // All cases share one answer name; an answer left from the previous case would end the wait at
    // once and be checked in place of the new one.
    fs::remove(dir_ / "net" / "part.ans");
    dir_.Write("net/part.req", c.request);
    NetBBX_Refresh();
    // The copy is made in idle time, so the answer need not exist when NetBBX_Refresh returns; the
    // wait pumps until it does.
    ASSERT_TRUE(WaitUntil(
        [&] {
          wl::testing::Pump();
          return dir_.Exists("net/part.ans");
        },
        std::string("the answer to ") + c.request));
    const std::string answer = dir_.Read("net/part.ans");
    if (!c.copied) {
      EXPECT_EQ(answer, "-") << c.request;
      continue;
    }
    EXPECT_EQ(answer.substr(0, 16), "QZ BlackBox v2.1") << c.request;
    // The answer is read back as a black box of its own, which shows that it is a complete file
    // and not just a correct heading. It lives for one pass, so it is gone before the next case
    // removes the file.
    BlackBox copy("r", BlackBoxNotifications{}, &ParcelLength, [] { return 0; });
    ASSERT_TRUE(copy.OpenForReading((dir_ / "net" / "part.ans").string()));
    int32_t oldest = 0, newest = 0;
    ASSERT_TRUE(copy.TimeRange(&oldest, &newest)) << c.request;
    EXPECT_EQ(oldest, c.oldest) << c.request;
    EXPECT_EQ(newest, c.newest) << c.request;
  }
  // The service is free again: the next request is answered.
  dir_.Write("net/info.req", "GET_BBX /I\r\n");
  NetBBX_Refresh();
  // No pumping here: unlike a range, the information answer is expected as soon as NetBBX_Refresh
  // returns.
  EXPECT_TRUE(dir_.Exists("net/info.ans"));
}

TEST_F(NetBlackBox, AnUnreachableFolderStopsTheServiceAfterOneBox) {
  // The folder disappears only after SetUp has scanned the requests, so the loss is met by a
  // service already set up.
  fs::remove_all(dir_ / "net");
  NetBBX_Refresh();
  NetBBX_Refresh();
  // Two refreshes but one box: the second must not report again. The assertion is fatal because
  // boxes_[0] is read next.
  ASSERT_EQ(boxes_.size(), 1u);
  // The box log keeps its texts in UTF-8.
  EXPECT_NE(boxes_[0].find(reinterpret_cast<const char*>(u8"недоступен сам каталог")), std::string::npos);
  EXPECT_TRUE(NetBlackBoxRequestMask().empty());
}

}  // namespace
