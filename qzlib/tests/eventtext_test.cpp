// The text side of the event protocol: lines by code, templates, and the
// query over a real ring file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "test_support.h"

namespace {

// Fixed language texts in the form the dictionary hands them out.
const std::map<uint32_t, std::string>& Texts() {
  // These are format strings: a doubled percent sign prints as one, so 12433 comes out as
  // "Перезапуск 100%". 12463 carries its own newline.
  static const std::map<uint32_t, std::string> texts = {
      {12393, "Событие без описания %%"},
      {12395, "Установка"},
      {12428, "Перевод стрелки %s %s"},
      {12429, "в минус"},
      {12430, "Программа %s"},
      {12431, "запущена"},
      {12432, "остановлена"},
      {12433, "Перезапуск 100%%"},
      {12434, "Объект %s %s: "},
      {12435, "изменение состояния %02d"},
      {12436, "контроль состояния %02d"},
      {12437, "(без названия)"},
      {12438, "%s связ%s со станцией %s"},
      {12439, "Потеря"},
      {12440, "Восстановлена"},
      {12441, "%s маршрута %s"},
      {12442, "Повторная установка"},
      {12443, "Искусственная разделка"},
      {12444, "Отмена"},
      {12445, "%s кнопки %s%s"},
      {12446, "Отпускание"},
      {12447, "Удержание"},
      {12448, "Нажатие кнопки %s"},
      {12449, "Ответственная команда %s"},
      {12450, "Подтверждена"},
      {12451, "Отменена"},
      {12452, "Команда %s"},
      {12453, "Режим: %s|%s"},
      {12454, "откл"},
      {12455, "ждёт"},
      {12456, "вкл"},
      {12457, "Набор маршрута %s"},
      {12458, "Предупреждение %s %s %s"},
      {12459, "км %d пк %d"},
      {12460, " v=%d"},
      {12461, " l=%d"},
      {12462, " n=%d"},
      {12463, "Протокол станции %s\n"},
  };
  return texts;
}

constexpr uint32_t kSwitch12 = 0x01000012, kSignal = 0x01000020, kRoute = 0x01000500, kButton = 0x01000600;

std::string g_longRoute;  // when set, the object list of kRoute

// The hooks answer for a few fixed arguments and refuse others by returning false or an empty
// string or by leaving the outputs untouched, so the cases can reach both the named and the
// nameless form of a line.
EventProHooks FakeHooks() {
  EventProHooks h;
  h.resourceText = [](uint32_t id) {
    auto it = Texts().find(id);
    return it == Texts().end() ? std::string("No this string in resources.") : it->second;
  };
  h.objectName = [](uint32_t address, std::string& name, char& suffix) {
    static const std::map<uint32_t, std::pair<std::string, char>> names = {
        {kSwitch12, {"12", 'С'}}, {kSignal, {"Н1", 'М'}}, {kRoute, {"М1", 'Р'}}, {kButton, {"ЧП", 'К'}}};
    auto it = names.find(address);
    if (it == names.end()) return false;
    name = it->second.first;
    suffix = it->second.second;
    return true;
  };
  h.stationName = [](int station, std::string& name) {
    if (station != 3) return false;
    name = "Алфеево";
    return true;
  };
  h.objectChainText = [](uint32_t route, std::string& text) {
    if (route != kRoute) return false;
    text = g_longRoute.empty() ? "1-3-5" : g_longRoute;
    return true;
  };
  // The index is the value of the event, and the variant is its flags shifted right by two with
  // the sign kept: 0xFFFFFFFE is -2, and -2 >> 2 gives "выдержка -1". With the value 78 the hook
  // refuses and the second line is left out.
  h.objectValueText = [](int32_t index, int32_t variant, std::string& text) {
    if (index != 77) return false;
    text = "выдержка " + std::to_string(variant);
    return true;
  };
  h.objectKindText = [](uint32_t button, bool bit0) {
    return button == kButton ? std::string(bit0 ? "вызов" : "отмена вызова") : std::string();
  };
  h.controlModeTexts = [](uint32_t object, int code, std::string& mode, std::string& state) {
    if (object != kSignal) return;
    mode = "ДУ";
    state = "код" + std::to_string(code);
  };
  // Five different numbers, so that a swapped pair would show: they must come out as км 10 пк 20
  // v=30 l=40 n=50. The element is the station field of the event, so station 4 gets no second
  // line.
  h.speedWarning = [](uint32_t, int element, int32_t n[5]) {
    if (element != 2) return false;
    for (int i = 0; i < 5; ++i) n[i] = 10 * (i + 1);
    return true;
  };
  return h;
}

// 2 September 2024 in game seconds (the game's local time counts as UTC).
int32_t At(int day, int hour, int minute, int second = 0) {
  struct tm t {};
  t.tm_year = 124;
  t.tm_mon = 8;
  t.tm_mday = 2 + day;
  // timegm normalises fields that are out of range, and callers count on it: At(2, 32, 15) is
  // 08:15 on day 3.
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int32_t>(timegm(&t));
}

EventBody Body(int32_t kind, int code, uint32_t flags, uint32_t object = 0, int station = 0, int32_t value = 0) {
  EventBody b = MakeEventBody(kind, code);
  b.flags = flags;
  b.object = object;
  b.station = static_cast<uint8_t>(station);
  b.value = value;
  return b;
}

class EventTextTest : public ErrorFolderTest {
 protected:
  // The base part runs first because folder_ is used right after it. Hooks and text table belong
  // to the process, not to a test, so the hooks are saved before they are replaced and the table
  // starts empty; a test that needs templates loads its own.
  void SetUp() override {
    ErrorFolderTest::SetUp();
    SetErrorFolder(folder_.string());
    GameClock::SetUpTimeZone();
    saved_ = ProcessEventProHooks();
    ProcessEventProHooks() = FakeHooks();
    SetEventTextTable({});
    g_longRoute.clear();
  }
  void TearDown() override {
    ProcessEventProHooks() = saved_;
    SetEventTextTable({});
    g_longRoute.clear();
    ErrorFolderTest::TearDown();
  }
  EventProHooks saved_;
};

std::string Line(const EventBody& body, int32_t time) {
  std::string s;
  EventPro::FormatRecord(s, time, body);
  return s;
}

TEST_F(EventTextTest, LinesByCode) {
  // The time in front of a line, "02/09 10:20:30 ", takes 5 + 1 + 8 + 1 = 15 characters; a second
  // line is indented to stand under the text.
  const std::string ind(15, ' ');
  // The low flag bits choose the wording. For codes 5 and 6 bits 1 and 0 are printed as two
  // digits: 3 gives 11 and 2 gives 10. For code 7 they pick one of four texts: 1 is a setting, 3 a
  // repeated one, 0 a cancellation and 2 an artificial release. The release can add a line from
  // objectValueText; the cancellation adds none even with the value 77.
  struct Case {
    EventBody body;
    std::string text;  // behind the time
  } cases[] = {
      {Body(2, 0, 1), "Программа запущена"},
      {Body(2, 0, 0), "Программа остановлена"},
      {Body(1, 1, 1, kSwitch12), "Перевод стрелки 12 в минус"},
      {Body(1, 1, 0, kSwitch12), "Перевод стрелки 12   "},
      {Body(2, 3, 0), "Перезапуск 100%"},
      {Body(2, 4, 1, 0, 3), "Потеря связи со станцией Алфеево"},
      {Body(2, 4, 0, 0, 9), "Восстановлена связь со станцией (без названия)"},
      {Body(2, 5, 3, kSignal), "Объект М Н1: изменение состояния 11"},
      {Body(2, 6, 2, kSignal), "Объект М Н1: контроль состояния 10"},
      {Body(2, 5, 1, 0), "Объект  : изменение состояния 01"},
      {Body(0, 7, 1, kRoute), "Установка маршрута 1-3-5"},
      {Body(0, 7, 3, kRoute), "Повторная установка маршрута 1-3-5"},
      {Body(0, 7, 0, kRoute, 0, 77), "Отмена маршрута 1-3-5"},
      {Body(0, 7, 0xFFFFFFFEu, kRoute, 0, 77), "Искусственная разделка маршрута 1-3-5\n" + ind + "выдержка -1"},
      {Body(0, 7, 2 | (2 << 2), kRoute, 0, 78), "Искусственная разделка маршрута 1-3-5"},
      {Body(0, 7, 1, kSignal), ""},
      {Body(0, 8, 1, kButton), "Нажатие кнопки ЧП"},
      {Body(0, 8, 3, kButton), "Удержание кнопки ЧП+"},
      {Body(0, 8, 2, kButton), "Отпускание кнопки ЧП+"},
      {Body(0, 8, 0, kButton), "Отпускание кнопки ЧП-"},
      {Body(0, 9, 0, kButton), "Ответственная команда ЧП"},
      {Body(0, 9, 1, kButton), "Подтверждена"},
      {Body(0, 9, 3, kButton), "Отменена"},
      {Body(0, 10, 1, kButton), "вызов"},
      {Body(0, 10, 0, kButton), "отмена вызова"},
      {Body(0, 10, 1, 0), ""},
      {Body(0, 11, 0, kButton), "Команда ЧП"},
      {Body(0, 11, 1, kButton), ""},
      {Body(0, 11, 2, kButton), ""},
      {Body(1, 12, 0, kSignal), "Режим: откл| \n" + ind + "код12 ДУ Н1"},
      {Body(1, 15, 3, kSignal), "Режим: ждёт| \n" + ind + "код15 ДУ Н1"},
      {Body(1, 13, 1, kSignal), "Режим:  |вкл\n" + ind + "код13 ДУ Н1"},
      {Body(1, 14, 1, kSwitch12), "Режим:  |вкл\n" + ind + "    12"},
      {Body(0, 17, 1, kRoute), "Набор маршрута 1-3-5"},
      {Body(0, 17, 1, kButton), ""},
      {Body(2, 18, 0, 5, 2), "Предупреждение ?? ?? ??\nкм 10 пк 20 v=30 l=40 n=50"},
      {Body(2, 18, 0, 5, 4), "Предупреждение ?? ?? ??"},
  };
  const int32_t t = At(0, 10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.body.code) + " flags " + std::to_string(c.body.flags));
    // Text already in the buffer shows that FormatRecord appends, and that its result counts the
    // added bytes without the seven of "before\n".
    std::string buffer = "before\n";
    int n = EventPro::FormatRecord(buffer, t, c.body);
    const std::string want = "02/09 10:20:30 " + c.text + "\n";
    EXPECT_EQ(buffer, "before\n" + want);
    EXPECT_EQ(n, static_cast<int>(want.size()));
  }
}

