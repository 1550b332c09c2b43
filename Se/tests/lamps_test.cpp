// The lamps that act on their state changes, on the sample polygon: station
// sets, the link-control lamp with its alarms, the route blink lamp, the
// pulse lamp, the sound element's message, the counter and its four digits,
// the permission lamp, and the start pass of the link-control lamps.
//
// The settings that the lamps read once per run are the same in every test
// of this file: the link of station 2 (Озёрная) is watched, that of
// Березино is not; route blink and sound are on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "Se/Boards.h"
#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "wl/dc.h"
#include "wl/testing.h"

namespace {

constexpr wl::TColor kBackground = wl::Rgb(0, 0, 0);

std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }

class LampsTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() +
                                       "[настройка]\r\nКонтрольСвязи=2\r\nСтр_Комплект=да\r\nЗвук=да\r\n"
                                       "[тест]\r\nвсе=да\r\nдва=3,12\r\nкод=12350\r\nноль=0\r\n"
                                       "слово=да 7\r\nчужие=0,80,312\r\n"));
    LoadObjectTable(false);
    GameClock::Instance().Set(1000, 0);  // frozen at 1000
  }
  void TearDown() override {
    EventPro::Instance().Close();
    SampleFixture::TearDown();
  }
  // Read by its address, as the redraw pass reads it: with its station.
  static o_base Element(const std::string& base, int station = 1) {
    const recstore::DbAddr address = o_base(Named(base, station), true).Address();
    EXPECT_NE(address, 0u) << base;
    return o_base(address);
  }
  static uint8_t& Live(const o_base& e) { return ModelMemory::Instance().Live().at(e.HARD_POS); }
  static uint8_t& Processed(const o_base& e) { return ModelMemory::Instance().Processed().at(e.HARD_POS); }
  static void* Key(const o_base& e) { return reinterpret_cast<void*>(static_cast<uintptr_t>(e.Address())); }
  static obj_rec Stored(const o_base& e) {
    obj_rec r{};
    EXPECT_TRUE(ReadObjectRecord(e.Address(), r));
    return r;
  }
  static void ClearAlarms() {
    GameClock& clock = GameClock::Instance();
    while (clock.AlarmCount() > 0) {
      // Alarms are keyed by record addresses; drop every element's.
      bool removed = false;
      for (uint32_t a : ModelMemory::Instance().RecordAddresses())
        removed = clock.RemoveAlarm(reinterpret_cast<void*>(static_cast<uintptr_t>(a))) || removed;
      if (!removed) break;
    }
  }
};

TEST_F(LampsTest, StationSetsNameAllStationsTheNumbersGivenOrNone) {
  struct Case {
    const char* key;
    std::vector<int> stations;
  } cases[] = {
      {"все", {}},        // a yes word alone: all of 1..79
      {"два", {3, 12}},
      {"код", {2}},       // a number above 255 is a station code
      {"ноль", {}},
      {"нет", {}},        // no such key
      {"слово", {7}},     // the first number clears what the yes word set
      {"чужие", {}},      // 0, 80 and a code of no station name nothing
  };
  for (const Case& c : cases) {
    const StationSet set = ReadStationSet("тест", c.key);
    std::vector<int> members;
    for (int n = 0; n < 90; ++n)
      if (set.Has(n)) members.push_back(n);
    if (std::string(c.key) == "все") {
      EXPECT_EQ(members.size(), 79u);
      EXPECT_EQ(members.front(), 1);
      EXPECT_EQ(members.back(), 79);
    } else {
      EXPECT_EQ(members, c.stations) << c.key;
    }
  }
}

