// The archive viewers: the labels and requests of the archive files, the
// look copy with its redirected folders, and the network viewers asking a
// shared folder of the test's own, with the countdown on a test clock and
// the replay's start recorded by a stand-in.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BlackBox/BlackBoxMain.h"
#include "Uart/ParcelLength.h"
#include "frame/LookViewers.h"
#include "shell/DateTime.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/timedbox.h"

namespace fs = std::filesystem;
namespace wt = wl::testing;

namespace {

// Counts months from 1, as the archive names do, and shifts them to the struct's own ranges:
// Local(2008, 5, 12, 8) sets tm_year 108 and tm_mon 4. The -1 in tm_isdst leaves summer time to
// mktime, so the expected stamps hold in whichever zone the test runs.
time_t Local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// The label goes straight back into ArchiveShiftEnd, so it alone must carry the shift's date. The
// name 08051220 gives the night shift of 12.05.08, which ends at 08:00 on the 13th; the last shift
// of 2008 must roll over day, month and year together.
TEST(LookHEM, AnArchiveIsLabelledByItsShiftAndTheViewStartsAtTheShiftsEnd) {
  struct Case {
    const char* name;
    const char* label;  // nullptr: none
    const char* end;
  } cases[] = {
      {"08051220.hem", "ночная (20-08) 12.05.08", "13.05.08 08:00:00"},
      {"08051208_a.hem", "дневная (08-20) 12.05.08", "12.05.08 20:00:00"},
      {"08123120.hem", "ночная (20-08) 31.12.08", "01.01.09 08:00:00"},
      {"08023108.hem", nullptr, nullptr},  // 31 February
      {"08130108.hem", nullptr, nullptr},  // month 13
      {"08051224.hem", nullptr, nullptr},  // hour 24
      {"0805122.hem", nullptr, nullptr},   // seven digits
      {"x8051208.hem", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> label = ArchiveLabel(c.name);
    // A refused name has no end to compare, and its null `end` must not reach the comparison
    // below.
    if (!c.label) {
      EXPECT_FALSE(label.has_value());
      continue;
    }
    // Fatal on purpose: the next line dereferences the optional.
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(*label, c.label);
    const std::optional<time_t> end = ArchiveShiftEnd(*label);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(LookSecondText(*end), c.end);
  }
}

TEST(LookHEM, TheAnswerListTakesBareNamesUpToTheFirstEmptyLineWithoutTheWorkingCopy) {
  testsupport::TempFolder errors{"vel-look-errors"};
  // The refused names are written to serious.err, so the log goes to a folder of this test and the
  // last check cannot find another test's lines.
  SetErrorFolder(errors.path().string());
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"only the working copy", "worksave.hem\r\n", {}},
      {"names, CR LF", "08051208.hem\r\nworksave.hem\r\n08051220.hem\r\n", {"08051208.hem", "08051220.hem"}},
      {"up to the empty line", "08051208.hem\n\n08051220.hem\n", {"08051208.hem"}},
      {"separators and parents refused", "../08051208.hem\na/08051208.hem\nb\\08051208.hem\n08051220.hem\n",
       {"08051220.hem"}},
      {"a control character refused", std::string("0805\x01" "1208.hem\n"), {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadArchiveList(c.bytes), c.names) << c.what;
  EXPECT_NE(errors.Read("serious.err").find("../08051208.hem"), std::string::npos);
}

// The two directions write time differently: a request has the date first and no seconds, the
// answer has the time first, with seconds.
TEST(LookNet, TheRequestsAndTheRangeAnswerHaveTheirFixedForms) {
  EXPECT_EQ(PieceRequestText(Local(2008, 5, 12, 8), Local(2008, 5, 12, 9)),
            "GET_BBX/P\nBegin = 12.05.08 08:00\nEnd = 12.05.08 09:00\n");
  EXPECT_EQ(RangeRequestText("GET_BBX"), "GET_BBX/I");
  EXPECT_EQ(RangeRequestText("GET_HEM"), "GET_HEM/I");
  EXPECT_EQ(ArchiveRequestText("08051208.hem"), "GET_HEM/H\nFile=08051208.hem\n");
  time_t first = 0, last = 0;
  ReadRangeAnswer("Чёрный ящик\r\nНачало: 08:00:00 12.05.08\r\nКонец: 10:30:15 12.05.08\r\n", first, last);
  EXPECT_EQ(first, Local(2008, 5, 12, 8));
  EXPECT_EQ(last, Local(2008, 5, 12, 10, 30, 15));
  // Both variables still hold the good stamps of the previous call, so the -1 shows that an
  // unreadable answer overwrites them and leaves nothing stale.
  ReadRangeAnswer("one line\r\nshort\r\n", first, last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
}

// A workstation with its settings, protocol folder and shared folder in a
// folder of the test's own, and the replay's start recorded.
class LookViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    SetErrorFolder(folder_.path().string());
    fs::create_directories(folder_.path() / "proto");
    fs::create_directories(folder_.path() / "shared");
    fs::create_directories(folder_.path() / "bbx");
    // ЛК, ЛК.рассылка, [СвязьГИД] and [dbLGK] are here to be changed or dropped in the look copy;
    // the folders under [пути] are the ones it redirects. Without them the checks for missing keys
    // would pass on any copy.
    UseSettings("[пути]\r\nПротоколы=" + Narrow("proto") + "\r\nВремФайлы=" + Narrow("tmp") +
                "\r\nЧерныйЯщик=" + Narrow("bbx") + "\r\nЧерныйЯщик_сеть_инфо=" + Narrow("shared") +
                "\r\n[настройка]\r\nЛК.рассылка=1\r\nЛК=работа\r\n[СвязьГИД]\r\nЗапрос={NX_ALL}\r\n[dbLGK]\r\nx=1\r\n");
    // Returning true reports a successful start, so the dialogs go on as if the replay ran while
    // only its arguments are kept.
    SetReplayStarter([this](const std::vector<std::string>& argv, std::string&) {
      started_.push_back(argv);
      return true;
    });
    // Each box is answered with OK at once, as nobody is there to close it. The texts are kept in
    // order: back() is the latest message, front() the first.
    wt::SetMessageBoxHook([this](const wt::BoxRecord& b) {
      boxes_.push_back(b.text);
      return wl::IDOK;
    });
    g_now = time(nullptr);
    SetTimedBoxClock([] { return g_now; });
  }
  // The starter and the box hook capture this fixture, so they must be gone before it is
  // destroyed.
  void TearDown() override {
    SetReplayStarter(nullptr);
    SetTimedBoxClock(nullptr);
    wt::SetMessageBoxHook(nullptr);
    wt::SetModalHook(nullptr);
  }
  // The settings file is written in the narrow code page, while the path comes as UTF-8; the
  // conversion keeps the two alike when the temporary folder's path is not plain ASCII.
  std::string Narrow(const std::string& name) const { return plat::FromUtf8((folder_.path() / name).string()); }
  void UseSettings(const std::string& bytes) {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", bytes).c_str()));
  }
  // Exchange files carry the workstation's own address after the base name; callers add the
  // direction, so Shared("bbx") + ".req" is the piece request and + ".ans" its answer.
  std::string Shared(const std::string& name) const {
    return (folder_.path() / "shared" / (name + "." + LookOwnAddress())).string();
  }
  qz_ini::IniText LookCopy() const {
    qz_ini::IniText ini;
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After a
    // failed load the callers' own value checks run as well.
    EXPECT_TRUE(ini.Load(folder_.path() / "ambrin_look.ini"));
    return ini;
  }
  // Runs a dialog; `act` sees each modal window as it opens (the wait box
  // too).
  template <class Dialog>
  int Run(std::function<void(wl::TWindow&)> act) {
    // The hook has to be in place before Execute, which returns only when the dialog has closed.
    // It is taken off afterwards because the callbacks refer to local variables of the calling
    // test.
    wt::SetModalHook(act);
    Dialog d(nullptr);
    const int result = d.Execute();
    wt::SetModalHook(nullptr);
    return result;
  }

  // Static, so that the clock's lambda can read it without a capture. SetUp resets it, and a test
  // moves time on by adding seconds.
  static time_t g_now;
  testsupport::TempFolder folder_{"vel-look"};
  std::vector<std::vector<std::string>> started_;
  std::vector<std::string> boxes_;
};
time_t LookViewerTest::g_now = 0;
class LookNetViewer : public LookViewerTest {};
class LookHEMViewer : public LookViewerTest {};
class LookBBXCopy : public LookViewerTest {};

TEST_F(LookNetViewer, ThePieceIsAskedForAndReplayedOnTheLookCopyWithItsOwnFolders) {
  // The range answer lies ready before the dialog opens, so the limits 08:00 to 10:00 are known
  // without a keeper having to reply.
  testsupport::WriteFile(Shared("bounds") + ".ans",
                         "bbx\r\nНачало: 08:00:00 12.05.08\r\nКонец: 10:00:00 12.05.08\r\n");
  // Something of an earlier replay in the redirected protocol folder.
  fs::create_directories(folder_.path() / "proto" / "$");
  testsupport::WriteFile(folder_.path() / "proto" / "$" / "old.pro", "old");
  // Stays 0 until a valid piece is asked for, so that a wait box opened for the range is not
  // mistaken for the one of the piece.
  int stage = 0;
  std::string piece;
  Run<TLookNetBBXDialog>([&](wl::TWindow& w) {
    if (auto* d = dynamic_cast<TLookNetBBXDialog*>(&w)) {
      // A moment after the last stamp is refused and the dialog stays.
      d->From().SetTime(SystemTimeFromTimeT(Local(2008, 5, 12, 8)));
      // One minute past the answer's last stamp of 10:00.
      d->To().SetTime(SystemTimeFromTimeT(Local(2008, 5, 12, 10, 1)));
      wt::Click(w, TLookNetBBXDialog::kOk);
      EXPECT_TRUE(d->IsWindow());
      ASSERT_FALSE(boxes_.empty());
      EXPECT_EQ(plat::FromUtf8(boxes_.back()), "Недопустимые значения времени!");
      d->To().SetTime(SystemTimeFromTimeT(Local(2008, 5, 12, 9)));
      // Set before the click, because the wait box opens while that click is still being handled
      // and the hook is entered again from inside it.
      stage = 1;
      wt::Click(w, TLookNetBBXDialog::kOk);
      return;
    }
    if (stage == 1 && dynamic_cast<TBBXTimeMessageBox*>(&w)) {
      // The archive keeper answers the piece request.
      piece = testsupport::ReadFile(Shared("bbx") + ".req");
      // The request is read before this answer is written: once the answer is taken both files are
      // removed, as the checks at the end show.
      testsupport::WriteFile(Shared("bbx") + ".ans", "the black box");
    }
  });
  EXPECT_EQ(piece, "GET_BBX/P\nBegin = 12.05.08 08:00\nEnd = 12.05.08 09:00\n");
  ASSERT_EQ(started_.size(), 1u);
  const std::string look = (folder_.path() / "ambrin_look.ini").string();
  EXPECT_EQ(started_[0].back(), "/I:" + look);
  const qz_ini::IniText ini = LookCopy();
  EXPECT_EQ(ini.Value("настройка", "ЛК").value_or(""), "повтор");
  EXPECT_EQ(ini.Value("настройка", "Начало").value_or(""), "<StartBbx>");
  EXPECT_EQ(ini.Value("настройка", "Время").value_or(""), "клавиша");
  // Keys that belong to live work must not reach the replay, and neither may the two sections
  // below.
  EXPECT_FALSE(ini.Value("настройка", "ЛК.рассылка").has_value());
  EXPECT_FALSE(ini.HasSection("СвязьГИД"));
  EXPECT_FALSE(ini.HasSection("dbLGK"));
  const std::string proto = Narrow("proto");
  EXPECT_EQ(ini.Value("пути", "Протоколы").value_or(""), proto + "/$");
  EXPECT_EQ(ini.Value("настройка", "каталог_АП70").value_or(""), proto + "/Asoup");
  EXPECT_EQ(ini.Value("пути", "ЧерныйЯщик").value_or(""), Narrow("bbx") + "/$");
  EXPECT_TRUE(fs::is_empty(folder_.path() / "proto" / "$")) << "emptied before the replay";
  EXPECT_TRUE(fs::is_directory(folder_.path() / "proto" / "Asoup"));
  EXPECT_EQ(testsupport::ReadFile(folder_.path() / "bbx" / "$" / "system.bbx"), "the black box");
  EXPECT_FALSE(fs::exists(Shared("bbx") + ".req"));
  EXPECT_FALSE(fs::exists(Shared("bbx") + ".ans"));
  EXPECT_FALSE(fs::exists(Shared("bounds") + ".req"));
}

// No range answer is written, so the wait for it runs out. Moving the test clock 61 seconds on
// from inside the wait box ends it without a real minute passing; one wait in all shows that the
// request is not repeated.
TEST_F(LookNetViewer, NoAnswerWithinTheSixtySecondsClosesTheDialogSayingSo) {
  int waits = 0;
  const int result = Run<TLookNetBBXDialog>([&](wl::TWindow& w) {
    if (dynamic_cast<TBBXTimeMessageBox*>(&w)) {
      ++waits;
      g_now += 61;  // the countdown runs out at its next tick
    }
  });
  EXPECT_EQ(waits, 1);
  EXPECT_NE(result, TLookNetBBXDialog::kOk);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(plat::FromUtf8(boxes_.back()), "В разделяемом каталоге отсутствует файл ответа от сервера!");
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(fs::exists(Shared("bounds") + ".req")) << "the request goes";
}

TEST_F(LookHEMViewer, TheChosenShiftIsFetchedAndShownFromItsEnd) {
  testsupport::WriteFile(Shared("bounds") + ".ans", "08051208.hem\r\n08051220.hem\r\nworksave.hem\r\n");
  std::vector<std::string> labels;
  std::string request;
  Run<TLookHEMDialog>([&](wl::TWindow& w) {
    if (auto* d = dynamic_cast<TLookHEMDialog*>(&w)) {
      // Read before the choice closes the dialog. Three names were answered but two labels are
      // expected, since the working copy is left out.
      for (int i = 0; i < d->List().GetCount(); ++i) labels.push_back(d->List().GetString(i));
      d->List().SetSelIndex(1);
      wt::Click(w, TLookHEMDialog::kOk);
      return;
    }
    // The request file tells the wait for the archive from a wait for the list. The archive itself
    // arrives under its own name, without the address that the other answers carry.
    if (dynamic_cast<TBBXTimeMessageBox*>(&w) && fs::exists(Shared("hem") + ".req")) {
      request = testsupport::ReadFile(Shared("hem") + ".req");
      testsupport::WriteFile(folder_.path() / "shared" / "08051220.hem", "the graph");
    }
  });
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], "дневная (08-20) 12.05.08");
  EXPECT_EQ(labels[1], "ночная (20-08) 12.05.08");
  EXPECT_EQ(request, "GET_HEM/H\nFile=08051220.hem\n");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0][1], "--.mnc");
  const qz_ini::IniText ini = LookCopy();
  EXPECT_EQ(ini.Value("настройка", "Начало").value_or(""), "13.05.08 08:00:00");
  EXPECT_FALSE(ini.Value("настройка", "ЛК").has_value()) << "every key with ЛК goes";
  EXPECT_EQ(testsupport::ReadFile(folder_.path() / "bbx" / "$" / "worksave.hem"), "the graph");
}