TEST_F(EventTextTest, ALineThatEndsInANewLineGetsNoSecond) {
  SetEventTextTable({{40, 0, "ready\n"}});
  EXPECT_EQ(Line(Body(1, 40, 1), At(0, 0, 0)), "02/09 00:00:00 ready\n");
}

TEST_F(EventTextTest, CodesWithoutTextGiveNoLine) {
  SetEventTextTable({{40, 0, "вход"}, {41, 0, "только вход"}});
  struct Case {
    EventBody body;
    const char* why;
  } cases[] = {
      {Body(1, 41, 0), "bit 0 clear and no second entry of the code"},
      {Body(1, 2, 1), "code 2: not a line of any writer"},
  };
  for (const Case& c : cases) {
    std::string buffer = "keep";
    EXPECT_EQ(EventPro::FormatRecord(buffer, At(0, 1, 0), c.body), 0) << c.why;
    EXPECT_EQ(buffer, "keep") << c.why;
  }
  EXPECT_NE(Read("serious.err").find("недопустимым кодом 2"), std::string::npos);
  // With an empty table even an unknown code gives no line. With entries loaded the same code 99
  // falls back to text 12393, as the template cases below show.
  SetEventTextTable({});
  std::string buffer = "keep";
  EXPECT_EQ(EventPro::FormatRecord(buffer, At(0, 1, 0), Body(1, 99, 1)), 0) << "no table loaded";
  EXPECT_EQ(buffer, "keep");
}

