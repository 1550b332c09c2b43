// The input dialogs of warnings: the time group, the station object's, the
// span's and the train's dialogs.
#include <cstring>
#include <ctime>
#include <string>

#include "Dspr/WarningApply.h"
#include "vel/CommandIds.h"
#include "warn_fixture.h"
#include "wl/datetimepicker.h"
#include "qzlib/Packed.h"

namespace {

// Opens the station, span and train dialogs as modal windows, works their controls by id, and
// checks what they show, which message boxes they raise and what they write into the record. The
// small functions at the top turn a picker's SYSTEMTIME into seconds and back in UTC, so picker
// values compare directly with kWarnTestTime on a host in any time zone. Each dialog fixture holds
// a record that its Run passes to a new dialog. For the station and the span that record lives on
// from one Run to the next, so a test must reset what an earlier pass stored; the train fixture
// starts a fresh one each time. The tests before the dialogs check the parsing helpers alone.
time_t MomentOf(const SYSTEMTIME& s) {
  struct tm t {};
  t.tm_year = s.wYear - 1900;
  t.tm_mon = s.wMonth - 1;
  t.tm_mday = s.wDay;
  t.tm_hour = s.wHour;
  t.tm_min = s.wMinute;
  t.tm_sec = s.wSecond;
  return timegm(&t);
}
// The inverse of MomentOf, except that seconds are left at 0, so only whole minutes survive the
// round trip. kWarnTestTime, 20 * 86400 + 36000 = 1764000, becomes 21 January 1970, 10:00.
SYSTEMTIME PickerTime(time_t m) {
  struct tm t {};
  gmtime_r(&m, &t);
  SYSTEMTIME s{};
  s.wYear = static_cast<uint16_t>(t.tm_year + 1900);
  s.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
  s.wDay = static_cast<uint16_t>(t.tm_mday);
  s.wHour = static_cast<uint16_t>(t.tm_hour);
  s.wMinute = static_cast<uint16_t>(t.tm_min);
  return s;
}
// The id must name a date picker of this window, since the result of the cast is used unchecked.
wl::TDateTimePicker& Picker(wl::TWindow& w, int id) { return *dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, id)); }
time_t PickerValue(wl::TWindow& w, int id) {
  SYSTEMTIME s{};
  Picker(w, id).GetTime(s);
  return MomentOf(s);
}
// Sets the box and then sends the command a click would send: the id in the low word of WPARAM and
// 0, the clicked code, in the high word. It never clears a box that is already set.
void Tick(wl::TWindow& w, int id) {
  dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, id))->SetCheck(wl::TCheckBox::BF_CHECKED);
  w.SendMessage(wl::WM_COMMAND, static_cast<wl::WPARAM>(id), 0);
}
void SetEdit(wl::TWindow& w, int id, const char* text) { dynamic_cast<wl::TEdit*>(wt::FindControl(w, id))->SetText(text); }

// Text is taken whole or not at all: "12x" reads 0 and not 12, while blanks around a number are
// allowed. A number above the range is held to its top even when it has too many digits for an
// int, and the result never falls below the lower bound, here 0.
TEST(WarnEditNumberTest, EditsThatAreNoNumbersReadZeroAndNumbersAreHeldToTheirRange) {
  const struct {
    const char* text;
    int32_t hi, expected;
  } cases[] = {{"25", 999, 25},   {" 25 ", 999, 25},    {"", 999, 0},      {"abc", 999, 0},       {"12x", 999, 0},
               {"-5", 999, 0},    {"1500", 999, 999},   {"99999999999999999999", 999, 999},     {"7", 9, 7},
               {"12", 9, 9},      {"123456", 99999, 99999}};
  for (const auto& c : cases) EXPECT_EQ(WarnEditNumber(c.text, 0, c.hi), c.expected) << '"' << c.text << '"';
}

