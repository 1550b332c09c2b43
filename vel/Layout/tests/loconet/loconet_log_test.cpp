// What the LocoNet diagnostic log shows: the column texts of an entry, the
// filter over the entries' lines (text or expression), and the window
// DiagnWnd with its list, its filter and the remembered filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Layout/LocoNetDiagnostics.h"
#include "Uart/LocoNetLog.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "testsupport/support.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/regpos.h"
#include "wl/testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The last byte of each message is its checksum: it makes the XOR of all bytes 0xFF, here B2^05^71
// = C6 and C6^39 = FF. A new sample must keep this, or the log describes it as a checksum error
// instead of by its opcode.
const Bytes kSensor = {0xB2, 0x05, 0x71, 0x39};  // sensor 0x100B on
const Bytes kPowerOn = {0x83, 0x7C};
const Bytes kSlotRequest = {0xBB, 0x7B, 0x00, 0x3F};

// The date is fixed and never appears in the expected texts, since column 0 holds only the time of
// day. Milliseconds left at 0 show as "  0", because the column pads them with spaces to three
// places.
SYSTEMTIME At(int hour, int minute = 0, int second = 0, int ms = 0) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 9;
  t.wDay = 2;
  t.wHour = static_cast<uint16_t>(hour);
  t.wMinute = static_cast<uint16_t>(minute);
  t.wSecond = static_cast<uint16_t>(second);
  t.wMilliseconds = static_cast<uint16_t>(ms);
  return t;
}

// The bytes go in as given, checksum included, so a test can also log a damaged message.
void Add(const Bytes& b, uint8_t direction, const SYSTEMTIME& t) {
  LocoNetLogAddAt(b.data(), static_cast<int>(b.size()), direction, t);
}

// The column-0 texts of the filtered entries.
std::vector<std::string> Times() {
  std::vector<std::string> out;
  // The refresh returns the number of entries that pass the filter, and the row index of
  // LocoNetLogText counts those entries, not all that were logged.
  for (int i = 0; i < LocoNetLogRefresh(); ++i) out.push_back(LocoNetLogText(i, 0));
  return out;
}

// The log is one global object that the free functions share, so each test makes its own and ends
// it. A log left behind would break the test at the end that expects none.
class LocoNetLogTexts : public ::testing::Test {
 protected:
  void SetUp() override { LocoNetLogCreate(); }
  void TearDown() override { LocoNetLogDestroy(); }
};

TEST_F(LocoNetLogTexts, AnEntryShowsItsTimeDirectionBytesAndWhatTheMessageIs) {
  Add(kSensor, kLocoNetLogReceived, At(10, 5, 7, 42));
  Add(kPowerOn, kLocoNetLogSent, At(8, 0, 1, 123));
  // The sensor report with its checksum replaced by 00: the XOR gives C6 instead of FF. The entry
  // is still kept with its raw bytes, and only the description column turns into the error text.
  Add({0xB2, 0x05, 0x71, 0x00}, kLocoNetLogReceived, At(23, 59, 59, 999));
  ASSERT_EQ(LocoNetLogRefresh(), 3);
  const struct {
    int row;
    std::vector<std::string> columns;
  } cases[] = {
      {0, {"10:05:07. 42", "In-> ", " B2 05 71 39", "Сенсор 4107=ON"}},
      {1, {"08:00:01.123", "Out<-", " 83 7C", "Питание включено"}},
      {2, {"23:59:59.999", "In-> ", " B2 05 71 00", "Ошибка КС"}},
  };
  for (const auto& c : cases)
    for (int column = 0; column < kLocoNetLogColumns; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << column);
      EXPECT_EQ(LocoNetLogText(c.row, column), c.columns[static_cast<size_t>(column)]);
    }
  EXPECT_EQ(LocoNetLogText(3, 0), "") << "a row past the filtered entries";
  EXPECT_EQ(LocoNetLogText(0, 4), "");
  LocoNetLogEntry e;
  ASSERT_TRUE(LocoNetLogEntryAt(1, e));
  // The filter works on this line: the four columns joined in order with nothing between them.
  // That is why a filter such as "out<- 83" can span the direction and the bytes.
  EXPECT_EQ(LocoNetLogLineOf(e), "08:00:01.123Out<- 83 7CПитание включено");
}

