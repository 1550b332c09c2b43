// The fault description language: its text utilities and the translation
// of template and faults files into the fault manager.
#include "Lgk/FaultLanguage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "Lgk/FaultManager.h"
#include "Lgk/Heaven.h"

namespace {

// 27 December 2026, the game clock at the given hour (calendar seconds of
// the game's zone).
int32_t GameTimeAt(int hour) { return 1798329600 + hour * 3600; }

// Two stations; "Ч1", "Ч2" are sections of station 1 (class bit 1), "1" a
// switch of it, "Щ" a board of it (class bit 8, no train runs over it).
FaultLanguageWorld TwoStations(int32_t gameTime = GameTimeAt(12)) {
  FaultLanguageWorld w;
  w.gameTime = gameTime;
  w.stationCount = 2;
  // The key is the object's name followed by one byte holding the station number, which is why
  // "Ч1" can be 101 at station 1 and 201 at station 2. The result is the object's number, with its
  // class bits handed back through flags.
  w.findObject = [](const std::string& key, int32_t& flags) -> int32_t {
    static const std::map<std::string, std::pair<int32_t, int32_t>> objects = {
        {std::string("Ч1") + '\1', {101, 1}}, {std::string("Ч2") + '\1', {102, 1}},
        {std::string("Ч1") + '\2', {201, 1}}, {std::string("1") + '\1', {103, 4}},
        {std::string("Щ") + '\1', {104, 8}}};
    const auto it = objects.find(key);
    // Zero means that there is no such object, so no entry of the table may use it as a number;
    // flags is left untouched here.
    if (it == objects.end()) return 0;
    flags = it->second.second;
    return it->second.first;
  };
  return w;
}

// Keeps the whole report for tests that look at lines and texts, while Codes gives the error
// numbers in the order they were reported, so one comparison checks both how many errors came and
// which.
struct Translated {
  FaultLanguageReport report;
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const auto& e : report.errors) out.push_back(e.error.code);
    return out;
  }
};

// The faults read are added to the caller's manager, so cases that must not see each other's names
// use a fresh Heaven. The false passed on selects the faults form of the language; Templates below
// passes true.
Translated Faults(Heaven& h, const std::string& text, const FaultLanguageWorld& w = TwoStations()) {
  std::istringstream in(text);
  return {TranslateFaultLanguage(in, h, false, w)};
}
Translated Templates(Heaven& h, const std::string& text) {
  std::istringstream in(text);
  return {TranslateFaultLanguage(in, h, true, TwoStations())};
}

}  // namespace

// The last field is seconds and the one before it minutes, both held to 59 even when they stand
// alone, so "90" is refused with 11 while "59" passes. Hours may exceed a day: 25:59:59 is 90000 +
// 3540 + 59 = 93599. Code 8 is for a field that is missing, is not a number or does not fit.
TEST(FaultLanguageText, ParseDurationFormsAndErrors) {
  const struct { const char* text; int32_t seconds; int error; } cases[] = {
      {"1:30", 90, 0},       {"1:00:00", 3600, 0}, {"  59", 59, 0},  {"25:59:59", 93599, 0},
      {"90", 0, 11},         {"1:60", 0, 11},      {"60:00", 0, 11}, {"1:2:3:4", 0, 11},
      {"abc", 0, 8},         {"1:", 0, 8},         {"", 0, 8},       {"99999999999", 0, 8},
  };
  for (const auto& c : cases) {
    std::string_view cursor = c.text;
    if (c.error == 0) {
      EXPECT_EQ(ParseDuration(cursor), c.seconds) << c.text;
      // The parser moves the caller's view past what it read, so an empty view means that the
      // whole text was taken.
      EXPECT_TRUE(cursor.empty()) << c.text;
    } else {
      try {
        ParseDuration(cursor);
        ADD_FAILURE() << c.text;
      } catch (const ParseError& e) {
        EXPECT_EQ(e.code, c.error) << c.text;
      }
    }
  }
  std::string_view rest = "2:05 дальше";
  EXPECT_EQ(ParseDuration(rest), 125);
  // Parsing stops at the first character that cannot belong to the duration and leaves it, blank
  // included, for the caller to judge.
  EXPECT_EQ(rest, " дальше");
}

TEST(FaultLanguageText, CleaningNormalisingAndNumbers) {
  std::string line = " \t ШАБЛОН:  Имя  // примечание \n";
  // Stripping removes the comment, the outer blanks and the line end but keeps the two blanks
  // inside; collapsing inner blanks is the work of NormaliseBlanks.
  EXPECT_EQ(StripLineCommentInPlace(line), "ШАБЛОН:  Имя");
  EXPECT_EQ(SkipLineComment("// всё"), "");
  EXPECT_TRUE(IsBlankLine(" \t\n"));
  EXPECT_FALSE(IsBlankLine(" x"));
  EXPECT_EQ(NormaliseBlanks("  маневровый \t поезд "), "маневровый поезд");
  // A blank ends the number and the words after it are ignored, but a letter directly after a
  // digit, as in "12a", is an error. 4294967296 is one more than 32 bits can hold.
  EXPECT_EQ(ParseNumber(" 2000 км"), 2000);
  for (const char* bad : {"ABC", "12a", "", "4294967296"}) EXPECT_THROW(ParseNumber(bad), ParseError) << bad;
}