// Positions are in metres: 12300 is kilometre 12, picket 3. On 12300 to 15400 kilometre 12
// therefore has pickets 3 to 9, kilometre 15 has 0 to 4, and those between have all ten. The ends
// may come in either order, both may lie in one kilometre (12300 to 12700 gives 3 to 7), and a
// kilometre off the span, such as 40, is not limited.
TEST(WarnPicketRangeTest, TheEndKilometresOfTheSpanLimitTheirPickets) {
  const struct {
    int32_t k, a, b;
    int lo, hi;
  } cases[] = {{12, 12300, 15400, 3, 9}, {15, 12300, 15400, 0, 4}, {13, 12300, 15400, 0, 9},
               {15, 15400, 12300, 0, 4}, {12, 12300, 12700, 3, 7}, {40, 12300, 15400, 0, 9}};
  for (const auto& c : cases) {
    // Starting at -1, which is no picket, shows up an output that was never written.
    int lo = -1, hi = -1;
    WarnPicketRange(c.k, c.a, c.b, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.k << " on " << c.a << ".." << c.b;
    EXPECT_EQ(hi, c.hi) << c.k << " on " << c.a << ".." << c.b;
  }
}

// Parts are cut to 4, 3 and 4 characters, so "123456-7890-1" gives 1234, 789 and 1. An empty index
// yields zeros in every part, but a lone first part leaves the other two empty.
TEST(SplitTrainIndexTest, TheIndexIsSplitAtDashesOrBlanks) {
  const struct {
    const char* index;
    const char* parts[3];
  } cases[] = {{"1234-567-8901", {"1234", "567", "8901"}}, {"1234 567 8901", {"1234", "567", "8901"}},
               {"1234", {"1234", "", ""}},                 {"", {"0000", "000", "0000"}},
               {"123456-7890-1", {"1234", "789", "1"}}};
  for (const auto& c : cases) {
    std::string parts[3];
    SplitTrainIndex(c.index, parts);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[i], c.parts[i]) << '"' << c.index << "\" part " << i;
  }
}

// The time group over the station dialog's template.
class TimeGroupDialog : public TRpcDialog {
 public:
  TimeGroupDialog() : TRpcDialog(nullptr, wl::TResId(kWarnToStationTemplate)) {
    // The ids follow in this order: the frame, the start picker, the end picker, then the "until
    // cancelled" and "until a time" buttons.
    group = new TWarnTimeGroup(this, 206, 207, 205, 204, 203);
  }
  TWarnTimeGroup* group;
};

TEST_F(WarnGameTest, WarnTimeGroupEnablesTheEndPickerOnlyUntilATime) {
  TimeGroupDialog dialog;
  // The controls have windows only while Execute runs, so the checks are made from the hook.
  OnModal([&](wl::TWindow& w) {
    // The group is the template's frame 206 itself, with its caption.
    EXPECT_EQ(wt::FindControl(w, 206), static_cast<wl::TWindow*>(dialog.group));
    EXPECT_FALSE(wt::TextOf(*dialog.group).empty());
    const struct {
      const char* what;
      bool untilCancelled, untilTime, endEnabled;
    } cases[] = {{"neither", false, false, false}, {"until cancelled", true, false, false}, {"until a time", false, true, true}};
    for (const auto& c : cases) {
      dialog.group->UntilCancelled().SetCheck(c.untilCancelled ? 1 : 0);
      dialog.group->UntilTime().SetCheck(c.untilTime ? 1 : 0);
      // Setting the buttons from code sends the dialog no command, so the group is told to look at
      // them again.
      dialog.group->Refresh();
      EXPECT_EQ(Enabled(w, 205), c.endEnabled) << c.what;
    }
  });
  dialog.Execute();
}

