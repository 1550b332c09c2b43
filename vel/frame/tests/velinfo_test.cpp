// The information dialog: its rows from the real files, the class registry
// of the test's own and the user list, and the dialog's list on the
// template.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Net/UserList.h"
#include "frame/VelInfo.h"
#include "platform/codepage.h"
#include "qzlib/Qz_class.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace fs = std::filesystem;

namespace {

class VelInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    previousProgram_ = ProgramFilePath();
    previousComposition_ = MncFolder();
    program_ = folder_.Write("vel", "program");
    ASSERT_TRUE(SetProgramPath(program_.c_str()));
    settings_ = folder_.Write("ambrin.ini", "[настройка]\r\n");
    ASSERT_TRUE(ProfileSetFile(settings_.c_str()));
    BuildUserList();
    VelFileRecords().clear();
    SetMncFolder("");
  }
  void TearDown() override {
    VelFileRecords().clear();
    SetCurrentUserId(0);
    SetMncFolder(previousComposition_.c_str());
    SetProgramPath(previousProgram_.c_str());
  }
  // The current user: "Пользователь" (no rights) or "Администратор".
  static void LogOn(bool administrator) {
    qz_VectorOf<UserRow> users(&UserList());
    ASSERT_GE(users.Count(), 2u);
    SetCurrentUserId(users[administrator ? 1 : 0].id);
  }
  static std::vector<std::string> Names(const std::vector<VelInfoRow>& rows) {
    std::vector<std::string> names;
    for (const VelInfoRow& r : rows) names.push_back(r.name);
    return names;
  }

  testsupport::ScopedConfigFolder registry_;
  testsupport::TempFolder folder_{"vel-info"};
  std::string program_, settings_, previousProgram_, previousComposition_;
};

TEST_F(VelInfoTest, TheRowsNameTheProgramItsFilesTheRegisteredComponentsAndTheComposition) {
  LogOn(false);
  std::vector<VelInfoRow> rows = VelInfoRows();
  ASSERT_EQ(Names(rows), (std::vector<std::string>{"vel", "hooks.dll", "ambrin.ini"}))
      << "no component registered, no composition";
  EXPECT_EQ(rows[0].date, "5.2 build 1214");
  EXPECT_EQ(rows[0].size, "7");
  EXPECT_EQ(rows[0].path, program_);
  // A file that is not there: its name and path only.
  EXPECT_EQ(rows[1].date, "");
  EXPECT_EQ(rows[1].size, "");
  EXPECT_EQ(rows[1].path, (folder_.path() / "hooks.dll").string());
  EXPECT_FALSE(rows[2].date.empty());
  EXPECT_EQ(rows[2].size, std::to_string(fs::file_size(settings_)));

  // The duty-shift component registered: its server file is a row.
  std::string output;
  ASSERT_EQ(testsupport::RunRegsvr({VEL_DUTYROLL_PATH}, output), 0) << output;
  const std::string composition = folder_.Write("station.mnc", "composition");
  ASSERT_TRUE(SetMncFolder(composition.c_str()));
  VelFileRecords().push_back({"a.dat", 0, 0xABCDEFu, 0});
  // 2024-09-02 08:00 UTC as a file time.
  VelFileRecords().push_back({"b.dat", 12, 0x10u, (1725264000ULL + 11644473600ULL) * 10000000ULL});
  rows = VelInfoRows();
  ASSERT_EQ(Names(rows), (std::vector<std::string>{"vel", "hooks.dll", "ambrin.ini",
                                                    fs::path(VEL_DUTYROLL_PATH).filename().string(), "station.mnc"}))
      << "the file records only with right 31";
  EXPECT_TRUE(fs::equivalent(rows[3].path, VEL_DUTYROLL_PATH));
  EXPECT_EQ(rows[4].size, "11");

  LogOn(true);
  rows = VelInfoRows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[5].name, "a.dat");
  EXPECT_EQ(rows[5].date, "") << "a time of 0 shows no date";
  EXPECT_EQ(rows[5].size, "");
  EXPECT_EQ(rows[5].value, "abcdef");
  EXPECT_EQ(rows[5].path, "");
  EXPECT_EQ(rows[6].date, VelInfoTime(1725264000));
  EXPECT_EQ(rows[6].size, "12");
  EXPECT_EQ(rows[6].value, "10");

  // Without a composition file neither it nor the records are rows.
  SetMncFolder("");
  EXPECT_EQ(VelInfoRows().size(), 4u);
}

TEST_F(VelInfoTest, TimesAreLocalDayMonthYearHoursMinutesAndZeroIsNone) {
  EXPECT_EQ(VelInfoTime(0), "");
  struct tm t {};
  t.tm_year = 2008 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 2;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_isdst = -1;
  EXPECT_EQ(VelInfoTime(mktime(&t)), "02/05/2008  07:05");
}

TEST_F(VelInfoTest, TheDialogListsTheRowsInFiveColumnsAndPrintWithoutTheComponentSaysSo) {
  LogOn(false);
  int items = -1, columns = -1;
  std::string first, version, heading;
  std::vector<std::string> boxes;
  bool printed = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (auto* d = dynamic_cast<CVelInfo*>(&w)) {
      items = d->List().GetItemCount();
      columns = d->List().GetColumnCount();
      first = d->List().GetItemText(0, 0);
      version = d->List().GetItemText(0, 1);
      if (!printed) {
        printed = true;
        wl::testing::Click(*d, CVelInfo::kPrint);
      }
      d->Destroy(CVelInfo::kOk);
      return;
    }
    boxes.push_back(wl::testing::TextOf(w));
    if (wl::TWindow* text = wl::testing::FindControl(w, 101)) boxes.back() += "|" + wl::testing::TextOf(*text);
    w.CloseWindow(wl::IDOK);
  });
  RunVelInfo(nullptr);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(items, 3);
  EXPECT_EQ(columns, 5);
  EXPECT_EQ(first, "vel");
  EXPECT_EQ(version, "5.2 build 1214");
  ASSERT_EQ(boxes.size(), 1u) << "the list-printing component is not registered here";
  EXPECT_NE(boxes[0].find(plat::ToUtf8(ResourceText(kTextListNotPrinted).narrow)), std::string::npos) << boxes[0];
}

}  // namespace