TEST(FaultLanguageText, ReplaceAndSourceTime) {
  std::string t = "!А! и !А!";
  // An empty replacement changes nothing; it does not delete the mark.
  FaultLanguageReplace(t, "!А!", "");
  EXPECT_EQ(t, "!А! и !А!");
  // The new text contains the mark it replaces, so the search must go on behind the inserted text.
  // Starting again from the front would find the mark for ever.
  FaultLanguageReplace(t, "!А!", "!А!!");
  EXPECT_EQ(t, "!А!! и !А!!");

  const time_t base = GameTimeAt(10);
  auto formatted = [](time_t v) {
    tm tmv{};
    localtime_r(&v, &tmv);
    char b[64];
    strftime(b, sizeof b, "%H:%M %d.%m.%Y", &tmv);
    return std::string(b);
  };
  // The offset is a duration in the form ParseDuration reads, added or taken away: +1:30:00 is
  // 5400 seconds and -30:00 is 1800.
  std::string text = "в !ВРЕМЯ_ТЕК! и !ВРЕМЯ_ТЕК+1:30:00! и !ВРЕМЯ_ТЕК-30:00!";
  FaultLanguageSourceTime(text, "!ВРЕМЯ_ТЕК!", base);
  EXPECT_EQ(text, "в " + formatted(base) + " и " + formatted(base + 5400) + " и " + formatted(base - 1800));
  // A bad sign stops the replacing; what was replaced stays.
  std::string bad = "!ВРЕМЯ_ТЕК! !ВРЕМЯ_ТЕК*5! !ВРЕМЯ_ТЕК!";
  FaultLanguageSourceTime(bad, "!ВРЕМЯ_ТЕК!", base);
  EXPECT_EQ(bad, formatted(base) + " !ВРЕМЯ_ТЕК*5! !ВРЕМЯ_ТЕК!");
  // Without the closing exclamation mark the text is not a complete time mark, so it stays as
  // written.
  std::string open = "!ВРЕМЯ_ТЕК+1:00";
  FaultLanguageSourceTime(open, "!ВРЕМЯ_ТЕК!", base);
  EXPECT_EQ(open, "!ВРЕМЯ_ТЕК+1:00");
}

TEST(FaultLanguageFaults, StartTimeRollsToTheNextDayOnlyWhenMoreThanTwelveHoursPast) {
  // At 21:00 the time 08:00 lies 13 hours back and moves to the next day; at 19:00 it lies 11
  // hours back and stays today, already past. A written date is used as given first: 1 March is
  // 301 days before 27 December, and being more than twelve hours past it too gains one day.
  const struct { int gameHour; const char* value; int32_t expected; } cases[] = {
      {21, "08:00", GameTimeAt(24 + 8)},
      {19, "08:00", GameTimeAt(8)},
      {12, "13:15", GameTimeAt(13) + 900},
      {12, "08:00 28.12", GameTimeAt(24 + 8)},
      {12, "08:00 01.03", GameTimeAt(8) - 301 * 86400 + 86400},  // 1 March, long past: a day later
  };
  for (const auto& c : cases) {
    Heaven h(nullptr);
    const Translated t = Faults(h, std::string("НЕИСПРАВНОСТЬ: А\nОБЪЕКТЫ: Ч1(1)\nНАЧИНАЕТСЯ С: ") + c.value + "\n",
                                TwoStations(GameTimeAt(c.gameHour)));
    // The message after the condition is evaluated only when the assertion fails, so front() is
    // not called on an empty list.
    ASSERT_TRUE(t.report.errors.empty()) << c.value << " " << t.report.errors.front().error.code;
    ASSERT_NE(h.FindByName("А"), nullptr) << c.value;
    EXPECT_EQ(h.FindByName("А")->start, c.expected) << c.value << " at " << c.gameHour;
  }
  // The form is strict: two digits for each part, a colon in the time, a date that exists in the
  // calendar and nothing stuck to the end. Each breach is code 11 and the whole fault is dropped,
  // not just its start time.
  for (const char* bad : {"8:00", "08-00", "25:00", "08:00 31.02", "08:00 1.3", "08:00 xx.yy", "08:00x"}) {
    Heaven h(nullptr);
    const Translated t = Faults(h, std::string("НЕИСПРАВНОСТЬ: А\nОБЪЕКТЫ: Ч1(1)\nНАЧИНАЕТСЯ С: ") + bad + "\n");
    EXPECT_EQ(t.Codes(), std::vector<int>{11}) << bad;
    EXPECT_EQ(h.Count(), 0u) << bad;
  }
  Heaven h(nullptr);
  // The second start line is refused with 12 although its value is valid: a block may set its
  // start once.
  EXPECT_EQ(Faults(h, "НЕИСПРАВНОСТЬ: А\nОБЪЕКТЫ: Ч1(1)\nНАЧИНАЕТСЯ С: 08:00\nНАЧИНАЕТСЯ С: 09:00\n").Codes(),
            std::vector<int>{12});
}

TEST(FaultLanguageFaults, ObjectListsAndTheirErrors) {
  Heaven h(nullptr);
  // Text after the last closing bracket is ignored, and the objects are kept in the order written.
  ASSERT_TRUE(Faults(h, "НЕИСПРАВНОСТЬ: Две\nОБЪЕКТЫ: Ч1(1), Ч2(1) лишнее\n").report.errors.empty());
  EXPECT_EQ(h.FindByName("Две")->objects, (std::vector<int32_t>{101, 102}));

  // The station in brackets runs from 1 to stationCount, so 0 and 3 are refused when there are
  // two. Code 7 is for a missing name or bracket, 9 for a name the station lacks. In "Ч1(1),1(1)"
  // both objects exist, but their classes differ, bit 1 against bit 4, which gives 14.
  const struct { const char* list; int error; int line; } cases[] = {
      {"Ч1", 7, 2}, {"Ч1(0)", 8, 2}, {"Ч1(3)", 8, 2}, {"Ч1(x)", 8, 2}, {"(1)", 7, 2},
      {"Ч9(1)", 9, 2}, {"Ч1(1),1(1)", 14, 2}, {"Ч1(99999999999)", 8, 2},
  };
  for (const auto& c : cases) {
    Heaven one(nullptr);
    const Translated t = Faults(one, std::string("НЕИСПРАВНОСТЬ: А\nОБЪЕКТЫ: ") + c.list + "\n");
    // This must be an ASSERT: the next line reads errors[0], which has to exist.
    ASSERT_EQ(t.Codes(), std::vector<int>{c.error}) << c.list;
    EXPECT_EQ(t.report.errors[0].error.line, c.line) << c.list;
    EXPECT_EQ(one.Count(), 0u) << c.list;
  }
  // A block with a name but no objects is not finished.
  Heaven none(nullptr);
  EXPECT_EQ(Faults(none, "НЕИСПРАВНОСТЬ: А\n").Codes(), std::vector<int>{6});
}

