// Special information on the graph's threads: the stops a report may lie
// in, the store, the file, and the placing, text and list dialogs run
// modally as the graph window's thread menu runs them.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/SpecialInfo.h"
#include "HemWindow/SpecialInfoDialogs.h"
#include "Se/StationNames.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"
#include "wl/treewindow.h"
#include "qzlib/Packed.h"

namespace {

namespace wt = wl::testing;

// Twenty days after 1 January 1970, that is 21.01.1970, the date the list dialog shows further
// down.
constexpr time_t kDay = 20 * 86400;
constexpr time_t kTen = kDay + 10 * 3600;  // 10:00:00
constexpr int32_t kBerezino = 12340;
constexpr int32_t kOzernaya = 12350;
// A code that the names read in SetUp leave out, for the case of a station without a name.
constexpr int32_t kNoName = 12399;

// For ha_MOVE, `park` carries the code of the next station instead of a park. The defaults put the
// other events on park 1, way 1.
HemEvent Ev(uint32_t cat, time_t moment, int32_t esr, int32_t park = 1, int32_t way = 1) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = esr;
  e.Park = park;
  e.Waynum = way;
  return e;
}

// Builds a report through SetSpecialInfoFields, as the tests read it back through
// SpecialInfoFields. The moment is kept in 32 bits. For a delay `b` is its minutes; for a coupling
// `a` and `b` are the two counts.
SpecInfoStored Item(int32_t kind, int32_t station, int32_t park, int32_t way, time_t moment, int32_t a = 0,
                    int32_t b = 0) {
  SpecInfoStored item;
  SpecialInfoItem f{};
  f.kind = kind;
  f.station = station;
  f.park = park;
  f.way = way;
  f.moment = static_cast<int32_t>(moment);
  f.valueA = a;
  f.valueB = b;
  SetSpecialInfoFields(item, f);
  return item;
}

// timegm reads the fields as UTC, so the result does not depend on the time zone of the machine.
// The year counts from 1900 and the month from 0: 21.01.1970 is 70, 0, 21.
time_t PickerMoment(const SYSTEMTIME& s) {
  struct tm t {};
  t.tm_year = s.wYear - 1900;
  t.tm_mon = s.wMonth - 1;
  t.tm_mday = s.wDay;
  t.tm_hour = s.wHour;
  t.tm_min = s.wMinute;
  t.tm_sec = s.wSecond;
  return timegm(&t);
}

struct Picker {
  time_t value = 0, min = 0, max = 0;
};
// Reads the time and the limits of control 207. A limit whose year is 0 is not set and stays 0, as
// do all three values if the picker is missing.
Picker ReadPicker(wl::TWindow& dialog) {
  Picker out;
  auto* p = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(dialog, 207));
  if (!p) return out;
  SYSTEMTIME v{}, lo{}, hi{};
  p->GetTime(v);
  p->GetRange(lo, hi);
  out.value = PickerMoment(v);
  out.min = lo.wYear ? PickerMoment(lo) : 0;
  out.max = hi.wYear ? PickerMoment(hi) : 0;
  return out;
}

// Null if the control is missing or is no combo box.
wl::TComboBox* Combo(wl::TWindow& w, int id) { return dynamic_cast<wl::TComboBox*>(wt::FindControl(w, id)); }
// The operator's choice of an entry in a combo box.
void Choose(wl::TWindow& w, int id, int index) {
  wl::TComboBox* c = Combo(w, id);
  ASSERT_NE(c, nullptr) << id;
  c->SetSelIndex(index);
  // Selecting an entry from code sends no notification, so the message a real choice would cause
  // is sent by hand. Without it the dialog would not learn of the new entry.
  w.SendMessage(wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(id), wl::CBN_SELCHANGE),
                static_cast<wl::LPARAM>(c->GetHandle()));
}

// The operator's new text in an edit: the old one cleared, the new typed.
bool Retype(wl::TWindow& w, int id, const std::string& text) {
  // The text is typed and not set, so the dialog sees it as the operator's input and may correct
  // it on the way. An empty text counts as done once the edit is cleared.
  auto* e = dynamic_cast<wl::TEdit*>(wt::FindControl(w, id));
  if (!e) return false;
  e->SetText("");
  return text.empty() || wt::TypeText(w, id, text);
}
std::string EditText(wl::TWindow& w, int id) {
  auto* e = dynamic_cast<wl::TEdit*>(wt::FindControl(w, id));
  return e ? e->GetText() : std::string("<no edit>");
}

class SpecialInfoTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    // An hour after the first event, so the events built from kTen lie in the past.
    GameClock::Instance().Set(kTen + 3600, 0);
    StationNamesList& names = StationNamesList::Instance();
    names.Clear();
    names.ReadText("12340=Березино,100.0\r\n12350=Озёрная,112.5\r\n", kLanguageRussian);
    // Each row starts with station, park and way: Березино has ways 1 and 2 in park 1 and way 1 in
    // park 2, Озёрная a single way.
    HEM_global().trackRows = {{kBerezino, 1, 1, 0}, {kBerezino, 1, 2, 0}, {kBerezino, 2, 1, 0}, {kOzernaya, 1, 1, 0}};
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    // The game a test may have put in place goes before the base class takes down its own.
    next_.reset();
    StationNamesList::Instance().Clear();
    HemRegistryGameTest::TearDown();
  }
  // A train's thread of vReal over the events (all fact).
  static uint16_t Train(std::vector<HemEvent> events, int32_t number = 2001, int32_t unit = 5) {
    HemThread t = Thread(events.data(), static_cast<int32_t>(events.size()), number);
    // Returns the id the thread was given in vReal; the reports in specInfo are kept under that
    // id.
    t.PeDBA = unit;
    const int32_t i = HEM_global().vReal.Add(t);
    return HEM_global().vReal.At(i)->ThId;
  }
  // 2001 formed at Березино at 10:00:00, standing on park 1 way 1 until
  // 10:05, then at Озёрная for 40 s.
  static std::vector<HemEvent> LongStopAtBerezino() {
    // The stop at Березино lasts 300 s and the one at Озёрная 40 s, so only the first is longer
    // than a minute and can take a report.
    return {Ev(ha_FORMED, kTen, kBerezino), Ev(ha_START, kTen + 300, kBerezino), Ev(ha_MOVE, kTen + 600, kBerezino, kOzernaya),
            Ev(ha_STOP, kTen + 900, kOzernaya), Ev(ha_START, kTen + 940, kOzernaya)};
  }
  // Runs `dialog`; `act` sees it open (once).
  template <class D>
  int Run(D& dialog, std::function<void(wl::TWindow&)> act) {
    // The hook can be called more than once while the dialog is open; `done` lets `act` run a
    // single time, and a window that does not exist yet is passed over.
    bool done = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (done || !w.IsWindow()) return;
      done = true;
      act(w);
    });
    return dialog.Execute();
  }
  SpecInfoGraphView View(uint16_t thId, int32_t cursorEvent = -1) {
    SpecInfoGraphView v;
    v.parent = &parent_;
    v.graph = &HEM_global();
    v.thId = thId;
    v.cursorEvent = cursorEvent;
    return v;
  }
  void NewGame() {
    // The old game goes before the new one is installed; a plain assignment would destroy it after
    // the new one had been built.
    next_.reset();
    next_ = std::make_unique<GameSlots>();
    next_->Install();
  }
  wl::TWindow parent_{nullptr, "graph"};
  std::unique_ptr<GameSlots> next_;
};

TEST_F(SpecialInfoTest, SpecialInfoLongStopsAreRunsFromAFormationOrStopOfMoreThanAMinute) {
  // The limit is strict: 60 s is not enough, 61 s is. A run that begins with a departure does not
  // count however long it is, and a station with two long stops is listed once.
  const struct {
    const char* what;
    std::vector<HemEvent> events;
    std::vector<int32_t> stations;
  } cases[] = {
      {"60 s everywhere", {Ev(ha_STOP, kTen, kBerezino), Ev(ha_START, kTen + 60, kBerezino)}, {}},
      {"61 s", {Ev(ha_STOP, kTen, kBerezino), Ev(ha_START, kTen + 61, kBerezino)}, {kBerezino}},
      {"a run begun by a departure",
       {Ev(ha_START, kTen, kBerezino), Ev(ha_THROUGH, kTen + 200, kBerezino)}, {}},
      {"a formation, then a stop elsewhere",
       {Ev(ha_FORMED, kTen, kOzernaya), Ev(ha_START, kTen + 120, kOzernaya), Ev(ha_MOVE, kTen + 300, kOzernaya, kBerezino),
        Ev(ha_STOP, kTen + 600, kBerezino), Ev(ha_START, kTen + 700, kBerezino)},
       {kOzernaya, kBerezino}},
      {"two long stops at one station",
       {Ev(ha_STOP, kTen, kBerezino), Ev(ha_START, kTen + 100, kBerezino), Ev(ha_MOVE, kTen + 200, kBerezino, kOzernaya),
        Ev(ha_STOP, kTen + 300, kBerezino), Ev(ha_START, kTen + 500, kBerezino)},
       {kBerezino}},
  };
  for (const auto& c : cases) EXPECT_EQ(LongStopStations(c.events), c.stations) << c.what;
}

TEST_F(SpecialInfoTest, SpecialInfoStopSearchExtendsOverTheSameParkAndWay) {
  // Березино: stop on 1/1, a move to 1/2 within the station, departure.
  const std::vector<HemEvent> events = {Ev(ha_STOP, kTen, kBerezino, 1, 1), Ev(ha_STOP, kTen + 100, kBerezino, 1, 1),
                                        Ev(ha_STOP, kTen + 200, kBerezino, 1, 2), Ev(ha_START, kTen + 400, kBerezino, 1, 2),
                                        Ev(ha_MOVE, kTen + 500, kBerezino, kOzernaya)};
  // StopEnd gives the index of the last event on the same way: event 2 is on way 2, so the run
  // from 0 ends at 1.
  EXPECT_EQ(StopEnd(events, 0), 1);
  // From the way's last event the extension ends at itself: passed over.
  EXPECT_EQ(StopEnd(events, 1), -1);
  // The run on way 2 goes from event 2 to the departure at 3; the movement at 4 is not part of it.
  EXPECT_EQ(StopEnd(events, 2), 3);
  EXPECT_EQ(StopEnd(events, 3), -1);
  // A single station event has no run of two.
  const std::vector<HemEvent> single = {Ev(ha_THROUGH, kTen, kBerezino), Ev(ha_MOVE, kTen + 60, kBerezino, kOzernaya)};
  EXPECT_EQ(StopEnd(single, 0), -1);
  // An index past the end is answered with -1 and is not an error.
  EXPECT_EQ(StopEnd(single, 5), -1);
}