// The line is lowered (Latin letters) and the filter is not: "b2" passes
// the sensor report, "B2" nothing; an expression anchored at the line's
// start picks hours; an empty filter lists all.
TEST_F(LocoNetLogTexts, TheFilterTestsTheLoweredLineOrAnExpression) {
  Add(kSensor, kLocoNetLogReceived, At(9, 59));
  Add(kPowerOn, kLocoNetLogSent, At(10));
  Add(kSlotRequest, kLocoNetLogSent, At(15, 30));
  Add(kSensor, kLocoNetLogReceived, At(19, 59, 59));
  Add(kPowerOn, kLocoNetLogSent, At(20));
  // Logged last but with the earliest time. The expected lists keep it at the end, so entries stay
  // in order of arrival and are not sorted by time. Its "10:" is not at the line's start, so the
  // anchored expression must pass it over.
  Add(kPowerOn, kLocoNetLogSent, At(1, 10));
  const struct {
    const char* filter;
    bool expression;
    std::vector<std::string> times;
  } cases[] = {
      {"b2", false, {"09:59:00.  0", "19:59:59.  0"}},
      {"B2", false, {}},
      {"out<- 83", false, {"10:00:00.  0", "20:00:00.  0", "01:10:00.  0"}},
      {"^1[0-9]:", true, {"10:00:00.  0", "15:30:00.  0", "19:59:59.  0"}},
      {"^1[0-9]:", false, {}},
      {"Запрос слот 123", false, {"15:30:00.  0"}},
      {"", false, {"09:59:00.  0", "10:00:00.  0", "15:30:00.  0", "19:59:59.  0", "20:00:00.  0", "01:10:00.  0"}},
      {"", true, {"09:59:00.  0", "10:00:00.  0", "15:30:00.  0", "19:59:59.  0", "20:00:00.  0", "01:10:00.  0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.filter << "\" expression " << c.expression);
    std::string error;
    // The flag is changed together with an empty text, which is valid in both modes.
    // LocoNetLogSetFilter then changes only the text and keeps the flag, so the previous case's
    // filter is never read under the new mode.
    ASSERT_TRUE(LocoNetLogPutFilter("", c.expression, error)) << error;
    ASSERT_TRUE(LocoNetLogSetFilter(c.filter, &error)) << error;
    EXPECT_EQ(Times(), c.times);
  }
}

class DiagnWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    // The hook answers each message box at once, so a refused filter does not stop the test
    // waiting for a user. The boxes remain readable in BoxLog.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
    LocoNetLogCreate();
    Add(kPowerOn, kLocoNetLogSent, At(8));
    Add(kSensor, kLocoNetLogReceived, At(8, 0, 1));
    Add(kSlotRequest, kLocoNetLogSent, At(8, 0, 2));
  }
  // The window goes before the log it displays, and the hook is removed last so that it still
  // covers whatever the pump runs.
  void TearDown() override {
    if (wl::TWindow* w = Window()) w->Destroy();
    LocoNetLogDestroy();
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
  }
  // Looked up through the handle at each call, so it gives null once the window is closed; a kept
  // pointer would not show that.
  static wl::TWindow* Window() { return wl::GetWindowPtr(LocoNetLogWindow()); }
  static wl::TWindow& Open() {
    ShowDiagnWnd();
    wl::TWindow* w = Window();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  template <typename T>
  static T& Control(wl::TWindow& w, int id) {
    T* c = dynamic_cast<T*>(wl::testing::FindControl(w, id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return *c;
  }
  // Types the filter and presses the apply button.
  static void ApplyFilter(wl::TWindow& w, const char* text) {
    Control<wl::TComboBox>(w, 106).SetText(text);
    ASSERT_TRUE(wl::testing::Click(w, 120));
  }
  static std::vector<std::string> Column(wl::TWindow& w, int column) {
    auto& list = Control<wl::TVirtualListView>(w, 101);
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row) out.push_back(list.GetItemText(row, column));
    return out;
  }
  testsupport::ScopedConfigFolder config_;
};

TEST_F(DiagnWndTest, OpeningTwiceShowsOneWindowThatListsTheLog) {
  wl::TWindow& w = Open();
  ShowDiagnWnd();
  EXPECT_EQ(Window(), &w);
  EXPECT_EQ(wl::testing::TextOf(Control<wl::TEdit>(w, 104)), plat::ToUtf8("<пусто>"));
  EXPECT_EQ(Control<wl::TCheckBox>(w, 105).GetCheck(), wl::TCheckBox::BF_CHECKED) << "refreshed every second";
  auto& list = Control<wl::TVirtualListView>(w, 101);
  ASSERT_EQ(list.GetColumnCount(), 4);
  EXPECT_EQ(Column(w, 1), (std::vector<std::string>{"Out<-", "In-> ", "Out<-"}));
  EXPECT_EQ(list.GetItemText(1, 3), plat::ToUtf8("Сенсор 4107=ON"));

  // New entries appear at the refresh.
  Add(kPowerOn, kLocoNetLogSent, At(8, 0, 3));
  // Sending the timer message by hand runs the refresh at once, without waiting a real second.
  wl::SendMessage(w.GetHandle(), wl::WM_TIMER, 1);
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetItemText(3, 0), "08:00:03.  0");
  ASSERT_TRUE(wl::testing::SaveScreenshot(w, "diagn_wnd.png"));

  // Ending the log closes its window.
  const wl::THandle handle = w.GetHandle();
  LocoNetLogDestroy();
  // This has to come before the pumps, while the list control still exists. The list holds no
  // texts of its own but asks the log for them.
  EXPECT_EQ(list.GetItemText(0, 0), "") << "no log, no texts";
  wl::testing::Pump();
  wl::testing::Pump();
  EXPECT_EQ(wl::GetWindowPtr(handle), nullptr);
}