TEST(FaultLanguageFaults, AnErrorSkipsToTheNextFaultAndTheRestIsMade) {
  Heaven h(nullptr);
  // The store is filled by hand, so this test depends on the faults translation alone. The comment
  // set here later shows that a fault inherits from the template it names.
  h.Templates().Add([] {
    BlankFault_t t;
    t.names = {"Занятость"};
    t.comment = "из шаблона";
    return t;
  }());
  const Translated t = Faults(h,
                              "НЕИСПРАВНОСТЬ: Первая\n"
                              "ШАБЛОН: Нет такого\n"
                              "ОБЪЕКТЫ: Ч1(1)\n"
                              "НЕИСПРАВНОСТЬ: Вторая // после ошибки\n"
                              "ШАБЛОН: Занятость\n"
                              "ОБЪЕКТЫ: Ч2(1)\n"
                              "НЕИСПРАВНОСТЬ: Вторая\n"
                              "ОБЪЕКТЫ: Ч1(1)\n"
                              "НЕИСПРАВНОСТЬ: Третья\n"
                              "ОБЪЕКТЫ: Ч1(2)\n"
                              "КРИТЕРИИ: лишнее\n"
                              "НЕИСПРАВНОСТЬ: Четвёртая\n"
                              "ШАБЛОН: СХОД\n"
                              "ОБЪЕКТЫ: Ч1(2)\n");
  ASSERT_EQ(t.Codes(), (std::vector<int>{36, 3, 5, 36}));
  EXPECT_EQ(t.report.errors[0].error.line, 2);
  EXPECT_EQ(t.report.errors[1].error.line, 7);
  EXPECT_EQ(t.report.errors[2].error.line, 11);
  // The report keeps the line as it was read, line end included; cleaning is left to
  // FaultLanguageErrorText.
  EXPECT_EQ(t.report.errors[1].line, "НЕИСПРАВНОСТЬ: Вторая\n");
  EXPECT_EQ(h.FindByName("Первая"), nullptr);
  ASSERT_NE(h.FindByName("Вторая"), nullptr);
  EXPECT_EQ(h.FindByName("Вторая")->objects, std::vector<int32_t>{102});
  EXPECT_EQ(h.FindByName("Вторая")->comment, "из шаблона");
  EXPECT_EQ(h.FindByName("Третья"), nullptr);
  // A required template cannot make a fault from a file: "СХОД" is one, but
  // it is not in this store, so the name is unknown first.
  EXPECT_EQ(h.FindByName("Четвёртая"), nullptr);
  EXPECT_EQ(h.Count(), 1u);
}

TEST(FaultLanguageFaults, RequiredTemplatesCannotMakeAFault) {
  Heaven h(nullptr);
  BlankFault_t t;
  t.names = {"СХОД"};
  // The template has to be in the store: a missing one would give 36 before the check for required
  // templates, code 50, is reached.
  h.Templates().Add(t);
  const Translated r = Faults(h, "НЕИСПРАВНОСТЬ: А\nШАБЛОН: СХОД\nОБЪЕКТЫ: Ч1(1)\nНЕИСПРАВНОСТЬ: Б\nОБЪЕКТЫ: Ч1(1)\n");
  // The error of the first block's end is reported on the line that ended
  // it, and that block is skipped too.
  ASSERT_EQ(r.Codes(), std::vector<int>{50});
  EXPECT_EQ(r.report.errors[0].error.line, 4);
  EXPECT_EQ(h.Count(), 0u);
}

TEST(FaultLanguageFaults, ALineLongerThanAReadIsTwoLines) {
  Heaven h(nullptr);
  // The 1023 blanks fill one read exactly, so the heading begins the next read and is recognised
  // as a line of its own. The blank piece before it is harmless inside the block of "А".
  const std::string longLine = std::string(1023, ' ') + "НЕИСПРАВНОСТЬ: Б\n";
  const Translated t = Faults(h, "НЕИСПРАВНОСТЬ: А\nОБЪЕКТЫ: Ч1(1)\n" + longLine + "ОБЪЕКТЫ: Ч2(1)\n");
  EXPECT_TRUE(t.report.errors.empty());
  EXPECT_NE(h.FindByName("А"), nullptr);
  EXPECT_NE(h.FindByName("Б"), nullptr);
  // A very long line of text is read in pieces, each a line of its own:
  // an error on each piece, never a stop.
  Heaven g(nullptr);
  const Translated u = Faults(g, std::string(3000, 'x') + "\n");
  // The 3000 letters give one error in all: after the first piece the translator is looking for
  // the next fault heading, and the later pieces are passed over.
  EXPECT_EQ(u.Codes(), (std::vector<int>{5}));
  for (const auto& e : u.report.errors) EXPECT_LE(e.line.size(), 1023u);
}