TEST_F(SpecialInfoTest, SpecialInfoInStopHoldsAtBothEndsAndOnlyAtItsPlace) {
  // The cases step over both ends: kTen and kTen + 300 still belong to the stop, one second
  // outside does not. After that the way, the park and the station each differ once.
  const HemEvent first = Ev(ha_STOP, kTen, kBerezino, 1, 2), last = Ev(ha_START, kTen + 300, kBerezino, 1, 2);
  const struct {
    SpecInfoStored item;
    bool in;
  } cases[] = {
      {Item(2, kBerezino, 1, 2, kTen), true},
      {Item(2, kBerezino, 1, 2, kTen + 300), true},
      {Item(2, kBerezino, 1, 2, kTen - 1), false},
      {Item(2, kBerezino, 1, 2, kTen + 301), false},
      {Item(2, kBerezino, 1, 1, kTen + 100), false},
      {Item(2, kBerezino, 2, 2, kTen + 100), false},
      {Item(2, kOzernaya, 1, 2, kTen + 100), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpecialInfoInStop(c.item, first, last), c.in) << SpecialInfoFields(c.item).moment - kTen;
  // The place and the moment fit, but a stop cannot begin with a movement.
  EXPECT_FALSE(SpecialInfoInStop(Item(2, kBerezino, 1, 2, kTen), Ev(ha_MOVE, kTen, kBerezino, 1, 2), last));
  // Reports 1 and 2 both lie in the stop. The first one wins, and its kind plays no part.
  const std::vector<SpecInfoStored> items = {Item(2, kOzernaya, 1, 1, kTen), Item(3, kBerezino, 1, 2, kTen + 5),
                                             Item(2, kBerezino, 1, 2, kTen + 6)};
  EXPECT_EQ(FindSpecialInfoForStop(items, first, last), 1);
  EXPECT_EQ(FindSpecialInfoForStop({}, first, last), -1);
}

TEST_F(SpecialInfoTest, SpecialInfoStoreReplacesTheSameReportAndAppendsAnother) {
  std::vector<SpecInfoStored> items = {Item(2, kBerezino, 1, 1, kTen, 3, 5)};
  // Equal in kind, station, park, way and moment: the new values win.
  EXPECT_EQ(StoreSpecialInfo(items, Item(2, kBerezino, 1, 1, kTen, 4, 9), true), 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(qz::Value(SpecialInfoFields(items[0]).valueB), 9);
  // Any of them different: another report.
  for (const SpecInfoStored& other : {Item(3, kBerezino, 1, 1, kTen), Item(2, kOzernaya, 1, 1, kTen),
                                      Item(2, kBerezino, 2, 1, kTen), Item(2, kBerezino, 1, 2, kTen),
                                      Item(2, kBerezino, 1, 1, kTen + 60)}) {
    std::vector<SpecInfoStored> copy = items;
    // With `false` a report that is not there gives -1 and nothing is added. With `true` it is
    // appended, and the result as well as the size is 2.
    EXPECT_EQ(StoreSpecialInfo(copy, other, false), -1);
    EXPECT_EQ(StoreSpecialInfo(copy, other, true), 2);
    EXPECT_EQ(copy.size(), 2u);
  }
  // With `false` an equal report is found but not overwritten: valueB stays 9 although 1 was
  // passed.
  EXPECT_EQ(StoreSpecialInfo(items, Item(2, kBerezino, 1, 1, kTen, 1, 1), false), 0);
  EXPECT_EQ(qz::Value(SpecialInfoFields(items[0]).valueB), 9);
}

TEST_F(SpecialInfoTest, SpecialInfoStationsAreDistinctInOrderOfFirstAppearance) {
  const uint16_t id = Train(LongStopAtBerezino());
  EXPECT_FALSE(SpecialInfoStations(HEM_global(), id));
  // The report of kind 4 comes first but its station 12360 is left out; the other two kinds count.
  // Озёрная appears twice and is listed once, ahead of Березино.
  HEM_global().specInfo[id] = {Item(4, 12360, 1, 1, kTen), Item(3, kOzernaya, 1, 1, kTen), Item(2, kBerezino, 1, 1, kTen),
                               Item(2, kOzernaya, 1, 1, kTen + 60)};
  std::vector<int32_t> stations;
  EXPECT_TRUE(SpecialInfoStations(HEM_global(), id, &stations));
  EXPECT_EQ(stations, (std::vector<int32_t>{kOzernaya, kBerezino}));
  HEM_global().specInfo[id] = {Item(4, 12360, 1, 1, kTen)};
  EXPECT_FALSE(SpecialInfoStations(HEM_global(), id, &stations));
  // The list still held two stations from the call before, so the function clears it even when it
  // answers false.
  EXPECT_TRUE(stations.empty());
}

TEST_F(SpecialInfoTest, SpecialInfoOfASavedThreadReadsBackEqual) {
  const uint16_t id = Train(LongStopAtBerezino());
  SpecInfoStored withText = Item(2, kBerezino, 1, 1, kTen + 60, 1547, 5);
  // More than 3000 characters, with a different ending, so a text that is cut on saving or loading
  // cannot pass as equal.
  SetSpecialInfoText(withText, std::string(3000, 'x') + "конец");
  const SpecInfoStored plain = Item(3, kOzernaya, 1, 1, kTen + 900, 12, 34);
  HEM_global().specInfo[id] = {withText, plain};
  const std::string bytes = HEM_global().SaveGraph();
  // A fresh game stands between saving and loading, so what is read back can come from the bytes
  // alone.
  NewGame();
  HemRestoreOptions options;
  options.now = kTen + 3600;
  options.savedGame = true;
  ASSERT_EQ(HemRestoreFromBytes(HEM_global(), bytes, options).status, HemRestoreStatus::Restored);
  const std::vector<SpecInfoStored>& back = HEM_global().specInfo[id];
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const SpecInfoStored& want = i == 0 ? withText : plain;
    // The raw bytes are compared with an explicit length, so zero bytes inside them do not end the
    // comparison. The long text lies outside them and is checked by itself.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back[i].bytes), 37),
              std::string(reinterpret_cast<const char*>(want.bytes), 37)) << i;
    EXPECT_EQ(back[i].hasText, want.hasText) << i;
    EXPECT_EQ(qz::Value(back[i].text), qz::Value(want.text)) << i;
  }
}