TEST_F(DiagnWndTest, TheFilterInForceIsShownAndABadExpressionKeepsIt) {
  wl::TWindow& w = Open();
  ApplyFilter(w, "b2");
  EXPECT_EQ(Column(w, 2), (std::vector<std::string>{" B2 05 71 39"}));
  EXPECT_EQ(wl::testing::TextOf(Control<wl::TEdit>(w, 104)), "b2");

  // The expression flag applies the typed text as an expression.
  Control<wl::TComboBox>(w, 106).SetText("^08:00:0[02]");
  // The click on the flag applies the typed text by itself, without button 120. The pattern passes
  // seconds 00 and 02 and leaves out the sensor report at 08:00:01.
  ASSERT_TRUE(wl::testing::Click(w, 110));
  EXPECT_EQ(Column(w, 0), (std::vector<std::string>{"08:00:00.  0", "08:00:02.  0"}));
  EXPECT_TRUE(LocoNetLogFilterIsExpression());

  // A pattern that does not compile is refused with a message; the list
  // and the filter shown stay.
  wl::testing::BoxLog().clear();
  // The unclosed parenthesis makes the pattern invalid while the expression flag is still on.
  ApplyFilter(w, "^08:(");
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_NE(wl::testing::BoxLog()[0].text.find(plat::ToUtf8("Неверное регулярное выражение")), std::string::npos);
  EXPECT_EQ(wl::testing::TextOf(Control<wl::TEdit>(w, 104)), "^08:00:0[02]");
  EXPECT_EQ(Column(w, 0).size(), 2u);
  EXPECT_EQ(LocoNetLogFilterText(), "^08:00:0[02]");

  // Switching the flag off applies the text as plain text again.
  Control<wl::TComboBox>(w, 106).SetText("");
  ASSERT_TRUE(wl::testing::Click(w, 110));
  EXPECT_FALSE(LocoNetLogFilterIsExpression());
  EXPECT_EQ(Column(w, 0).size(), 3u) << "an empty filter lists all";
  EXPECT_EQ(wl::testing::TextOf(Control<wl::TEdit>(w, 104)), plat::ToUtf8("<пусто>"));
}

// Ten filters are remembered; the eleventh drops the first. Closing the
// window writes them to "Filtr0".."Filtr9", and the next window lists them.
TEST_F(DiagnWndTest, TheTenLastFiltersAreRememberedAcrossWindows) {
  wl::TWindow& w = Open();
  for (int i = 1; i <= 11; ++i) ApplyFilter(w, ("f" + std::to_string(i)).c_str());
  // f5 is already remembered, so it is neither added again nor moved; a second copy would have
  // pushed out f2. The empty filter after it is applied but not remembered.
  ApplyFilter(w, "f5");
  ApplyFilter(w, "");
  auto& combo = Control<wl::TComboBox>(w, 106);
  ASSERT_EQ(combo.GetCount(), 10);
  EXPECT_EQ(combo.GetString(0), "f2");
  EXPECT_EQ(combo.GetString(9), "f11");
  w.Destroy();
  wl::testing::Pump();
  ASSERT_EQ(Window(), nullptr);

  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, std::string(kVelRegistryRoot) + "\\Loconet\\DiagnWnd\\Filters", key),
            plat::RegOk);
  for (int i = 0; i < 10; ++i) {
    std::string text;
    ASSERT_EQ(key.GetString("Filtr" + std::to_string(i), text), plat::RegOk);
    // After f1 was dropped, value i holds filter i + 2: "Filtr0" is f2 and "Filtr9" is f11.
    EXPECT_EQ(text, "f" + std::to_string(i + 2));
  }
  // Changed while no window is open: closing one writes the values, and opening one reads them.
  key.SetString("Filtr9", "");

  wl::TWindow& again = Open();
  auto& next = Control<wl::TComboBox>(again, 106);
  ASSERT_EQ(next.GetCount(), 9) << "an empty value is no filter";
  EXPECT_EQ(next.GetString(0), "f2");
}

// Uses no fixture, so no log is created. Each call must then do nothing and return an empty
// result.
TEST(DiagnWnd, WithoutTheDiagnosticsThereIsNoWindow) {
  ASSERT_FALSE(LocoNetLogExists());
  ShowDiagnWnd();
  EXPECT_EQ(LocoNetLogWindow(), wl::kNoHandle);
  EXPECT_EQ(LocoNetLogRefresh(), 0);
  EXPECT_EQ(LocoNetLogText(0, 0), "");
}

}  // namespace