// The answer file exists, but its only name is filtered out, so the wait goes on to its end and
// closes with the same message as no file at all.
TEST_F(LookHEMViewer, AListOfTheWorkingCopyAloneIsNoAnswer) {
  testsupport::WriteFile(Shared("bounds") + ".ans", "worksave.hem\r\n");
  int waits = 0;
  Run<TLookHEMDialog>([&](wl::TWindow& w) {
    if (dynamic_cast<TBBXTimeMessageBox*>(&w)) {
      ++waits;
      g_now += 61;
    }
  });
  EXPECT_EQ(waits, 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(plat::FromUtf8(boxes_.back()), "В разделяемом каталоге отсутствует файл ответа от сервера!");
  EXPECT_TRUE(started_.empty());
}

TEST_F(LookBBXCopy, ACopyThatCannotBeWrittenOrAFolderNotFromTheSettingsStartsNothing) {
  // The copy's place is taken by a folder: it cannot be made.
  fs::create_directories(folder_.path() / "ambrin_look.ini" / "x");
  TLookCopy blocked;
  EXPECT_FALSE(blocked.Make());
  // Called even after the failed Make, to show that StartReplay still refuses and the starter is
  // not reached.
  blocked.Prepare();
  EXPECT_FALSE(blocked.StartReplay("x.mnc"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(plat::FromUtf8(boxes_.back()).find("Ошибка при создании (изменении) вспомогательного файла"),
            std::string::npos);
  EXPECT_TRUE(started_.empty());
  // The obstacle has to go, or the second half could not make its copy either.
  fs::remove_all(folder_.path() / "ambrin_look.ini");

  // No protocol folder set: "$" alone is relative and is not emptied.
  UseSettings("[пути]\r\nВремФайлы=" + Narrow("tmp") + "\r\n");
  TLookCopy copy;
  ASSERT_TRUE(copy.Make());
  copy.Prepare();
  EXPECT_FALSE(copy.EmptyFolders());
  EXPECT_NE(folder_.Read("serious.err").find("не из настроек"), std::string::npos);
  // The same three arguments a start gets, with the composition's name second and the /I: option
  // last.
  EXPECT_EQ(copy.ReplayArguments("a.mnc").size(), 3u);
}

TEST_F(LookBBXCopy, TheLocalViewerTakesAMomentAfterTheLastStampButNotBeforeTheFirst) {
  // A record of three blocks a minute apart from 08:01 on.
  const time_t day = Local(2024, 9, 2, 0);
  CreateMainBlackBox(&ParcelLength);
  // The game clock stands at 08:00 before the recording starts, ahead of the first block at 08:01.
  GameClock::Instance().Set(static_cast<int32_t>(day + 8 * 3600), 0);
  BlackBoxStart({});
  ASSERT_TRUE(MainBlackBox()->Recording());
  const uint8_t word[4] = {1, 0, 0x10, 0};
  for (int i = 1; i <= 3; ++i) {
    MainBlackBox()->Append(static_cast<int32_t>(day + 8 * 3600 + 60 * i), 4, word, 4);
    // Flushing after each append closes the block, which gives three blocks at 08:01, 08:02 and
    // 08:03 instead of one.
    MainBlackBox()->Flush();
  }
  int32_t first = 0, last = 0;
  // The limits are taken from the record itself, so the moments tried below are relative to what
  // the dialog sees.
  ASSERT_TRUE(MainBlackBox()->TimeRange(&first, &last));
  std::string begin;
  Run<TLookBBXDialog>([&](wl::TWindow& w) {
    auto* d = dynamic_cast<TLookBBXDialog*>(&w);
    if (!d) return;
    if (wl::TWindow* b = wt::FindControl(w, TLookBBXDialog::kBegin)) begin = plat::FromUtf8(wt::TextOf(*b));
    d->Picker().SetTime(SystemTimeFromTimeT(first - 60));
    wt::Click(w, TLookBBXDialog::kOk);
    EXPECT_TRUE(d->IsWindow()) << "a moment before the record stays";
    // An hour past the end is accepted here, whereas the network viewer refuses even a minute; the
    // copy then gets this very moment as its start, not one cut back to the last stamp.
    d->Picker().SetTime(SystemTimeFromTimeT(last + 3600));
    wt::Click(w, TLookBBXDialog::kOk);
  });
  DestroyMainBlackBox();
  EXPECT_EQ(begin, "Начало:       " + LookStampText(first));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(plat::FromUtf8(boxes_.front()), "Недопустимое значение времени!");
  ASSERT_EQ(started_.size(), 1u);
  const qz_ini::IniText ini = LookCopy();
  EXPECT_EQ(ini.Value("настройка", "ЛК").value_or(""), "повтор");
  EXPECT_EQ(ini.Value("настройка", "Начало").value_or(""), LookSecondText(last + 3600));
}

}  // namespace