// A warning at Березино's track IП.
class WarnToStationTest : public WarnGameTest {
 protected:
  // The object is looked up after the base SetUp, which loads the model, and its address goes into
  // DistanceFrom as for any warning on a station object.
  void SetUp() override {
    WarnGameTest::SetUp();
    object_ = Object("IП");
    ASSERT_NE(object_, 0u);
    record_ = FreshWarningRecord();
    record_.Type = 1;
    record_.EsrOne = 12340;
    record_.DistanceFrom = static_cast<int32_t>(object_);
  }
  // Returns the id the dialog ended with. If act leaves the dialog open, the fixture ends it with
  // IDCANCEL, so a test that expects kWarnAccept must click it itself.
  int Run(std::function<void(wl::TWindow&)> act) {
    OnModal(std::move(act));
    CWarnToStation_Dlg dialog(nullptr, record_, o_base(object_).StationNumber(), object_);
    return dialog.Execute();
  }
  uint32_t object_ = 0;
  WarningRecord record_{};
};

TEST_F(WarnToStationTest, WarnToStationOpensWithTheDefaultSpeedAndThePeriodOfTheRecord) {
  // A start and end of 0 mean that no period was set: the pickers then propose the present time
  // and one hour later, 1764000 and 1767600. A shownEnd of 0 means the end picker is not compared.
  const struct {
    const char* what;
    bool outsideSystem;
    int32_t start, end;
    const char* speed;
    bool untilCancelled;
    time_t shownStart, shownEnd;
  } cases[] = {
      {"a new record", false, 0, 0, "60", true, kWarnTestTime, kWarnTestTime + 3600},
      {"from the outside system", true, 0, 0, "", true, kWarnTestTime, kWarnTestTime + 3600},
      {"until cancelled", false, kWarnTestTime - 600, kWarningUntilCancelled, "60", true, kWarnTestTime - 600, 0},
      {"until a time", false, kWarnTestTime - 600, kWarnTestTime + 7200, "60", false, kWarnTestTime - 600,
       kWarnTestTime + 7200},
  };
  for (const auto& c : cases) {
    // The profile key is global to the process, so it is set or deleted for every case; left over,
    // it would make the next dialog open with empty speeds.
    if (c.outsideSystem) ASSERT_TRUE(ProfileWriteString("пути", "ПередачаГИД_ЕЦДУ", "1"));
    else ProfileDeleteKey("пути", "ПередачаГИД_ЕЦДУ");
    record_.TimeStart = c.start;
    record_.TimeEnd = c.end;
    Run([&](wl::TWindow& w) {
      for (int id : {130, 202, 114}) EXPECT_EQ(Text(w, id), c.speed) << c.what << " " << id;
      EXPECT_EQ(Checked(w, 204), c.untilCancelled) << c.what;
      EXPECT_EQ(Checked(w, 203), !c.untilCancelled) << c.what;
      EXPECT_EQ(Enabled(w, 205), !c.untilCancelled) << c.what;
      EXPECT_EQ(PickerValue(w, 207), c.shownStart) << c.what;
      if (c.shownEnd != 0) {
        EXPECT_EQ(PickerValue(w, 205), c.shownEnd) << c.what;
      }
      EXPECT_FALSE(Checked(w, 208)) << c.what << ": restriction mode";
      EXPECT_FALSE(Enabled(w, 211)) << c.what;
      EXPECT_EQ(Text(w, 209), Utf8(kTextWarnRestrictionMode)) << c.what;
    });
  }
  ProfileDeleteKey("пути", "ПередачаГИД_ЕЦДУ");
}