TEST_F(SpecialInfoTest, SpecialInfoCommandsStorePutAndRemoveOnlyOnAThreadThatIsThere) {
  const uint16_t id = Train(LongStopAtBerezino());
  THemGlobal& g = HEM_global();
  // A command that has no kind set stores its report.
  SpecialInfoCommand c;
  c.thId = id;
  c.item = Item(2, kBerezino, 1, 1, kTen + 60, 0, 5);
  // The last argument asks for a dry run: it answers what the command would do and must not even
  // create the thread's entry in specInfo.
  EXPECT_EQ(RunSpecialInfoCommand(g, c, true), 1);
  EXPECT_TRUE(g.specInfo.empty()) << "the dry run changed the graph";
  EXPECT_EQ(RunSpecialInfoCommand(g, c), 1);
  // The same report again changes nothing, which gives 0. 1 stands for a change and -1 for a
  // command that cannot be carried out.
  EXPECT_EQ(RunSpecialInfoCommand(g, c), 0);
  ASSERT_EQ(g.specInfo[id].size(), 1u);
  c.kind = SpecialInfoCommand::Kind::Put;
  c.index = 0;
  c.item = Item(2, kBerezino, 1, 1, kTen + 60, 0, 7);
  EXPECT_EQ(RunSpecialInfoCommand(g, c), 1);
  EXPECT_EQ(qz::Value(SpecialInfoFields(g.specInfo[id][0]).valueB), 7);
  c.index = 1;
  // One report means index 0 only. Index 1 is refused for replacing as well as for removing.
  EXPECT_EQ(RunSpecialInfoCommand(g, c), -1);
  c.kind = SpecialInfoCommand::Kind::Remove;
  EXPECT_EQ(RunSpecialInfoCommand(g, c), -1);
  c.index = 0;
  EXPECT_EQ(RunSpecialInfoCommand(g, c, true), 1);
  EXPECT_EQ(g.specInfo.count(id), 1u);
  EXPECT_EQ(RunSpecialInfoCommand(g, c), 1);
  // Removing the last report removes the thread's entry too, so no empty list stays behind under
  // its id.
  EXPECT_EQ(g.specInfo.count(id), 0u);
  c.kind = SpecialInfoCommand::Kind::Store;
  // No thread has this id. The command is refused, and the map must not gain an entry for it.
  c.thId = static_cast<uint16_t>(id + 100);
  EXPECT_EQ(RunSpecialInfoCommand(g, c), -1);
  EXPECT_TRUE(g.specInfo.empty());
}

// ---- The placing dialog ----

TEST_F(SpecialInfoTest, SpecialInfoDelayPlacedOnTheClickedStopTakesItsMomentAndWindow) {
  const uint16_t id = Train(LongStopAtBerezino());
  SpecInfoStored item;
  // The view's cursor event is 1, the departure that ends the stop; the dialog still takes the
  // whole stop it belongs to.
  TDelayTrainDlg dialog(&parent_, id, item, View(id, 1));
  Picker picker;
  int stations = 0;
  bool stationEnabled = true;
  uint32_t flagsOpen = 0;
  const int result = Run(dialog, [&](wl::TWindow& w) {
    // Controls exist only while the dialog runs, so their state is copied here and checked after
    // Execute has returned.
    picker = ReadPicker(w);
    stations = Combo(w, 101)->GetCount();
    stationEnabled = Combo(w, 101)->IsWindowEnabled();
    flagsOpen = HEM_global().vReal.FindById(id)->flags_data;
    EXPECT_TRUE(Retype(w, 106, "3"));
    EXPECT_TRUE(wt::Click(w, kSpecInfoOk));
  });
  EXPECT_EQ(result, kSpecInfoOk);
  // The picker opens 59 s after the start of the stop, which is also its lower limit; the upper
  // one is the departure at 10:05.
  EXPECT_EQ(picker.value, kTen + 59);
  EXPECT_EQ(picker.min, kTen + 59);
  EXPECT_EQ(picker.max, kTen + 300);
  EXPECT_EQ(stations, 1);
  // With one station to offer there is nothing to choose, so the box is shown disabled.
  EXPECT_FALSE(stationEnabled);
  EXPECT_TRUE(flagsOpen & kThreadSpecInfoOpen);
  // The thread carries the flag while the dialog is open and loses it when the dialog closes.
  EXPECT_FALSE(HEM_global().vReal.FindById(id)->flags_data & kThreadSpecInfoOpen);
  const SpecialInfoItem f = SpecialInfoFields(item);
  EXPECT_EQ(qz::Value(f.kind), kSpecInfoDelay);
  EXPECT_EQ(qz::Value(f.station), kBerezino);
  EXPECT_EQ(qz::Value(f.park), 1);
  EXPECT_EQ(qz::Value(f.way), 1);
  EXPECT_EQ(qz::Value(f.moment), kTen);  // the picker's minute
  EXPECT_EQ(qz::Value(f.valueB), 3);
  EXPECT_TRUE(f.flags & kSpecInfoPlacedByDialog);
}