TEST(FaultLanguageTemplates, ClassTypesCommentAndRepeats) {
  Heaven h(nullptr);
  const Translated t = Templates(h,
                                 "ШАБЛОН:  Занятость   участка\n"
                                 "КЛАСС: участок\n"
                                 "ТИП: изолированный, поездной, приближения, неизвестный\n"
                                 "КОММЕНТАРИЙ: Участок\n"
                                 "  занят.\n"
                                 "КРИТЕРИИ:\n"
                                 ".состояние = <свободен>\n"
                                 "ПРОТОКОЛИРОВАНИЕ: {ДУ-46, экран}\n"
                                 "ШАБЛОН: Стрелка\n"
                                 "ТИП: одиночная\n"
                                 "КОММЕНТАРИЙ: раз\n"
                                 "КОММЕНТАРИЙ: два\n"
                                 "ШАБЛОН: Занятость участка\n"
                                 "ШАБЛОН: Последний\n");
  const BodyFault* section = h.Templates().FindByName("Занятость участка");
  ASSERT_NE(section, nullptr);
  // The name is found with single blanks although the file has several, because names are
  // normalised when stored. That is also why the later "Занятость участка" counts as a repeat and
  // gives 3.
  EXPECT_EQ(section->faultClass, 1);
  // Four words leave two numbers and no error is reported, so a word in the type list can add
  // nothing without spoiling the template.
  EXPECT_EQ(section->types, (std::vector<int32_t>{1, 2}));
  // A comment runs on until the next heading. Its lines are trimmed and joined with nothing
  // between them, so the two words meet without a blank.
  EXPECT_EQ(section->comment, "Участокзанят.");
  EXPECT_EQ(section->templateName, "Занятость участка");
  EXPECT_EQ(section->criteriaText, ".состояние = <свободен>\n");
  // After an error the template file resumes at its next template.
  EXPECT_EQ(t.Codes(), (std::vector<int>{34, 3}));
  // The error 34 drops its whole template, not just the line it stands on, and the name stays
  // free.
  EXPECT_EQ(h.Templates().FindByName("Стрелка"), nullptr);
  EXPECT_NE(h.Templates().FindByName("Последний"), nullptr);
}

TEST(FaultLanguageTemplates, ADuplicateTemplateNameIsRefused) {
  Heaven h(nullptr);
  const Translated t = Templates(h, "ШАБЛОН: А\nКЛАСС: пе\nТИП: грузовой, одиночная\nШАБЛОН: А\n");
  EXPECT_EQ(t.Codes(), std::vector<int>{3});
  ASSERT_NE(h.Templates().FindByName("А"), nullptr);
  // The refused repeat leaves the first template as it was, its type list included, and the store
  // still holds one entry.
  EXPECT_EQ(h.Templates().FindByName("А")->types, std::vector<int32_t>{8});
  EXPECT_EQ(h.Templates().Count(), 1u);
}

TEST(FaultLanguageTemplates, JournalSets) {
  // An empty value is allowed, but names need braces: bare text or text after the closing brace
  // gives 5, a missing closing brace 39 and an unknown journal 40. A second list in the same
  // template is refused with 38 even when it equals the first.
  const struct { const char* value; std::vector<int> errors; } cases[] = {
      {"{ДУ-46, ВТ-100, экран}", {}}, {"", {}},          {"ДУ-46", {5}},
      {"{ДУ-46", {39}},               {"{ДУ-47}", {40}}, {"{экран} лишнее", {5}},
  };
  for (const auto& c : cases) {
    Heaven h(nullptr);
    EXPECT_EQ(Templates(h, std::string("ШАБЛОН: А\nПРОТОКОЛИРОВАНИЕ: ") + c.value + "\n").Codes(), c.errors) << c.value;
  }
  Heaven h(nullptr);
  EXPECT_EQ(Templates(h, "ШАБЛОН: А\nПРОТОКОЛИРОВАНИЕ: {экран}\nПРОТОКОЛИРОВАНИЕ: {экран}\n").Codes(),
            std::vector<int>{38});
}

TEST(FaultLanguagePhrases, CriteriaCodesValuesAndNegation) {
  // A leading exclamation mark is recorded in negate, while != is a criterion of its own kind with
  // negate left 0. In the same way the sign after .пе.номер picks the first number, 12 for = and
  // 13 for >. The value "20 00" fails with 5: ParseNumber would stop at the blank, but a criterion
  // allows nothing after its value.
  const struct { const char* line; FaultCriterion expected; int error; } cases[] = {
      {"!.состояние = <занят>", {1, 1, 1, 0, 1}, 0},
      {".состояние != <свободен>", {2, 1, 0, 0, 0}, 0},
      {".состояние=<моргание>", {1, 1, 128, 0, 0}, 0},
      {".пе.номер > 2000", {13, 2, 2000, 0, 0}, 0},
      {".пе.номер = 2000", {12, 2, 2000, 0, 0}, 0},
      {".пе.тип = <грузовой>", {11, 2, 5, 0, 0}, 0},
      {".переход_в_состояние = <ДА>", {9, 1, 1, 0, 0}, 0},
      {".пе.номер > ABC", {}, 8},
      {".пе.номер > 20 00", {}, 5},
      {".пе.цвет = 1", {}, 5},
      {".пе.номер ~ 1", {}, 5},
  };
  for (const auto& c : cases) {
    Heaven h(nullptr);
    const Translated t = Templates(h, std::string("ШАБЛОН: А\nКРИТЕРИИ:\n") + c.line + "\n");
    if (c.error != 0) {
      EXPECT_EQ(t.Codes(), std::vector<int>{c.error}) << c.line;
      // A refused line has no criterion to compare, so these cases end with the code.
      continue;
    }
    ASSERT_TRUE(t.report.errors.empty()) << c.line;
    const BodyFault* a = h.Templates().FindByName("А");
    ASSERT_EQ(a->criteria.size(), 1u) << c.line;
    const FaultCriterion got = a->criteria[0];
    EXPECT_EQ(got.type, c.expected.type) << c.line;
    EXPECT_EQ(got.subject, c.expected.subject) << c.line;
    EXPECT_EQ(got.value, c.expected.value) << c.line;
    EXPECT_EQ(got.negate, c.expected.negate) << c.line;
    // Beside the translated form the template keeps the line as the user wrote it, blanks and
    // exclamation mark included, and ends it with one newline.
    EXPECT_EQ(a->criteriaText, std::string(c.line) + "\n") << c.line;
  }
}