TEST_F(WarnToStationTest, WarnToStationTickingTheWindowMakesAWindowUntilATime) {
  record_.TimeStart = kWarnTestTime;
  // Zero speeds in the record do not by themselves open the dialog as a window; it proposes 60
  // until the box is ticked.
  record_.TimeEnd = kWarnTestTime + 3600;  // a window's record, all speeds 0
  std::string caption;
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              for (int id : {130, 202, 114}) EXPECT_EQ(Text(w, id), "60") << "opens as a restriction";
              // One tick has to change the whole form: the speeds become 0 and are locked, and the
              // period is forced to an end time, since the "until cancelled" button is disabled
              // for a window.
              Tick(w, 208);
              for (int id : {130, 202, 114}) EXPECT_EQ(Text(w, id), "0") << id;
              for (int id : {130, 202, 114, 119, 118}) EXPECT_FALSE(Enabled(w, id)) << id;
              // Copied out here because the dialog is closed when the check is made. The caption
              // is compared in the narrow encoding, unlike the control texts, which are read as
              // UTF-8.
              caption = w.GetCaption();
              EXPECT_EQ(dynamic_cast<CWarnBase_Dlg&>(w).CaptionColor(), kWarnRed);
              EXPECT_TRUE(Checked(w, 203));
              EXPECT_FALSE(Enabled(w, 204));
              EXPECT_TRUE(Enabled(w, 205));
              EXPECT_TRUE(Enabled(w, 211));
              EXPECT_EQ(Text(w, 209), Utf8(kTextWarnWindowMode));
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
            }),
            kWarnAccept);
  EXPECT_EQ(caption, ResourceText(kTextWarnWindowCaption).narrow);
  EXPECT_TRUE(IsTrackWorkWindow(record_));
  EXPECT_EQ(qz::Value(record_.TimeEnd), kWarnTestTime + 3600);
  EXPECT_NE(qz::Value(record_.Org), 0) << "the service of the window";
  EXPECT_EQ(std::string(record_.ObjName, strnlen(record_.ObjName, 13)), std::string(o_base(object_).OBJNAME, strnlen(o_base(object_).OBJNAME, 13)));
}

TEST_F(WarnToStationTest, WarnToStationOneSpeedForAllAndAStartPastTheEnd) {
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              // With one speed for all, only edit 119 takes input, and its value is copied into
              // the three locked speeds as soon as it changes.
              Tick(w, 118);
              EXPECT_TRUE(Enabled(w, 119));
              EXPECT_FALSE(Enabled(w, 130));
              SetEdit(w, 119, "25");
              for (int id : {130, 202, 114}) EXPECT_EQ(Text(w, id), "25") << id;
              // The start moved past the end takes the end along.
              dynamic_cast<wl::TRadioButton*>(wt::FindControl(w, 203))->SetCheck(1);
              // Setting one radio button from code does not clear the other, so both are set
              // before the command is sent.
              dynamic_cast<wl::TRadioButton*>(wt::FindControl(w, 204))->SetCheck(0);
              w.SendMessage(wl::WM_COMMAND, 203, 0);
              ASSERT_TRUE(Picker(w, 207).SetTime(PickerTime(kWarnTestTime + 7200)));
              // The change notice is built and sent by hand after SetTime. The end stood at +3600
              // by default; with the start now at +7200 it has to follow to +7200, and a period
              // whose start equals its end is still accepted.
              wl::NMDATETIMECHANGE note;
              note.hdr.hwndFrom = Picker(w, 207).GetHandle();
              note.hdr.idFrom = 207;
              note.hdr.code = wl::DTN_DATETIMECHANGE;
              w.SendMessage(wl::WM_NOTIFY, 207, reinterpret_cast<wl::LPARAM>(&note));
              EXPECT_EQ(PickerValue(w, 205), kWarnTestTime + 7200);
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
            }),
            kWarnAccept);
  EXPECT_EQ(qz::Value(record_.Vpas), 25);
  EXPECT_EQ(qz::Value(record_.Vgr), 25);
  EXPECT_EQ(qz::Value(record_.Vels), 25);
  EXPECT_EQ(qz::Value(record_.TimeStart), kWarnTestTime + 7200);
  EXPECT_EQ(qz::Value(record_.TimeEnd), kWarnTestTime + 7200);
}