TEST_F(SpecialInfoTest, SpecialInfoOffersNoStationWithoutALongStopOrANumber) {
  const struct {
    const char* what;
    std::vector<HemEvent> events;
    int32_t number;
    const char* settings;
    int stations;
  } cases[] = {
      {"stood 60 s", {Ev(ha_STOP, kTen, kBerezino), Ev(ha_START, kTen + 60, kBerezino)}, 2001, "[настройка]\r\n", 0},
      {"no number", LongStopAtBerezino(), 0, "[настройка]\r\n", 0},
      {"no number, debugging", LongStopAtBerezino(), 0, "[настройка]\r\nотладка=1\r\n", 1},
  };
  for (const auto& c : cases) {
    // The settings must be in force before the dialog is built: with the debugging switch on, a
    // train without a number is offered its station too.
    UseSettings(c.settings);
    const uint16_t id = Train(c.events, c.number);
    SpecInfoStored item;
    TDelayTrainDlg dialog(&parent_, id, item, View(id, 0));
    // -1 is no possible count, so a dialog that never reached the hook cannot pass for one without
    // stations.
    int stations = -1;
    bool enabled[3] = {true, true, true};
    Run(dialog, [&](wl::TWindow& w) {
      stations = Combo(w, 101)->GetCount();
      constexpr int kBoxes[] = {101, 108, 102};
      for (int i = 0; i < 3; ++i) enabled[i] = Combo(w, kBoxes[i])->IsWindowEnabled();
      wt::Click(w, kSpecInfoCancel);
    });
    EXPECT_EQ(stations, c.stations) << c.what;
    if (c.stations == 0)
      for (bool e : enabled) EXPECT_FALSE(e) << c.what;
    // Whether a report may be added follows from the number or the debugging switch, not from the
    // stops: the train that stood 60 s may have one added although no station is offered for it.
    EXPECT_EQ(SpecialInfoMayAdd(HEM_global(), id), c.number != 0 || c.stations > 0) << c.what;
  }
}

TEST_F(SpecialInfoTest, SpecialInfoDialogEndsWith108WhenItsThreadIsRemoved) {
  const uint16_t id = Train(LongStopAtBerezino());
  SpecInfoStored item;
  TDelayTrainDlg dialog(&parent_, id, item, View(id, 0));
  const int result = Run(dialog, [&](wl::TWindow& w) {
    // The thread vanishes while the dialog is open. The choice after it makes the dialog look for
    // its thread, and it then closes with its own result.
    HEM_global().vReal.RemoveById(id);
    Choose(w, 101, 0);
    // Should the dialog still be open, it is cancelled, so a failure shows as a wrong result and
    // not as a test that hangs.
    if (w.IsWindow()) wt::Click(w, kSpecInfoCancel);
  });
  EXPECT_EQ(result, kSpecInfoGone);
}

TEST_F(SpecialInfoTest, SpecialInfoOpenStoresAConfirmedDelayOnTheThreadAndNothingOnCancel) {
  const uint16_t id = Train(LongStopAtBerezino());
  // Cancel comes first, on a thread without reports: the entry must still be missing after it and
  // appear with the confirmation.
  for (const bool confirm : {false, true}) {
    wt::SetModalHook([&](wl::TWindow& w) {
      // Control 106 marks the form with the minutes; other windows are left alone.
      if (!w.IsWindow() || !wt::FindControl(w, 106)) return;
      Retype(w, 106, "3");
      wt::Click(w, confirm ? kSpecInfoOk : kSpecInfoCancel);
    });
    OpenSpecialInfo(View(id, 0), kSpecInfoDelay);
    EXPECT_EQ(HEM_global().specInfo.count(id), confirm ? 1u : 0u) << confirm;
  }
  ASSERT_EQ(HEM_global().specInfo[id].size(), 1u);
  const SpecialInfoItem f = SpecialInfoFields(HEM_global().specInfo[id][0]);
  EXPECT_EQ(qz::Value(f.station), kBerezino);
  EXPECT_EQ(qz::Value(f.valueB), 3);
  // Nothing for no thread, and a zero report (no cause, 0 minutes) is not
  // stored.
  OpenSpecialInfo(View(static_cast<uint16_t>(id + 50), 0), kSpecInfoDelay);
  wt::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow() || !wt::FindControl(w, 106)) return;
    Retype(w, 106, "0");
    wt::Click(w, kSpecInfoOk);
  });
  // Emptied first, so the report stored above cannot be mistaken for one made by the zero input.
  HEM_global().specInfo.clear();
  OpenSpecialInfo(View(id, 0), kSpecInfoDelay);
  EXPECT_TRUE(HEM_global().specInfo.empty());
  // A train without a long stop: a report typed and confirmed has no place.
  const uint16_t brief = Train({Ev(ha_STOP, kTen, kBerezino), Ev(ha_START, kTen + 30, kBerezino)}, 2002);
  wt::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow() || !wt::FindControl(w, 106)) return;
    Retype(w, 106, "5");
    wt::Click(w, kSpecInfoOk);
  });
  // The train stands for 30 s only. OK is accepted, but without a stop of more than a minute there
  // is no place to store the 5 minutes under.
  OpenSpecialInfo(View(brief, 0), kSpecInfoDelay);
  EXPECT_EQ(HEM_global().specInfo.count(brief), 0u);
}