TEST_F(EventTextTest, WithoutHooksLinesHoldTheTimeOnly) {
  ProcessEventProHooks() = EventProHooks{};
  // Only the time is compared here, because what follows it differs by code. Code 7 is then
  // compared whole: without an object list nothing stands behind the time.
  for (int code : {0, 1, 4, 5, 7, 8, 12, 18})
    EXPECT_EQ(Line(Body(1, code, 1, kRoute, 3), At(0, 1, 2, 3)).substr(0, 15), "02/09 01:02:03 ") << code;
  EXPECT_EQ(Line(Body(1, 7, 1, kRoute), At(0, 1, 2, 3)), "02/09 01:02:03 \n");
}

// With bit 0 set the first entry of a code is used; with the bit clear, the entry right behind it,
// if that has the same code. Code 45 appears again two places later, with 46 between, so flags 0
// give an empty text. In a template %И stands for the object's name and %% for one percent sign,
// while %x and a percent sign at the end stay as they are.
TEST_F(EventTextTest, TemplatesByCodeAndBitZero) {
  // Texts in code page 866: 0x88 is "И", 0x8F 0xE3 0xE2 0xEC "Путь".
  SetEventTextTable({
      {40, 1, "%\x88 %%"},
      {40, 2, "\xE3\xE8\xF1\xAB"},  // "ушёл"
      {41, 0, "\x8F\xE3\xE2\xEC %\x88"},
      {42, 0, "a%xb%"},
      {43, 0, std::string(150, 'z')},
      {44, 0, std::string("abc\0def", 7)},
      {45, 0, "first"},
      {46, 0, "other"},
      {45, 0, "not next"},
      {47, 0, "%%%%\x88"},
  });
  // For 47 the pairs are taken from the left: %% and %% give two percent signs, and the И left
  // over is a plain letter. The 150 letters of 43 are cut to 100, and the text of 44 ends at its
  // NUL.
  struct Case {
    int code;
    uint32_t flags;
    std::string want;
  } cases[] = {
      {40, 1, "Н1 %"},
      {40, 0, "ушёл"},
      {41, 1, "Путь Н1"},
      {41, 0, ""},  // the next entry is of another code
      {42, 1, "a%xb%"},
      {43, 1, std::string(100, 'z')},
      {44, 1, "abc"},
      {45, 1, "first"},
      {45, 0, ""},  // only the entry right behind counts
      {47, 1, "%%И"},
      {99, 1, "Событие без описания %"},  // a language text, not converted from 866
      {99, 0, "Событие без описания %"},
  };
  for (const Case& c : cases) EXPECT_EQ(EventTemplateText(c.code, c.flags, "Н1"), c.want) << c.code << "/" << c.flags;
  EXPECT_EQ(Line(Body(1, 40, 3, kSignal), At(0, 5, 6, 7)), "02/09 05:06:07 Н1 %\n");
  SetEventTextTable({});
  EXPECT_EQ(EventTemplateText(99, 1, "Н1"), "") << "no table: not even 12393";
}