TEST_F(WarnToStationTest, WarnToStationAllSpeedsZeroWithoutTheWindowBoxIsRefused) {
  bool stayed = false;
  // The refusal leaves the dialog open, so the result comes from the fixture's IDCANCEL and only
  // has to differ from kWarnAccept.
  EXPECT_NE(Run([&](wl::TWindow& w) {
              for (int id : {130, 202, 114}) SetEdit(w, id, "0");
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
              stayed = w.IsWindow();
            }),
            kWarnAccept);
  EXPECT_TRUE(stayed);
  // ASSERT, because back() on an empty log would be undefined.
  ASSERT_FALSE(wt::BoxLog().empty());
  EXPECT_EQ(qz::Value(wt::BoxLog().back().text), Utf8(kTextWarnAllSpeedsZero));
}

TEST_F(WarnToStationTest, WarnToStationClosesItselfAfterItsTimeAsCancelled) {
  // The speed typed before the timer fires must not reach the record: closing by time counts as
  // cancelling, and the fields are not read.
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              SetEdit(w, 130, "15");
              w.SendMessage(wl::WM_TIMER, dynamic_cast<CWarnBase_Dlg&>(w).HideTimerId(), 0);
            }),
            kWarnCancelDialog);
  EXPECT_EQ(qz::Value(record_.Vpas), 0) << "nothing read";
}

TEST_F(WarnToStationTest, WarnToStationShowsTheObjectItsKindAndItsYard) {
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {{"1", "Стрелка"}, {"Ч", "Светофор"}};
  for (const auto& c : cases) {
    object_ = Object(c.name);
    ASSERT_NE(object_, 0u) << c.name;
    Run([&](wl::TWindow& w) {
      // Expected texts go through ToUtf8, because the control texts are read as UTF-8 while the
      // names are in the narrow encoding.
      EXPECT_EQ(Text(w, 103), plat::ToUtf8(c.kind)) << c.name;
      EXPECT_EQ(Text(w, 102), plat::ToUtf8(c.name));
      EXPECT_FALSE(Enabled(w, 108)) << c.name;
      EXPECT_FALSE(Enabled(w, 107)) << c.name;
    });
  }
}

// The sample's haul Березино – Озёрная: two ways, 104000 to 108500.
class WarnToSpanTest : public WarnGameTest {
 protected:
  void SetUp() override {
    WarnGameTest::SetUp();
    // Has to follow the base SetUp, which loads the model the table is built from, and to come
    // before Run, whose dialog takes the tracks and limits of the span from it.
    BuildSpanTable();
    record_ = FreshWarningRecord();
    record_.Type = 1;
    record_.EsrOne = 12340;
    record_.EsrTwo = 12350;
    record_.Way = 1;
    // Equal ends mean a single place, as when the warning is entered from one section.
    record_.DistanceFrom = record_.DistanceTo = 104000;
  }
  int Run(std::function<void(wl::TWindow&)> act) {
    OnModal(std::move(act));
    // The station indices are looked up anew on each Run, so a test can move the dialog to another
    // pair by changing the codes in record_.
    CWarnToSpan_Dlg dialog(nullptr, record_, StationIndexByCode(record_.EsrOne), StationIndexByCode(record_.EsrTwo));
    return dialog.Execute();
  }
  WarningRecord record_{};
};

TEST_F(WarnToSpanTest, WarnToSpanTrackAndAutomaticBlockFollowTheSpansTracks) {
  // Two tracks: the window on track 1 asks of the other track's block.
  std::string group;
  Run([&](wl::TWindow& w) {
    EXPECT_TRUE(Enabled(w, 110));
    EXPECT_EQ(Text(w, 110), "1");
    EXPECT_FALSE(Enabled(w, 109)) << "no window yet";
    Tick(w, 208);
    // The field already shows 1. It is cleared and typed again so that the dialog gets a change of
    // the track number while the window box is ticked.
    SetEdit(w, 110, "");
    EXPECT_TRUE(wt::TypeText(w, 110, "1"));
    EXPECT_TRUE(Enabled(w, 109));
    EXPECT_TRUE(Checked(w, 121));
    EXPECT_FALSE(Checked(w, 122));
    group = Text(w, 109);
    SetEdit(w, 110, "");
    // The span has two tracks, so track 3 has no other track to ask about and the group is
    // disabled.
    EXPECT_TRUE(wt::TypeText(w, 110, "3"));
    EXPECT_FALSE(Enabled(w, 109));
  });
  char expected[64];
  // The question on track 1 must name the opposite track, hence the 2.
  std::snprintf(expected, sizeof expected, ResourceText(kTextHemAutoBlockOtherTrack).narrow, 2);
  EXPECT_EQ(group, plat::ToUtf8(expected));
  // Stations with no span between them: one track, 0, and no block group.
  record_.EsrTwo = 12360;
  // The dialog still opens for such a pair, but the track number is fixed at 0 and ticking the
  // window does not enable the block group.
  Run([&](wl::TWindow& w) {
    EXPECT_EQ(Text(w, 110), "0");
    EXPECT_FALSE(Enabled(w, 110));
    Tick(w, 208);
    EXPECT_FALSE(Enabled(w, 109));
  });
}