// ---- The delay form ----

// 2001 stands at Березино from 10:00:00 to 10:13:29: a report lies from
// 10:00:59, so 12 whole minutes remain to the end.
std::vector<HemEvent> TwelveMinuteStop() {
  // 809 s is 13 min 29 s. From the 59th second 750 s remain, and 750 / 60 is 12 whole minutes with
  // 30 s dropped.
  return {Ev(ha_FORMED, kTen, kBerezino), Ev(ha_START, kTen + 809, kBerezino),
          Ev(ha_MOVE, kTen + 900, kBerezino, kOzernaya)};
}

TEST_F(SpecialInfoTest, DelayTrainDlgOpensWithTheWholeStopAndKeepsTheMinutesInsideIt) {
  const uint16_t id = Train(TwelveMinuteStop());
  SpecInfoStored item;
  TDelayTrainDlg dialog(&parent_, id, item, View(id, 1));
  std::string opened, typed, moved, late;
  const int result = Run(dialog, [&](wl::TWindow& w) {
    opened = EditText(w, 106);
    Retype(w, 106, "999");
    typed = EditText(w, 106);
    // The picker moved five minutes on: the delay shortens with it.
    auto* picker = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, 207));
    ASSERT_NE(picker, nullptr);
    // The notification is made by hand and carries the new moment itself; the picker on the form
    // is not moved.
    wl::NMDATETIMECHANGE note;
    note.hdr.hwndFrom = picker->GetHandle();
    note.hdr.idFrom = 207;
    note.hdr.code = wl::DTN_DATETIMECHANGE;
    picker->GetTime(note.st);
    // From 10:05:59 to 10:13:29 there are 450 s, that is 7 whole minutes.
    note.st.wMinute += 5;
    w.SendMessage(wl::WM_NOTIFY, 207, reinterpret_cast<wl::LPARAM>(&note));
    moved = EditText(w, 106);
    // A moment past the end leaves no minute.
    note.st.wMinute += 30;
    // 10:35:59 lies after the departure. The remainder is negative, and the form shows 0 and not a
    // minus.
    w.SendMessage(wl::WM_NOTIFY, 207, reinterpret_cast<wl::LPARAM>(&note));
    late = EditText(w, 106);
    Retype(w, 106, "x");
    wt::Click(w, kSpecInfoOk);
  });
  EXPECT_EQ(result, kSpecInfoOk);
  EXPECT_EQ(opened, "12") << "(end - start) / 60 for a new report";
  EXPECT_EQ(typed, "12") << "999 cut to the minutes that remain";
  EXPECT_EQ(moved, "7");
  EXPECT_EQ(late, "0");
  EXPECT_EQ(qz::Value(SpecialInfoFields(item).valueB), 0) << "a text that is no number reads as 0";
}

TEST_F(SpecialInfoTest, DelayTrainDlgStoresTheCauseThePartyAndTheMinutesOfTheReport) {
  const uint16_t id = Train(TwelveMinuteStop());
  const struct {
    const char* what;
    int32_t oldCause;
    bool chooseGroup;
    int32_t cause;
  } cases[] = {
      {"no selection keeps the old cause", 77777, false, 77777},
      {"a group stores -1", 0, true, -1},
  };
  for (const auto& c : cases) {
    SpecInfoStored item;
    SpecialInfoItem preset = SpecialInfoFields(item);
    // A report with 9 minutes of its own opens with them and not with the 12 of the whole stop.
    preset.valueA = c.oldCause;
    preset.valueB = 9;
    SetSpecialInfoFields(item, preset);
    TDelayTrainDlg dialog(&parent_, id, item, View(id, 1));
    std::string opened;
    intptr_t party = 0;
    Run(dialog, [&](wl::TWindow& w) {
      opened = EditText(w, 106);
      auto* tree = dynamic_cast<wl::TTreeWindow*>(wt::FindControl(w, 111));
      ASSERT_NE(tree, nullptr);
      // Neither old cause is found in the tree, so nothing is selected. Confirming like this must
      // not lose the number that was there.
      EXPECT_EQ(tree->GetSelection(), 0u) << c.what;
      // The root is a group of causes and not a cause; choosing it gives -1.
      if (c.chooseGroup) tree->SelectItem(tree->GetRoot());
      wl::TComboBox* box = Combo(w, 103);
      ASSERT_NE(box, nullptr);
      ASSERT_GT(box->GetCount(), 1);
      Choose(w, 103, 1);
      // The party is taken from the data of the entry, so the test holds whatever number that
      // entry stands for.
      party = box->GetItemData(1);
      wt::Click(w, kSpecInfoOk);
    });
    const SpecialInfoItem f = SpecialInfoFields(item);
    EXPECT_EQ(opened, "9") << "a report's own minutes: " << c.what;
    EXPECT_EQ(qz::Value(f.kind), kSpecInfoDelay);
    EXPECT_EQ(qz::Value(f.valueA), c.cause) << c.what;
    EXPECT_EQ(qz::Value(f.valueB), 9) << c.what;
    EXPECT_EQ(qz::Value(f.party), static_cast<int32_t>(party)) << c.what;
  }
}