// ---- the query over a ring file ----

class EventQuery : public EventTextTest {
 protected:
  void SetUp() override {
    EventTextTest::SetUp();
    path_ = (folder_ / "system.pro").string();
    // Thirty days in seconds, far more than the few days a test fills. A failed ASSERT in SetUp
    // also keeps the test body from running.
    ASSERT_EQ(pro_.Open(path_, "QZ SystemPro", 30 * 86400), 0);
  }
  void TearDown() override {
    pro_.Close();
    EventTextTest::TearDown();
  }
  // Writes to the ring file and keeps a copy for Expected. Answers are compared in writing order,
  // so tests add their records in ascending time.
  void Add(int32_t time, const EventBody& body) {
    pro_.AddRecord(time, body);
    written_.push_back({time, body});
  }
  // The text of the block; checks its count and the NUL behind it.
  static std::string Take(HeapBlock block) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; the early return keeps a null block from being read.
    EXPECT_NE(block, nullptr);
    if (!block) return {};
    int32_t size = 0;
    const char* data = static_cast<const char*>(HeapBlockData(block, &size));
    std::string text(data, static_cast<size_t>(size));
    EXPECT_EQ(data[size], '\0');
    EXPECT_EQ(std::strlen(data), static_cast<size_t>(size));
    HeapFreeBlock(block);
    return text;
  }
  // The lines of the written records that `keep` selects, as FormatRecord
  // makes them, followed by "\r".
  std::string Expected(bool (*keep)(const EventRecord&, int32_t, int32_t), int32_t a, int32_t b,
                       const std::string& header = "") {
    std::string text = header;
    // keep is a plain function pointer, so a lambda passed here cannot capture locals; the bounds
    // reach it as a and b.
    for (const EventRecord& r : written_)
      if (keep(r, a, b)) EventPro::FormatRecord(text, r.time, r.body);
    return text + "\r";
  }
  // Every hour at :15 for four days: a command at station 3, a state change
  // at station 1, and every sixth hour a system event.
  void FillHours() {
    for (int day = 0; day < 4; ++day)
      for (int hour = 0; hour < 24; ++hour) {
        const int32_t t = At(day, hour, 15);
        Add(t, Body(0, 11, 0, kButton, 3));
        Add(t, Body(1, 1, hour & 1, kSwitch12, 1));
        if (hour % 6 == 0) Add(t, Body(2, 0, 1));
      }
  }
  std::string path_;
  EventPro pro_;
  std::vector<EventRecord> written_;
};