TEST_F(WarnToSpanTest, WarnToSpanStoresItsZoneAndRefusesOneOutsideTheSpan) {
  // A single picket is stored with its full length: kilometre 104, picket 3 gives 104300 to
  // 104399. A zone ends at the start of its last picket, so 106 and 5 give 106500. The whole span
  // is stored as 0 to 0. Kilometre 103 lies before the haul's beginning at 104000 and is refused.
  const struct {
    const char* what;
    const char* zone[4];
    bool whole;
    int result;
    int32_t from, to;
  } cases[] = {
      {"one picket", {"104", "3", "104", "3"}, false, kWarnAccept, 104300, 104399},
      {"a zone", {"105", "0", "106", "5"}, false, kWarnAccept, 105000, 106500},
      {"the whole span", {"0", "0", "0", "0"}, true, kWarnAccept, 0, 0},
      {"outside", {"103", "0", "104", "5"}, false, kWarnCancelDialog, 0, 0},
  };
  for (const auto& c : cases) {
    wt::BoxLog().clear();
    // An accepted pass overwrites the zone. Without this reset the 0 to 0 of the whole span would
    // carry over into the next dialog, which is expected to open with box 112 clear.
    record_.DistanceFrom = record_.DistanceTo = 104000;
    bool stayed = false;
    const int result = Run([&](wl::TWindow& w) {
      EXPECT_FALSE(Checked(w, 112)) << c.what << ": a section's place is no whole span";
      if (c.whole) {
        Tick(w, 112);
        for (int id : {102, 108, 104, 106}) EXPECT_FALSE(Enabled(w, id)) << c.what;
      } else {
        // The order matches the zone's four values: the first kilometre and its picket, then the
        // last kilometre and its picket.
        const int ids[4] = {102, 108, 104, 106};
        for (int i = 0; i < 4; ++i) SetEdit(w, ids[i], c.zone[i]);
      }
      EXPECT_TRUE(wt::Click(w, kWarnAccept));
      // A refused zone keeps the dialog open for correction; it is then cancelled by its own
      // button, so the result is kWarnCancelDialog and not the fixture's IDCANCEL.
      stayed = w.IsWindow();
      if (stayed) {
        EXPECT_TRUE(wt::Click(w, kWarnCancelDialog));
      }
    });
    EXPECT_EQ(result, c.result) << c.what;
    if (c.result == kWarnAccept) {
      EXPECT_EQ(qz::Value(record_.DistanceFrom), c.from) << c.what;
      EXPECT_EQ(qz::Value(record_.DistanceTo), c.to) << c.what;
      EXPECT_EQ(qz::Value(record_.Way), 1) << c.what;
      continue;
    }
    EXPECT_TRUE(stayed) << c.what;
    ASSERT_EQ(wt::BoxLog().size(), 1u) << c.what;
    char expected[256];
    // The message gives the limits of the haul: 104000 is kilometre 104, picket 0, and 108500 is
    // kilometre 108, picket 5.
    std::snprintf(expected, sizeof expected, ResourceText(kTextWarnZoneOutsideSpan).narrow, 104, 0, 108, 5);
    EXPECT_EQ(qz::Value(wt::BoxLog()[0].text), plat::ToUtf8(expected)) << c.what;
  }
}