TEST_F(SpecialInfoTest, DelayTrainDlgGroupOpenedAndClosedSwitchesItsFolderPicture) {
  const uint16_t id = Train(TwelveMinuteStop());
  SpecInfoStored item;
  TDelayTrainDlg dialog(&parent_, id, item, View(id, 1));
  // -2 stands for a picture that was never read; it cannot be confused with a picture's index.
  int shown[3] = {-2, -2, -2};
  Run(dialog, [&](wl::TWindow& w) {
    auto* tree = dynamic_cast<wl::TTreeWindow*>(wt::FindControl(w, 111));
    ASSERT_NE(tree, nullptr);
    const wl::HTREEITEM group = tree->GetRoot();
    shown[0] = wt::ShownTreeImage(*tree, group);
    // A double click opens the group and the next one closes it, so the picture goes 0, 1, 0.
    wt::DoubleClickTreeItem(*tree, group);
    shown[1] = wt::ShownTreeImage(*tree, group);
    wt::DoubleClickTreeItem(*tree, group);
    shown[2] = wt::ShownTreeImage(*tree, group);
    wt::Click(w, kSpecInfoCancel);
  });
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 1) << "opened";
  EXPECT_EQ(shown[2], 0) << "closed again";
}

// ---- The coupling form ----

TEST_F(SpecialInfoTest, CouplingVanDlgStoresItsTwoCountsAndNothingWhenBothAreZero) {
  const uint16_t id = Train(TwelveMinuteStop());
  const struct {
    const char* first;
    const char* second;
    int32_t a, b;
  } cases[] = {{"", "7", 0, 7}, {"12", "abc", 12, 0}, {"999", "0", 999, 0}};
  for (const auto& c : cases) {
    SpecInfoStored item;
    TCouplingVanDlg dialog(&parent_, id, item, View(id, 1));
    std::string opened;
    const int result = Run(dialog, [&](wl::TWindow& w) {
      opened = EditText(w, 106) + "/" + EditText(w, 107);
      Retype(w, 106, c.first);
      Retype(w, 107, c.second);
      wt::Click(w, kSpecInfoOk);
    });
    EXPECT_EQ(result, kSpecInfoOk);
    // A new report opens with both counts at 0.
    EXPECT_EQ(opened, "0/0");
    const SpecialInfoItem f = SpecialInfoFields(item);
    EXPECT_EQ(qz::Value(f.kind), kSpecInfoCoupling);
    EXPECT_EQ(qz::Value(f.valueA), c.a) << c.first;
    EXPECT_EQ(qz::Value(f.valueB), c.b) << c.second;
    EXPECT_EQ(qz::Value(f.station), kBerezino);
  }
  // Both counts 0 and OK: the graph keeps its reports.
  HEM_global().specInfo.clear();
  wt::SetModalHook([&](wl::TWindow& w) {
    if (w.IsWindow() && wt::FindControl(w, 107)) wt::Click(w, kSpecInfoOk);
  });
  // OK with both counts untouched is a report without content, and the graph does not take it.
  OpenSpecialInfo(View(id, 1), kSpecInfoCoupling);
  EXPECT_TRUE(HEM_global().specInfo.empty());
  wt::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow() || !wt::FindControl(w, 107)) return;
    // One count above 0 is enough; the other stays 0.
    Retype(w, 107, "4");
    wt::Click(w, kSpecInfoOk);
  });
  OpenSpecialInfo(View(id, 1), kSpecInfoCoupling);
  ASSERT_EQ(HEM_global().specInfo.count(id), 1u);
  EXPECT_EQ(qz::Value(SpecialInfoFields(HEM_global().specInfo[id][0]).valueB), 4);
}

// ---- The text dialog ----

TEST_F(SpecialInfoTest, TextDelayDlgStoresFreesAndKeepsLongTexts) {
  const uint16_t id = Train(LongStopAtBerezino());
  const std::string longText(3000, 'a');
  // Differs from the shown text in its first character only, so the remaining 2999 must come
  // through the edit unchanged.
  const std::string longEdited = "b" + longText.substr(1);
  const struct {
    const char* what;
    std::string before;
    std::string typed;
    bool hasText;
  } cases[] = {
      {"a new text", "", "задержка", true},
      {"cleared", "старый", "", false},
      {"a long text", longText, longEdited, true},
  };
  for (const auto& c : cases) {
    SpecInfoStored item = Item(2, kBerezino, 1, 1, kTen, 0, 5);
    SetSpecialInfoText(item, c.before);
    TTextDelayDlg dialog(&parent_, item, id, HEM_global());
    std::string shown;
    const int result = Run(dialog, [&](wl::TWindow& w) {
      auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(w, 102));
      ASSERT_NE(edit, nullptr);
      shown = edit->GetText();
      // The whole text is replaced at once, which also lets the second case clear it.
      edit->SetText(c.typed.c_str());
      wt::Click(w, kSpecInfoOk);
    });
    EXPECT_EQ(result, kSpecInfoOk) << c.what;
    EXPECT_EQ(shown, c.before) << c.what;
    // An empty text counts as no text, so the flag goes with it.
    EXPECT_EQ(item.hasText, c.hasText) << c.what;
    EXPECT_EQ(qz::Value(item.text), c.typed) << c.what;
    // The mark for a text inside the report's fields has to agree with hasText, or a reader of the
    // fields would see a text that is not there.
    EXPECT_EQ(SpecialInfoFields(item).text != 0, c.hasText) << c.what;
  }
}