TEST_F(LampsTest, ALostLinkLightsTheLampWhichBlinksAfterItsWaitAndSettlesWhenTheLinkIsBack) {
  o_base lamp = Element("ОГ", 2);
  ASSERT_EQ(int{lamp.EXTENT_WAY}, 0);
  ClearAlarms();
  o_lmpoff l(lamp);
  Processed(lamp) = 1;
  l.StateChanged(1, 0);
  // EXTENT_WAY 0 waits 5 seconds; the image keeps the 5.
  EXPECT_EQ(int{l.EXTENT_WAY}, 5);
  EXPECT_EQ(GameClock::Instance().EarliestAlarm(), 1005);
  EXPECT_EQ(GameClock::Instance().AlarmCount(), 1u);
  // It showed the good colour (10): now the lost one (12), in the record too.
  EXPECT_EQ(l.STATE[1].ICCLR, 12);
  EXPECT_EQ(Stored(lamp).STATE[1].ICCLR, 12);
  EXPECT_EQ(Live(lamp), 1);
  EXPECT_EQ(Processed(lamp), 0x41) << "1, marked for redraw";
  EXPECT_TRUE(ModelMemory::Instance().PaintView().at(lamp.HARD_POS) & 0x40) << "its colour changed";

  // The alarm: lit becomes blinking.
  Processed(lamp) = 1;
  EventAlarmHandler(Key(lamp));
  EXPECT_EQ(Live(lamp), 129);
  // The redraw pass hands the change back: restoring for STAGE_END seconds
  // in the good colour.
  ClearAlarms();
  l.StateChanged(1, 129);
  EXPECT_EQ(GameClock::Instance().EarliestAlarm(), 1000 + lamp.STAGE_END);
  EXPECT_EQ(l.STATE[1].ICCLR, 10);
  EXPECT_EQ(Processed(lamp), 129 | 0x40);
  Processed(lamp) = 129;
  EventAlarmHandler(Key(lamp));
  EXPECT_EQ(Live(lamp), 1);

  // The link good: no alarm left.
  l.StateChanged(129, 1);
  EXPECT_EQ(GameClock::Instance().AlarmCount(), 0u);
  EXPECT_EQ(Live(lamp), 1);
}