TEST(FaultLanguagePhrases, BehaviourStepsAndTheirRepeats) {
  Heaven h(nullptr);
  const Translated t = Templates(h,
                                 "ШАБЛОН: А\n"
                                 "ПОВЕДЕНИЕ ОБЪЕКТА:\n"
                                 "Управление объектом (<занят>,<занят,свободен>)\n"
                                 "Пауза 1:30\n"
                                 "Управление объектом (<текущее>,<текущее>)\n"
                                 "ПОВЕДЕНИЕ ПЕ:\n"
                                 "Ограничение скорости 25\n"
                                 "Пауза 10\n"
                                 "Управление пе (<стоп>,<стоп,старт>)\n");
  ASSERT_TRUE(t.report.errors.empty());
  const BodyFault* a = h.Templates().FindByName("А");
  ASSERT_EQ(a->objectBehaviour.size(), 3u);
  EXPECT_EQ(a->objectBehaviour[0].Kind(), kStepControl);
  EXPECT_EQ(a->objectBehaviour[0].targetState, 1);
  // The first bracket gives the state to set and the second the list of states kept with the step,
  // in the written order: занят is 1 and свободен is 0, so the list is 1, 0.
  EXPECT_EQ(a->objectBehaviour[0].states, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(a->objectBehaviour[1].Kind(), kStepPause);
  EXPECT_EQ(a->objectBehaviour[1].duration, 90);
  ASSERT_EQ(a->unitBehaviour.size(), 3u);
  EXPECT_EQ(a->unitBehaviour[0].Kind(), kStepSpeedLimit);
  EXPECT_EQ(a->unitBehaviour[0].speed, 25);
  EXPECT_EQ(a->unitBehaviour[0].unitFlag, 1);
  EXPECT_EQ(a->unitBehaviour[2].targetState, 0);

  // The state to set must itself be in the list: <занят>,<занят> is accepted above,
  // <занят>,<свободен> gives 25. A missing second part or missing brackets give 18, and an unknown
  // state 24. <исправен> belongs to repairs, so a behaviour refuses it with 45.
  const struct { const char* lines; int error; } bad[] = {
      {"Пауза 10\nПауза 20\n", 32},
      {"Управление объектом (<занят>,<занят>)\nУправление объектом (<свободен>,<свободен>)\n", 31},
      {"Управление объектом (<исправен>)\n", 45},
      {"Управление объектом (<занят>)\n", 18},
      {"Управление объектом <занят>,<занят>\n", 18},
      {"Управление объектом (<синий>,<синий>)\n", 24},
      {"Управление объектом (<занят>,<свободен>)\n", 25},
      {"Прыжок\n", 5},
  };
  for (const auto& c : bad) {
    Heaven one(nullptr);
    EXPECT_EQ(Templates(one, std::string("ШАБЛОН: А\nПОВЕДЕНИЕ ОБЪЕКТА:\n") + c.lines).Codes(),
              std::vector<int>{c.error})
        << c.lines;
  }
  for (const char* line : {"Ограничение скорости быстро", "Управление пе (<исправен>,<стоп>)"}) {
    Heaven one(nullptr);
    // Just the number of errors is checked here, so the exact codes of these two lines may change
    // without failing the test.
    EXPECT_EQ(Templates(one, std::string("ШАБЛОН: А\nПОВЕДЕНИЕ ПЕ:\n") + line + "\n").Codes().size(), 1u) << line;
  }
}

TEST(FaultLanguagePhrases, UnitCriteriaNeedObjectsThatTrainsRunOver) {
  // The third case fails because Щ has class bit 8, an object no train runs over, so a criterion
  // on the train can never apply to it (15). Its own state may still be tested, as the second case
  // shows.
  const struct { const char* objects; const char* criterion; std::vector<int> codes; } cases[] = {
      {"Ч1(1)", ".пе.номер > 2000", {}},
      {"Щ(1)", ".состояние = <вкл>", {}},
      {"Щ(1)", ".пе.номер > 2000", {15}},
      {"Ч1(1)", ".пе.скорость > 40", {}},
  };
  for (const auto& c : cases) {
    Heaven h(nullptr);
    // The result is not looked at here, but a template that failed to load would still show: the
    // fault naming it would then report 36.
    Templates(h, "ШАБЛОН: Т\nПОВЕДЕНИЕ ОБЪЕКТА:\nПауза 1:00\n");
    const Translated t = Faults(h, std::string("НЕИСПРАВНОСТЬ: Н\nШАБЛОН: Т\nОБЪЕКТЫ: ") + c.objects +
                                       "\nНАЧИНАЕТСЯ С: 13:00\nКРИТЕРИИ:\n" + c.criterion + "\n");
    EXPECT_EQ(t.Codes(), c.codes) << c.objects << " " << c.criterion;
  }
}

TEST(FaultLanguagePhrases, RepairServicesAndTheirSteps) {
  // A step that opens a document is accepted only when the file exists, so a real one is made. The
  // stream is closed by the end of its block before the translator looks for the file.
  const std::filesystem::path document = std::filesystem::temp_directory_path() / "repair-instruction.txt";
  { std::ofstream(document) << "x"; }
  Heaven h(nullptr);
  const Translated t = Templates(h,
                                 "ШАБЛОН: А\n"
                                 "ПРОТОКОЛИРОВАНИЕ: {ДУ-46}\n"
                                 "ДЕЙСТВИЯ ПО УСТРАНЕНИЮ:\n"
                                 "* Вызов ШН\n"
                                 "- Действие (прибытие)\n"
                                 "- Синхронизация (встреча, <ждём ПД>)\n"
                                 "- Пауза 10:00\n"
                                 "- Действие (диагноз{экран,ВТ-100},<Обрыв перемычки>)\n"
                                 "- Управление объектом (<исправен>)\n"
                                 "- Сигнал (<разрешение_на_ремонт> ждать)\n"
                                 "- Установить замок\n"
                                 "- Действие (итог,<Исправлено>)\n"
                                 "* Извещение ДНЦ\n"
                                 "* Автовызов ПД\n"
                                 "- Синхронизация (встреча)\n"
                                 "- Сигнал (<любой> послать)\n"
                                 "- Выполнить " + document.string() + "\n"
                                 "- Ждать <+>\n");
  // The file is removed before the assertions, because a failing ASSERT leaves the test at once
  // and would leave the file behind.
  std::filesystem::remove(document);
  ASSERT_TRUE(t.report.errors.empty()) << t.Codes().front();
  const BodyFault* a = h.Templates().FindByName("А");
  ASSERT_EQ(a->repairs.size(), 3u);
  const RepairGroup& shn = a->repairs[0];
  EXPECT_EQ(shn.duty, "ШН");
  EXPECT_EQ(shn.flag, 0);
  struct Expected { int32_t kind; uint32_t message; uint32_t journals; const char* text; const char* argument; };
  // A message step without its own journals takes those of the template: прибытие and итог get 1
  // for ДУ-46, while диагноз{экран,ВТ-100} gets 4 + 2 = 6. The message kinds are 2 for прибытие, 3
  // for диагноз and 4 for итог. прибытие brings its own text, and a signal that is waited for is
  // stored with a plus sign after its name.
  const Expected steps[] = {
      {kStepMessage, 2, 1, "Прибытие на место неисправности", ""},
      {kStepSync, 0, 0, "встреча", "ждём ПД"},
      {kStepPause, 0, 0, "", ""},
      {kStepMessage, 3, 6, "Обрыв перемычки", ""},
      {kStepControl, 0, 0, "", ""},
      {kStepWaitSignal, 0, 0, "разрешение_на_ремонт+", ""},
      {kStepSetLock, 0, 0, "", ""},
      {kStepMessage, 4, 1, "Исправлено", ""},
  };
  // The sizes must agree before the loop, which indexes both lists by the same number.
  ASSERT_EQ(shn.steps.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(shn.steps[i].Kind(), steps[i].kind) << i;
    EXPECT_EQ(shn.steps[i].messageKind, steps[i].message) << i;
    EXPECT_EQ(shn.steps[i].protocolFlags, steps[i].journals) << i;
    EXPECT_EQ(shn.steps[i].text, steps[i].text) << i;
    EXPECT_EQ(shn.steps[i].argument, steps[i].argument) << i;
  }
  EXPECT_EQ(shn.steps[2].duration, 600);
  EXPECT_EQ(shn.steps[4].targetState, -1) << "the repair sets the object right";
  // The notification that got no step has its default one.
  EXPECT_EQ(a->repairs[1].flag, 2);
  ASSERT_EQ(a->repairs[1].steps.size(), 1u);
  EXPECT_EQ(a->repairs[1].steps[0].Kind(), kStepMessage);
  const RepairGroup& pd = a->repairs[2];
  EXPECT_EQ(pd.flag, 1);
  ASSERT_EQ(pd.steps.size(), 4u);
  EXPECT_EQ(pd.steps[1].Kind(), kStepSendSignal);
  // <любой> may be sent, as here, but not waited for: the list below refuses that with 61.
  EXPECT_EQ(pd.steps[1].text, "любой");
  EXPECT_EQ(pd.steps[2].Kind(), kStepOpenDocument);
  EXPECT_EQ(pd.steps[2].text, document.string());
  EXPECT_EQ(pd.steps[3].targetState, 2);

  // Code 20 covers a service left without steps and a step with no service before it. A meeting
  // name may appear once in a service (17), though two services share it when they wait for each
  // other. A second итог gives 41, or 33 when both name the same journal in braces. прибытие has a
  // fixed text, so giving one is refused (42), whereas итог without a text gives 26.
  const struct { const char* lines; int error; } bad[] = {
      {"* Вызов ШН\n- Пауза 1:00\n- Пауза 2:00\n", 32},
      {"* Вызов ШН\n* Вызов ПД\n", 20},
      {"* Автовызов ШН\n* Вызов ПД\n", 20},
      {"* Вызов ШЧ\n", 29},
      {"* Вызов ШН\n- Пауза 1:00\n* Вызов ШН\n", 19},
      {"- Пауза 1:00\n", 20},
      {"* Вызов ШН\n- Синхронизация встреча\n", 22},
      {"* Вызов ШН\n- Синхронизация (в)\n- Пауза 1:00\n- Синхронизация (в)\n", 17},
      {"* Вызов ШН\n- Синхронизация (в, ждём)\n", 26},
      {"* Вызов ШН\n- Действие (итог,<а>)\n- Действие (итог,<б>)\n", 41},
      {"* Вызов ШН\n- Действие (итог{экран},<а>)\n- Действие (итог{экран},<б>)\n", 33},
      {"* Вызов ШН\n- Действие (отъезд)\n", 35},
      {"* Вызов ШН\n- Действие прибытие\n", 5},
      {"* Вызов ШН\n- Действие (прибытие,<а>)\n", 42},
      {"* Вызов ШН\n- Действие (итог{экран})\n", 26},
      {"* Вызов ШН\n- Действие (итог{почта},<а>)\n", 40},
      {"* Вызов ШН\n- Управление объектом (<занят>,<занят>)\n* Вызов ПД\n- Управление объектом (<исправен>)\n", 27},
      {"* Вызов ШН\n- Управление объектом (<исправен>)\n- Управление объектом (<исправен>)\n", 31},
      {"* Вызов ШН\n- Сигнал (<любой> ждать)\n", 61},
      {"* Вызов ШН\n- Сигнал (<прибытие_депо> ответить)\n", 43},
      {"* Вызов ШН\n- Сигнал прибытие_депо\n", 43},
      {"* Вызов ШН\n- Выполнить /nonexistent/instruction.txt\n", 62},
      {"* Вызов ШН\n- Установить щит сейчас\n", 5},
      {"* Вызов ШН\n- Ждать <синий>\n", 52},
      {"* Вызов ШН\n- Прыгнуть\n", 5},
  };
  for (const auto& c : bad) {
    Heaven one(nullptr);
    EXPECT_EQ(Templates(one, std::string("ШАБЛОН: А\nДЕЙСТВИЯ ПО УСТРАНЕНИЮ:\n") + c.lines).Codes(),
              std::vector<int>{c.error})
        << c.lines;
  }
  // The same waiting step that was accepted in the long template above is refused with 54 once the
  // template has a behaviour for the unit.
  Heaven unit(nullptr);
  EXPECT_EQ(Templates(unit, "ШАБЛОН: А\nПОВЕДЕНИЕ ПЕ:\nПауза 1:00\nДЕЙСТВИЯ ПО УСТРАНЕНИЮ:\n* Вызов ШН\n- Ждать <+>\n")
                .Codes(),
            std::vector<int>{54});
}

TEST(FaultLanguagePhrases, ABehaviourRunsOnlyAFileThatExists) {
  const std::filesystem::path document = std::filesystem::temp_directory_path() / "behaviour-picture.txt";
  { std::ofstream(document) << "x"; }
  Heaven h(nullptr);
  const Translated t =
      Templates(h, "ШАБЛОН: А\nПОВЕДЕНИЕ ОБЪЕКТА:\nВыполнить " + document.string() + "\nПауза 1:00\n");
  // The removal also prepares the second half of the test, where the same path must no longer
  // exist and the step is refused with 62.
  std::filesystem::remove(document);
  ASSERT_TRUE(t.report.errors.empty());
  const BodyFault* a = h.Templates().FindByName("А");
  ASSERT_EQ(a->objectBehaviour.size(), 2u);
  EXPECT_EQ(a->objectBehaviour[0].Kind(), kStepOpenDocument);
  EXPECT_EQ(a->objectBehaviour[0].text, document.string());
  Heaven missing(nullptr);
  EXPECT_EQ(Templates(missing, "ШАБЛОН: А\nПОВЕДЕНИЕ ОБЪЕКТА:\nВыполнить " + document.string() + "\n").Codes(),
            std::vector<int>{62});
}

TEST(FaultLanguageSample, TheLessonsFilesReadWithoutErrors) {
  Heaven h(nullptr);
  // The templates are translated before the faults, because a fault that names a template not yet
  // in the store is refused.
  std::ifstream templates(std::string(VEL_SAMPLE_DIR) + "/lesson/fault_templates.txt", std::ios::binary);
  ASSERT_TRUE(templates);
  FaultLanguageWorld world = TwoStations(1725264000);  // 02.09.2024 08:00, the sample's start
  // Replaces the lookup of TwoStations with one that knows a single object of station 1. The
  // stations and the clock given above stay in force.
  world.findObject = [](const std::string& key, int32_t& flags) -> int32_t {
    flags = 0;
    return key == std::string("4СП") + '\1' ? 504 : 0;
  };
  // Each error is reported with its line, so a broken sample shows everything wrong with it in one
  // run.
  for (const FaultLanguageError& e : TranslateFaultLanguage(templates, h, true, world).errors)
    ADD_FAILURE() << "error " << e.error.code << " at: " << e.line;
  const BodyFault* section = h.Templates().FindByName("Занятость участка");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->objectBehaviour.size(), 1u);
  ASSERT_EQ(section->repairs.size(), 1u);
  EXPECT_EQ(section->repairs[0].duty, "ШН");
  EXPECT_EQ(section->repairs[0].steps.size(), 4u);
  // Of the four repair steps just the pause of 10:00 has a length, which makes 600 seconds.
  EXPECT_EQ(section->RepairDuration(), 600);
  EXPECT_NE(h.Templates().FindByName("Потеря контроля стрелки"), nullptr);
  std::ifstream faults(std::string(VEL_SAMPLE_DIR) + "/lesson/faults.txt", std::ios::binary);
  EXPECT_TRUE(TranslateFaultLanguage(faults, h, false, world).errors.empty());
  ASSERT_EQ(h.Count(), 1u);
  EXPECT_EQ(h.At(0)->objects, std::vector<int32_t>{504});
  // One minute after the clock set above: 1725264000 + 60.
  EXPECT_EQ(h.At(0)->start, 1725264060);
  EXPECT_EQ(h.At(0)->objectBehaviour.size(), 1u);
}