TEST_F(WarnToSpanTest, WarnToSpanAStartOfNoTimeIsRefusedWithItsMessage) {
  wt::BoxLog().clear();
  Run([&](wl::TWindow& w) {
    // The zone is made a valid one, so that only the time can be refused.
    SetEdit(w, 102, "104");
    SetEdit(w, 104, "105");
    // Midnight of 1 January 1970 is 0 seconds, the value that stands for no time in a record.
    ASSERT_TRUE(Picker(w, 207).SetTime(PickerTime(0)));
    EXPECT_TRUE(wt::Click(w, kWarnAccept));
    EXPECT_TRUE(w.IsWindow());
  });
  ASSERT_FALSE(wt::BoxLog().empty());
  EXPECT_EQ(qz::Value(wt::BoxLog().back().text), plat::ToUtf8("Недопустимое знаяение времени"));
}

class WarnToTrainTest : public WarnGameTest {
 protected:
  int Run(const std::string& index, std::function<void(wl::TWindow&)> act) {
    OnModal(std::move(act));
    // A fresh record for each Run: speeds and times from an earlier dialog do not carry over.
    record_ = FreshWarningRecord();
    record_.Type = 1;
    CWarnToTrain_Dlg dialog(nullptr, record_, 2001, index);
    return dialog.Execute();
  }
  WarningRecord record_{};
};

TEST_F(WarnToTrainTest, WarnToTrainShowsTheIndexInThreeParts) {
  const struct {
    const char* index;
    const char* parts[3];
  } cases[] = {{"1234-567-8901", {"1234", "567", "8901"}}, {"1234", {"1234", "", ""}}, {"", {"0000", "000", "0000"}}};
  for (const auto& c : cases)
    Run(c.index, [&](wl::TWindow& w) {
      EXPECT_EQ(Text(w, 775), "2001");
      EXPECT_EQ(Text(w, 130), "60");
      // The three edits of the index in reading order; their ids do not ascend.
      const int ids[3] = {777, 101, 102};
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(w, ids[i]), c.parts[i]) << c.index << " " << ids[i];
    });
}

TEST_F(WarnToTrainTest, WarnToTrainSpeedZeroAsksAgainAndCancelEndsWithNothing) {
  const struct {
    // On IDRETRY the dialog stays open and is closed later by the fixture, so its result is
    // checked only for IDCANCEL, where the dialog ends itself.
    int answer;
    bool stays;
  } cases[] = {{wl::IDRETRY, true}, {wl::IDCANCEL, false}};
  for (const auto& c : cases) {
    boxAnswer_ = [&](const wt::BoxRecord&) { return c.answer; };
    wt::BoxLog().clear();
    bool stayed = false;
    const int result = Run("1234-567-8901", [&](wl::TWindow& w) {
      SetEdit(w, 130, "0");
      EXPECT_TRUE(wt::Click(w, kWarnAccept));
      stayed = w.IsWindow();
    });
    EXPECT_EQ(stayed, c.stays);
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    EXPECT_EQ(qz::Value(wt::BoxLog()[0].text), Utf8(kTextWarnTrainNoSpeed));
    if (!c.stays) {
      EXPECT_EQ(result, kWarnCancelDialog);
    }
  }
  // The answer held a reference to the loop's case, which no longer exists; without it the fixture
  // answers IDOK again.
  boxAnswer_ = nullptr;
  EXPECT_EQ(Run("1234", [&](wl::TWindow& w) {
              // A train has one speed field here, and its value is written to both Vpas and Vels.
              SetEdit(w, 130, "25");
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
            }),
            kWarnAccept);
  EXPECT_EQ(qz::Value(record_.Vpas), 25);
  EXPECT_EQ(qz::Value(record_.Vels), 25);
}

}  // namespace