TEST_F(LampsTest, ALinkLampOfAStationNotWatchedDoesNothing) {
  o_base lamp = Element("ОГ", 1);
  ClearAlarms();
  Live(lamp) = 0;
  Processed(lamp) = 1;
  o_lmpoff l(lamp);
  const obj_rec before = Stored(lamp);
  l.StateChanged(1, 0);
  const obj_rec after = Stored(lamp);
  EXPECT_EQ(GameClock::Instance().AlarmCount(), 0u);
  EXPECT_EQ(int{l.EXTENT_WAY}, int{lamp.EXTENT_WAY});
  EXPECT_EQ(Live(lamp), 0) << "its live state stays as its source wrote it";
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(LampsTest, ARouteBlinkLampMakesItsRouteBlinkAndThenFetchesItAgain) {
  // =Н of Озёрная: its route runs over 1СП, the switch 1 and IП.
  o_swlamp lamp(Element("=Н", 2));
  const o_base section = Element("1СП", 2), track = Element("IП", 2), sw = Element("1", 2);
  Live(section) = 0;
  Live(track) = 1;
  Live(sw) = 2;
  lamp.StateChanged(0, 1);
  EXPECT_EQ(Live(section), 0x82);
  EXPECT_EQ(Live(track), 0x81);
  EXPECT_EQ(Live(sw), 2) << "a switch is no track element of the route";
  lamp.StateChanged(1, 0);
  EXPECT_EQ(Live(section), 0x20);
  EXPECT_EQ(Live(track), 0x20);
  EXPECT_EQ(Live(sw), 2);

  // A lamp whose name is no button's touches nothing.
  Live(track) = 1;
  o_swlamp(Element("+1", 2)).StateChanged(0, 1);
  EXPECT_EQ(Live(track), 1);
}

TEST_F(LampsTest, APulseLampFallsBackAtTheFirstPhaseShowingItsBasicState) {
  o_base pulse = Element("ИМП");
  o_lmpulse p(pulse);
  Live(pulse) = 0x81;
  p.AuxStateChanged(0x81, 0x81);
  EXPECT_EQ(Live(pulse), 0x81);
  p.AuxStateChanged(0x81, 0x80);  // the phase that shows code 0
  EXPECT_EQ(Live(pulse), 0);
}

// The main window of the sound test: it keeps the messages it gets.
class SoundFrame : public wl::TWindow {
 public:
  SoundFrame() : wl::TWindow(nullptr, "frame") {}
  std::vector<std::pair<wl::WPARAM, wl::LPARAM>> got;
  wl::LRESULT EvSound(wl::WPARAM w, wl::LPARAM l) {
    got.emplace_back(w, l);
    return 0;
  }
  DECLARE_RESPONSE_TABLE(SoundFrame)
};
DEFINE_RESPONSE_TABLE1(SoundFrame, wl::TWindow, wl::EvMessage(kMsgElementSound, &SoundFrame::EvSound))

struct SoundApp : wl::TApplication {
  SoundApp() : wl::TApplication("lamps") {}
};

TEST_F(LampsTest, ASoundElementOfType19AsksTheMainFrameToSound) {
  SoundApp application;
  SoundFrame frame;
  ASSERT_TRUE(frame.Create());
  wl::TApplication* app = wl::GetApplicationObject();
  ASSERT_EQ(app, &application);
  wl::TWindow* previous = app->GetMainWindow();
  app->SetMainWindow(&frame);
  const o_base voice = Element("ЗВО"), quiet = Element("ЗВ");
  o_voice(voice).StateChanged(0, 8);
  o_voice(voice).StateChanged(8, 1);
  o_voice(quiet).StateChanged(0, 8);  // type 17: no message
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  app->SetMainWindow(previous);
  ASSERT_EQ(frame.got.size(), 2u);
  EXPECT_EQ(frame.got[0].first, 0x0808u);
  EXPECT_EQ(frame.got[0].second, static_cast<wl::LPARAM>(voice.Address()));
  EXPECT_EQ(frame.got[1].first, 0x0901u);
}

TEST_F(LampsTest, ACounterCountsModulo10000AndShowsFourDigits) {
  o_counter counter(Element("СЧ"));
  ASSERT_EQ(counter.Class(), SeClass::o_counter);
  counter.InitCount();
  EXPECT_EQ(counter.Count(), static_cast<int32_t>(counter.Address() & 0xFF)) << "no slave: its own address";
  counter.SetCount(9999);
  EXPECT_EQ(counter.Count(), 9999);
  counter.SetCount(counter.Count() + 1);
  EXPECT_EQ(counter.Count(), 0);

  // The counter's picture, then its four digits in white over its piece
  // (four cells from its own), whatever its state: drawn two rows lower
  // than it stands, so that the letters, taller than the cell, stay inside
  // the image.
  ModelMemory::Instance().PaintView().at(counter.HARD_POS) = 0;
  counter.OBJ_Y = 2;
  auto expected = [&counter](const char* digits) {
    auto dc = std::make_unique<wl::TMemoryDC>(400, 80, kBackground);
    o_spaint(counter).Paint(*dc);
    dc->SelectObject(wl::TFont(nullptr, 8 + 2));
    dc->SetTextColor(wl::Rgb(255, 255, 255));
    dc->SetBkMode(wl::TRANSPARENT);
    wl::TRect box(8 * 24, 16, 8 * 28, 24);
    dc->DrawText(digits, box, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_SINGLELINE | wl::DT_NOCLIP);
    return dc;
  };
  auto same = [](wl::TDC& a, wl::TDC& b) {
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 80; ++y)
        if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
  };
  for (int count : {0, 7, 1234}) {
    counter.SetCount(count);
    wl::TMemoryDC dc(400, 80, kBackground);
    counter.Paint(dc);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", count);
    EXPECT_TRUE(same(dc, *expected(digits))) << digits;
    if (count == 7) {
      EXPECT_FALSE(same(dc, *expected("0000"))) << "the digits are drawn, not a blank";
    }
  }
  counter.SetCount(0);
}