TEST(FaultLanguageTemplates, AliasesStopAtTheFirstTakenName) {
  Heaven h(nullptr);
  ASSERT_TRUE(Templates(h, "ШАБЛОН: А\nШАБЛОН: Б\nШАБЛОН: В\nШАБЛОН: Г\n").report.errors.empty());
  // The aliases are tried in the order of the templates. "А" gets its second name, with the blanks
  // normalised; "Б" asks for "В", a template's own name, and the work stops there, so "Г" is left
  // without its alias. What was added before the stop stays.
  const std::map<std::string, std::string> aliases = {{"А", " Первый  шаблон "}, {"Б", "В"}, {"Г", "Четвёртый"}};
  const std::string message = ApplyTemplateAliases(h.Templates(), [&](const std::string& name) {
    const auto it = aliases.find(name);
    // An empty string tells the caller that the template has no alias.
    return it == aliases.end() ? std::string() : it->second;
  });
  EXPECT_EQ(message, "Для шаблона \"Б\"\nИмя псевдонима \"В\" уже использовано");
  // Both names lead to the same template: an alias is added beside the first name and does not
  // replace it.
  EXPECT_EQ(h.Templates().FindByName("Первый шаблон"), h.Templates().FindByName("А"));
  EXPECT_EQ(h.Templates().FindByName("Четвёртый"), nullptr);
}