TEST_F(EventQuery, PeriodZeroTakesTheRecordsOfOneKindBetweenTheTimesInclusive) {
  FillHours();
  // Both bounds fall exactly on records, so an exclusive comparison at either end would lose one.
  // Hours 6 to 23 of day 1 are 18 records and hours 0 to 3 of day 2 are 4, together 22; the four
  // system events are at 06:15, 12:15, 18:15 and 00:15.
  const int32_t from = At(1, 6, 15), to = At(2, 3, 15);
  for (int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    std::string text = Take(pro_.QueryText(kind, from, to, 0, 0));
    // Static, so that the lambda can read it without a capture. It is assigned separately because
    // the initialiser of a static would run in the first round only.
    static int32_t wantKind;
    wantKind = kind;
    EXPECT_EQ(text, Expected([](const EventRecord& r, int32_t a, int32_t b) {
                return r.body.kind == wantKind && r.time >= a && r.time <= b;
              }, from, to));
    EXPECT_EQ(CountOf(text, "\n"), kind == 2 ? 4u : 22u);
  }
  EXPECT_EQ(Take(pro_.QueryText(0, At(9, 0, 0), At(9, 5, 0), 0, 0)), "\r") << "nothing in the period";
}

TEST_F(EventQuery, ShiftPeriodsCollectThatShiftOfEveryDay) {
  FillHours();
  // Three days: the shifts of days 0, 1 and 2 with the minutes of `from`.
  const int32_t from = At(0, 6, 30), to = At(2, 23, 0);
  // With the 30 minutes of `from`, shift 1 runs from 08:30 to 20:30 and so holds the records of
  // 09:15 to 20:15; shift 2 runs from 20:30 to 08:30 of the next day. Hours above 23 belong to
  // that next day: 32 stands for 08:15.
  struct Case {
    int period;
    int firstHour, lastHour;  // of the hourly records in each shift
  } cases[] = {{1, 9, 20}, {2, 21, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    std::string want;
    // Whole shifts follow one another day by day. Shift 2 of day 2 goes on to 08:15 of day 3, past
    // `to`: the end time picks the last day and does not cut its shift.
    for (int d = 0; d < 3; ++d)
      for (int h = c.firstHour; h <= c.lastHour; ++h)
        EventPro::FormatRecord(want, At(d, h, 15), Body(0, 11, 0, kButton, 3));
    EXPECT_EQ(Take(pro_.QueryText(0, from, to, c.period, 0)), want + "\r");
  }
  std::string day = Take(pro_.QueryText(0, from, to, 1, 0));
  EXPECT_LT(day.find("02/09 20:15"), day.find("03/09 09:15"));
  EXPECT_LT(day.find("03/09 20:15"), day.find("04/09 09:15"));
  EXPECT_EQ(day.find("05/09"), std::string::npos) << "to is on day 2";
}

TEST_F(EventQuery, ShiftEdgesBelongToTheShift) {
  const int32_t from = At(0, 6, 30), to = At(0, 23, 0);
  // The first and the last time lie one second outside the shift and must be missing; the two ends
  // themselves are included.
  for (int32_t t : {At(0, 8, 29, 59), At(0, 8, 30), At(0, 14, 0), At(0, 20, 30), At(0, 20, 30, 1)})
    Add(t, Body(0, 11, 0, kButton, 3));
  std::string text = Take(pro_.QueryText(0, from, to, 1, 0));
  EXPECT_EQ(text, "02/09 08:30:00 Команда ЧП\n02/09 14:00:00 Команда ЧП\n02/09 20:30:00 Команда ЧП\n\r");
}

TEST_F(EventQuery, PeriodThreeRunsFromDayToDayAtEightOnce) {
  FillHours();
  // From day 0 10:00 to day 2 12:00: day 0 08:00 to day 2 08:00, and nothing
  // of day 2 after 08:00 although `to` lies later that day.
  const int32_t from = At(0, 10, 0), to = At(2, 12, 0);
  std::string text = Take(pro_.QueryText(2, from, to, 3, 0));
  // The selection ignores its time arguments, hence the zeros: the bounds are 08:00 of the first
  // and the last day, not the times handed to the query.
  EXPECT_EQ(text, Expected([](const EventRecord& r, int32_t, int32_t) {
              return r.body.kind == 2 && r.time >= At(0, 8, 0) && r.time <= At(2, 8, 0);
            }, 0, 0));
  EXPECT_EQ(CountOf(text, "\n"), 8u);  // 12:15 and 18:15 of days 0 and 1, 00:15 and 06:15 of days 1 and 2
}

TEST_F(EventQuery, AStationFilterTakesItsEventsBehindAHeader) {
  FillHours();
  const int32_t from = At(0, 0, 0), to = At(0, 5, 59);
  const std::string header = "Протокол станции Алфеево\n" + std::string(40, '~') + "\n";
  // Station 0 means no filter and no header. With a station given, the header comes out even if no
  // event matches or the station has no name.
  struct Case {
    int32_t kind;
    int station;
    std::string want;
  } cases[] = {
      {0, 3,
       header + Expected([](const EventRecord& r, int32_t a, int32_t b) {
         return r.body.kind == 0 && r.time >= a && r.time <= b;
       }, from, to)},
      {0, 0, Expected([](const EventRecord& r, int32_t a, int32_t b) {
         return r.body.kind == 0 && r.time >= a && r.time <= b;
       }, from, to)},
      {1, 3, header + "\r"},  // the state changes are of station 1
      {1, 9, "Протокол станции (без названия)\n" + std::string(40, '~') + "\n\r"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Take(pro_.QueryText(c.kind, from, to, 0, c.station)), c.want) << c.kind << "/" << c.station;
}

TEST_F(EventQuery, TheTextIsCutAfterSixtyThousandCharacters) {
  // Lines of 40 characters: 1500 of them are exactly 60000, which is not
  // past the limit; the 1501st is.
  SetEventTextTable({{40, 0, std::string(24, 'x')}});
  const int32_t t0 = At(0, 0, 0);
  // 15 characters of time, 24 of text and the newline make 40. The counts below rest on this, so a
  // different length stops the test here.
  ASSERT_EQ(Line(Body(0, 40, 1), t0).size(), 40u);
  auto lines = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) EventPro::FormatRecord(text, t0 + i, Body(0, 40, 1));
    return text;
  };
  for (int i = 0; i < 1500; ++i) Add(t0 + i, Body(0, 40, 1));
  EXPECT_EQ(Take(pro_.QueryText(0, t0, t0 + 86399, 0, 0)), lines(1500) + "\r");

  // 1501 lines are 60040 characters: the line that passes the limit is kept whole, "..." follows,
  // and the other 1499 records are left out.
  for (int i = 1500; i < 3000; ++i) Add(t0 + i, Body(0, 40, 1));
  std::string text = Take(pro_.QueryText(0, t0, t0 + 86399, 0, 0));
  EXPECT_EQ(text, lines(1501) + "...\n\r");

  // The limit ends the shifts of later days too.
  text = Take(pro_.QueryText(0, t0 - 8 * 3600, t0 + 3 * 86400, 2, 0));
  // `from` is 16:00 on 1 September, so the first night shift, 20:00 to 08:00, already holds all
  // 3000 records, the last of them at 00:49:59.
  EXPECT_EQ(text, lines(1501) + "...\n\r");
}