// The counter's count in the debug trace, as the server and its clients
// write it: the start count even when unchanged, each change of its own,
// and each change a received board-text table makes (a removed entry is a
// count of 0). An entry whose key is not the record at its index is not
// taken for a counter.
TEST_F(LampsTest, TheTraceGivesEachCountAndEachChangeAReceivedTableMakes) {
  o_counter counter(Element("СЧ"));
  ASSERT_EQ(counter.Class(), SeClass::o_counter);
  BoardTextTable& table = BoardTextTable::Instance();
  const std::string line = "Счётчик СЧ станции Березино: ";
  size_t from = 0;
  // The lines written since the last call.
  auto added = [&] {
    FlushTraces();
    const std::string trace = dir_.Read("system.dbg");
    std::vector<std::string> lines;
    for (size_t at = trace.find("Счётчик ", from); at != std::string::npos; at = trace.find("Счётчик ", at + 1))
      lines.push_back(trace.substr(at, trace.find('\n', at) - at));
    from = trace.size();
    return lines;
  };
  auto count = [&](int n) { return line + std::to_string(n); };
  added();
  const int start = static_cast<int>(counter.Address() & 0xFF);
  counter.InitCount();
  counter.InitCount();  // unchanged: written all the same
  EXPECT_EQ(added(), (std::vector<std::string>{count(start), count(start)}));
  counter.SetCount(42);
  counter.SetCount(42);
  counter.SetCount(10043);
  EXPECT_EQ(added(), (std::vector<std::string>{count(42), count(43)}));

  // Tables as a server sends them: the count 7, the same again, none.
  auto bytes = [&table] {
    qz::ByteWriter out;
    table.Write(out);
    return out.Take();
  };
  counter.SetCount(7);
  const std::string seven = bytes();
  counter.SetCount(0);
  const std::string none = bytes();
  counter.SetCount(43);
  added();
  struct Case {
    const std::string* table;
    std::vector<std::string> lines;
  } cases[] = {{&seven, {count(7)}}, {&seven, {}}, {&none, {count(0)}}, {&none, {}}, {&seven, {count(7)}}};
  for (const Case& c : cases) {
    const std::vector<BoardTextEntry> before = table.Entries();
    ASSERT_TRUE(BoardTextRead(c.table->data(), c.table->size()));
    TraceCounterChanges(before);
    EXPECT_EQ(added(), c.lines) << c.table->size();
  }
  EXPECT_EQ(counter.Count(), 7);

  // The counter's index under another key: not the counter's entry.
  BoardTextEntry foreign;
  foreign.display.board = 0x0400FFF0u;
  foreign.display.stateIndex = counter.HARD_POS;
  foreign.display.number = 9;
  const std::vector<BoardTextEntry> before = table.Entries();
  table.Clear();
  ASSERT_TRUE(table.Store(foreign));
  TraceCounterChanges(before);
  EXPECT_EQ(added(), (std::vector<std::string>{count(0)})) << "the counter's own entry went";
  table.Clear();
}

TEST_F(LampsTest, TheLampOperationsAreThoseOfTheElementsClass) {
  struct Case {
    const char* name;
    bool state, aux, paint;
  } cases[] = {
      {"ЗВО", true, false, false}, {"ОГ", true, false, false}, {"РЗ", true, false, false},
      {"ИМП", false, true, false}, {"СЧ", false, false, true},  {"ОН", false, false, false},
      {"ЗС", false, false, false}, {"IП", false, false, false},
  };
  wl::TMemoryDC dc(400, 80, kBackground);
  for (const Case& c : cases) {
    o_base e = Element(c.name);
    ClassifyObject(e);
    EXPECT_EQ(LampStateChanged(e, 0, 0), c.state) << c.name;
    EXPECT_EQ(LampAuxStateChanged(e, 0, 0x40), c.aux) << c.name;
    EXPECT_EQ(LampPaint(e, dc), c.paint) << c.name;
  }
  // The start-up: the counter has no slave, so it starts at the low byte
  // of its own address; the lock lamps are recorded in their station.
  const o_counter counter(Element("СЧ"));
  LampsStartUp();
  const StationRecord& station = *SeGlobal().Station(1);
  EXPECT_EQ(station.LockAllLamp, int{Element("ЗС").HARD_POS});
  EXPECT_EQ(station.LockOddLamp, int{Element("ЗСН").HARD_POS});
  EXPECT_EQ(station.LockEvenLamp, int{Element("ЗСЧ").HARD_POS});
  EXPECT_EQ(counter.Count(), static_cast<int32_t>(counter.Address() & 0xFF));
  EXPECT_TRUE(ModelMemory::Instance().PaintView().at(counter.HARD_POS) & 0x40);
  o_counter(Element("СЧ")).SetCount(0);
}