TEST_F(SpecialInfoTest, TextDelayDlgShowsTheDetailsOfTheKindAndCloses108WithoutAStation) {
  const uint16_t id = Train(LongStopAtBerezino());
  const struct {
    int32_t kind;
    int32_t station;
    bool details;
    // Kinds 2 and 3 have detail lines, kind 4 has none. The station without a name ends the dialog
    // with kSpecInfoGone, although the hook would click delete.
    int result;
  } cases[] = {{2, kBerezino, true, kSpecInfoDelete}, {3, kBerezino, true, kSpecInfoDelete},
               {4, kBerezino, false, kSpecInfoDelete}, {2, kNoName, false, kSpecInfoGone}};
  for (const auto& c : cases) {
    SpecInfoStored item = Item(c.kind, c.station, 1, 2, kTen, 12, 34);
    TTextDelayDlg dialog(&parent_, item, id, HEM_global());
    bool visible[2] = {false, false};
    std::string station, line2;
    const int result = Run(dialog, [&](wl::TWindow& w) {
      for (int i = 0; i < 2; ++i) visible[i] = wt::FindControl(w, i == 0 ? 101 : 104)->IsWindowVisible();
      station = wt::TextOf(*wt::FindControl(w, 106));
      line2 = wt::TextOf(*wt::FindControl(w, 104));
      wt::Click(w, kSpecInfoDelete);
    });
    EXPECT_EQ(result, c.result) << c.kind << " " << c.station;
    // The dialog that closed by itself has no texts worth checking.
    if (c.result != kSpecInfoDelete) continue;
    EXPECT_EQ(station, plat::ToUtf8("Березино"));
    EXPECT_EQ(visible[0], c.details) << c.kind;
    EXPECT_EQ(visible[1], c.details) << c.kind;
    // For a coupling the second line holds the second count, 34.
    if (c.kind == 3) EXPECT_NE(line2.find("34"), std::string::npos);
  }
  // A thread that is gone.
  SpecInfoStored item = Item(2, kBerezino, 1, 2, kTen);
  // The station is fine here but the id belongs to no thread, which ends the dialog the same way.
  TTextDelayDlg gone(&parent_, item, static_cast<uint16_t>(id + 9), HEM_global());
  EXPECT_EQ(Run(gone, [](wl::TWindow&) {}), kSpecInfoGone);
}

// ---- The list ----

TEST_F(SpecialInfoTest, SpecialInfoListFiltersByStationAndDeletes) {
  const uint16_t id = Train(LongStopAtBerezino());
  // Two delays, one at each station, and one coupling. The delays go to list 125 and the coupling
  // to list 124.
  HEM_global().specInfo[id] = {Item(2, kBerezino, 1, 1, kTen + 60, 0, 5), Item(2, kOzernaya, 1, 1, kTen + 900, 0, 3),
                               Item(3, kOzernaya, 1, 1, kTen + 900, 7, 8)};
  TSpecInfoListDlg dialog(&parent_, id, HEM_global());
  int all = 0, one = 0, again = 0, coupling = 0;
  // The starting values are the opposite of what is expected, so a hook that did not run makes the
  // checks fail.
  bool boxAfterOne = false, boxAfterAll = true;
  std::string time;
  Run(dialog, [&](wl::TWindow& w) {
    auto* delay = dynamic_cast<wl::TListView*>(wt::FindControl(w, 125));
    ASSERT_NE(delay, nullptr);
    all = delay->GetItemCount();
    time = delay->GetItemText(0, 2);
    // Button 109 switches to one station and enables box 111; button 107 goes back to all stations
    // and disables it again.
    wt::Click(w, 109);
    boxAfterOne = Combo(w, 111)->IsWindowEnabled();
    // Each station has one delay, so the filter leaves one row of the two.
    Choose(w, 111, 1);
    one = delay->GetItemCount();
    wt::Click(w, 107);
    boxAfterAll = Combo(w, 111)->IsWindowEnabled();
    again = delay->GetItemCount();
    delay->SetSelectedIndex(0);
    // Row 0 is the delay at Березино. Of the three reports two remain, and the first of them is
    // then Озёрная.
    wt::Click(w, kSpecInfoDelete);
    coupling = dynamic_cast<wl::TListView*>(wt::FindControl(w, 124))->GetItemCount();
    wt::Click(w, kSpecInfoOk);
  });
  EXPECT_EQ(all, 2);
  // kTen + 60 is 10:01 on the day 20 days after 1 January 1970.
  EXPECT_EQ(time, "10:01 21.01.1970");
  EXPECT_TRUE(boxAfterOne);
  EXPECT_EQ(one, 1);
  EXPECT_FALSE(boxAfterAll);
  EXPECT_EQ(again, 2);
  EXPECT_EQ(coupling, 1);
  ASSERT_EQ(HEM_global().specInfo[id].size(), 2u);
  EXPECT_EQ(qz::Value(SpecialInfoFields(HEM_global().specInfo[id][0]).station), kOzernaya);
}

TEST_F(SpecialInfoTest, SpecialInfoListOfAThreadThatIsGoneEndsWith108) {
  // The graph is empty, so no thread has the id 77.
  TSpecInfoListDlg dialog(&parent_, 77, HEM_global());
  EXPECT_EQ(Run(dialog, [](wl::TWindow&) {}), kSpecInfoGone);
}

}  // namespace