namespace {

// The extraction reads the text by itself and fills no manager, so the template wanted need not
// have been translated before.
std::vector<std::string> Extracted(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  return ExtractFaultTemplate(in, name, TwoStations());
}

// The description the quick fault entry shows of one template: the lines of
// its block only, each accepted item a line, no criterion line, only the
// comment's first line; a template that is not there gives nothing.
TEST(FaultLanguageExtraction, TheLinesOfTheNamedTemplateOnly) {
  std::ifstream sample(std::string(VEL_SAMPLE_DIR) + "/lesson/fault_templates.txt", std::ios::binary);
  ASSERT_TRUE(sample);
  // The extra brackets round the first argument keep this from being read as the declaration of a
  // function. The text is loaded once because several cases search it from the start.
  const std::string file((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  // A heading and its value are two separate lines in the result. КРИТЕРИИ: stays as a heading
  // although the criteria under it are left out.
  const std::vector<std::string> section{"ШАБЛОН:",
                                         "Занятость участка",
                                         "КЛАСС:",
                                         "участок",
                                         "ТИП:",
                                         "изолированный",
                                         "КОММЕНТАРИЙ:",
                                         "Участок показывает занятость без поезда.",
                                         "КРИТЕРИИ:",
                                         "ПОВЕДЕНИЕ ОБЪЕКТА:",
                                         "Управление объектом (<занят>,<занят>)",
                                         "ДЕЙСТВИЯ ПО УСТРАНЕНИЮ:",
                                         "* Вызов ШН",
                                         "- Действие (прибытие)",
                                         "- Пауза 10:00",
                                         "- Управление объектом (<исправен>)",
                                         "- Действие (итог{экран},<Рельсовая цепь исправлена>)"};
  // The last case has lines ending in CR LF, blanks round the values, a line comment and
  // neighbours on both sides: none of these may reach the result, and the two types become two
  // lines.
  const struct {
    const char* what;
    std::string text, name;
    std::vector<std::string> lines;
  } cases[] = {
      {"the sample's first template, up to the next one", file, "Занятость участка", section},
      {"a name with blanks to normalise", file, "  Занятость   участка ", section},
      {"the sample's last template, to the end of the file", file, "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ",
       {"ШАБЛОН:", "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ", "КЛАСС:", "участок", "ТИП:", "изолированный", "КОММЕНТАРИЙ:",
        "Вагоны разбиты при крушении.", "ПОВЕДЕНИЕ ОБЪЕКТА:", "Управление объектом (<занят>,<занят>)",
        "ДЕЙСТВИЯ ПО УСТРАНЕНИЮ:", "* Автовызов ДНЦ", "- Сигнал (<НВП> послать)", "* Автовызов НВП",
        "- Пауза 20:00"}},
      {"no such template", file, "Нет такого", {}},
      {"two types, a second comment line, a pause of a unit",
       "ШАБЛОН: Другой\nКЛАСС: стрелка\nШАБЛОН: Стрелка\r\nКЛАСС:  стрелка \r\nТИП: одиночная ,  спаренная\r\n"
       "КОММЕНТАРИЙ: первая // примечание\r\nвторая\r\nПОВЕДЕНИЕ ПЕ:\r\n  Пауза 1:00  \r\nШАБЛОН: Третий\r\n",
       "Стрелка",
       {"ШАБЛОН:", "Стрелка", "КЛАСС:", "стрелка", "ТИП:", "одиночная", "спаренная", "КОММЕНТАРИЙ:", "первая",
        "ПОВЕДЕНИЕ ПЕ:", "Пауза 1:00"}},
  };
  // The index of a failing case would say little, so its description is printed instead.
  for (const auto& c : cases) EXPECT_EQ(Extracted(c.text, c.name), c.lines) << c.what;
}

}  // namespace

TEST(FaultLanguageFaults, TheMessageQuotesTheFileAndShowsTheLineCleaned) {
  Heaven h(nullptr);
  const Translated t = Faults(h, "НЕИСПРАВНОСТЬ: А\nОБЪЕКТЫ: Ч9(1)   // нет такого\n");
  ASSERT_EQ(t.Codes(), std::vector<int>{9});
  // The message gives the file, the line number counted from 1, the line without its comment and
  // outer blanks, then the part that was refused and the text for the code. The report holds no
  // file name, so the caller passes it in.
  EXPECT_EQ(FaultLanguageErrorText("f.qzm", t.report.errors[0]),
            "\"f.qzm\"\n\n Строка 2.\n ОБЪЕКТЫ: Ч9(1) error: 'Ч9(1)'\n Такого объекта нет на станции");
  // The file's name is quoted only for the message.
  EXPECT_EQ(ParseSourceName(), "");
}