TEST_F(LampsTest, TheSamplesLampsAreDrawnInTheColourOfTheirState) {
  struct Case {
    const char* name;
    int station;
  } cases[] = {
      {"ОГ", 1}, {"ОГП", 1}, {"ОГК", 1}, {"ЗВ", 1}, {"ЗВО", 1}, {"ИМП", 1}, {"ЗСЧ", 1}, {"ЗСН", 1},
      {"РЗ", 1}, {"ЗС", 1},  {"ОН", 1},  {"ЗЧ", 1}, {"ОГ", 2}, {"=Н", 2},
  };
  for (const Case& c : cases) {
    const o_base e = Element(c.name, c.station);
    o_spaint lamp(e);
    ModelMemory::Instance().PaintView().at(e.HARD_POS) = 1;
    wl::TMemoryDC dc(8 * 80, 8 * 14, kBackground);
    lamp.Paint(dc);
    // Cells relative to the element's station.
    EXPECT_EQ(dc.GetPixel(8 * e.OBJ_X + 4, 8 * e.OBJ_Y + 4), PaletteRgb(e.STATE[e.StateIndex(1)].ICCLR))
        << c.name << c.station;
    ModelMemory::Instance().PaintView().at(e.HARD_POS) = 0;
  }
}

TEST_F(LampsTest, OnlyALitPlainLampIsOpen) {
  struct Case {
    const char* name;
    uint8_t state;
    bool open;
  } cases[] = {
      {"ОН", 1, true}, {"ОН", 0, false}, {"РЗ", 1, false}, {"ЗС", 1, false}, {"СЧ", 1, false},
  };
  for (const Case& c : cases) {
    const o_base e = Element(c.name);
    ModelMemory::Instance().StateView().at(e.HARD_POS) = c.state;
    EXPECT_EQ(o_lamp(o_base(e.Address())).IsOpen(), c.open) << c.name << " " << int{c.state};
    ModelMemory::Instance().StateView().at(e.HARD_POS) = 0;
  }
}

TEST_F(LampsTest, TheStartPassArmsTheLampsOnceAndGivesTheirRepeatersTheLinkColour) {
  ClearAlarms();
  const o_base lamps[] = {Element("ОГ", 1), Element("ОГП", 1), Element("ОГ", 2)};
  const o_base repeater = Element("ОГК");
  for (const o_base& l : lamps) Live(l) = 0;
  // The repeater's second colour is 12, its third 0.
  ASSERT_EQ(Stored(repeater).STATE[1].ICCLR, 12);
  ASSERT_EQ(Stored(repeater).STATE[2].ICCLR, 0);
  const obj_rec before = Stored(repeater);

  EXPECT_EQ(LampOffStartPass(), 1);
  GameClock& clock = GameClock::Instance();
  EXPECT_EQ(clock.AlarmCount(), 3u);
  // Each first alarm falls 1..16 s after now by the low four bits of the
  // lamp's address: taking the earliest away each time meets them in order.
  std::vector<std::pair<int32_t, const o_base*>> due;
  for (const o_base& l : lamps) {
    EXPECT_EQ(Live(l), 1);
    due.emplace_back(1000 + static_cast<int32_t>(l.Address() & 15) + 1, &l);
  }
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [second, l] : due) {
    EXPECT_EQ(clock.EarliestAlarm(), second);
    EXPECT_TRUE(clock.RemoveAlarm(Key(*l)));
  }
  obj_rec after = Stored(repeater);
  EXPECT_EQ(after.STATE[2].ICCLR, 12);
  after.STATE[2].ICCLR = before.STATE[2].ICCLR;
  EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "nothing else of the record changes";

  ClearAlarms();
  EXPECT_EQ(LampOffStartPass(), 0);
  EXPECT_EQ(clock.AlarmCount(), 0u);
}

}  // namespace