TEST_F(EventQuery, LinesLongerThanTheFreeRoomGrowTheBlockEnough) {
  // A route list far longer than the block's steps of 2048: the line is
  // taken whole, and being past the limit it ends the text.
  g_longRoute.assign(5000, '7');
  Add(At(0, 1, 0), Body(0, 17, 1, kRoute));
  Add(At(0, 1, 1), Body(0, 17, 1, kRoute));
  const std::string one = "Набор маршрута " + g_longRoute + "\n";
  EXPECT_EQ(Take(pro_.QueryText(0, At(0, 0, 0), At(0, 2, 0), 0, 0)),
            "02/09 01:00:00 " + one + "02/09 01:01:00 " + one + "\r");

  // The hook supplies the list when a line is formatted, not when the record is written, so the
  // two records above now give far longer lines. The first passes the limit by itself and the
  // second is dropped.
  g_longRoute.assign(200000, '5');
  const std::string huge = "02/09 01:00:00 Набор маршрута " + g_longRoute + "\n";
  EXPECT_EQ(Take(pro_.QueryText(0, At(0, 0, 0), At(0, 2, 0), 0, 0)), huge + "...\n\r");
}

// A query between two writes must not disturb where the next record goes: the second answer holds
// both records, in order.
TEST_F(EventQuery, TheWriterGoesOnAfterAQuery) {
  Add(At(0, 1, 0), Body(0, 11, 0, kButton));
  Take(pro_.QueryText(0, At(0, 0, 0), At(0, 2, 0), 0, 0));
  Add(At(0, 1, 30), Body(0, 11, 0, kSwitch12));
  EXPECT_EQ(Take(pro_.QueryText(0, At(0, 0, 0), At(0, 2, 0), 0, 0)),
            "02/09 01:00:00 Команда ЧП\n02/09 01:30:00 Команда 12\n\r");
}

}  // namespace
