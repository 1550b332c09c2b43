/*
 * Translates the line-based language of fault descriptions into blanks and stores them in the
 * manager as faults or as templates. Translator takes the input line by line: a keyword sets a
 * value or opens a section, other lines go to the parser of the open section, and the next name
 * line or the end of input makes EndBlock check and store the block. A ParseError drops the open
 * block, is added to the report, and reading resumes at the next block. Templates must be loaded
 * before faults that name them. FaultLanguageReader wraps this for a file, shows the messages and
 * completes the templates.
 */
#include "Lgk/FaultLanguage.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <span>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/FaultManager.h"
#include "Lgk/Heaven.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/schema.h"
#include "wl/types.h"

namespace {

// The line end counts as a blank, so the "\n" or "\r\n" left on a line by the reader goes away
// with the trailing blanks.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view FirstWord(std::string_view s) {
  s = SkipBlanks(s);
  size_t n = 0;
  while (n < s.size() && !IsBlank(s[n])) ++n;
  return s.substr(0, n);
}
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}
// A run of digits as a number; ParseError 8 when it does not fit an int.
int ToNumber(std::string_view digits) {
  int value = 0;
  // from_chars reports a number too large for an int instead of wrapping it, and the check of
  // `end` makes sure that every digit was used.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) throw ParseErrorText(8, true);
  return value;
}

}  // namespace

std::string& StripLineCommentInPlace(std::string& line) {
  // SkipLineComment builds a separate string before the assignment, so its view into `line` is no
  // longer needed when `line` changes.
  line = SkipLineComment(line);
  return line;
}

// Cuts the comment before the trailing blanks, so blanks in front of "//" go too: "  Пауза 5 // x"
// becomes "Пауза 5". A line with nothing but a comment becomes empty.
std::string SkipLineComment(std::string_view text) {
  text = SkipBlanks(text);
  if (const size_t at = text.find("//"); at != std::string_view::npos) text = text.substr(0, at);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool IsBlankLine(std::string_view text) { return SkipBlanks(text).empty(); }

// Joins the words with single spaces and drops blanks at both ends, so names and table words
// compare equal however they were spaced.
std::string NormaliseBlanks(std::string_view text) {
  std::string out;
  for (std::string_view rest = SkipBlanks(text); !rest.empty(); rest = SkipBlanks(rest)) {
    const std::string_view word = FirstWord(rest);
    if (!out.empty()) out += ' ';
    out.append(word);
    rest.remove_prefix(word.size());
  }
  return out;
}

// Reads the first word and ignores what follows; a caller that allows nothing behind the number
// must check that itself, as Criterion does.
int ParseNumber(std::string_view text) {
  const std::string_view word = FirstWord(text);
  if (!AllDigits(word)) throw ParseErrorText(8, true);
  return ToNumber(word);
}

// Reads one to three numbers joined by ":" and moves `cursor` behind them; on an error the cursor
// stays where it was. "1:30" gives 1 * 60 + 30 = 90 and "1:02:03" gives 3723.
int32_t ParseDuration(std::string_view& cursor) {
  std::string_view s = SkipBlanks(cursor);
  int parts[3] = {0, 0, 0};
  int count = 0;
  for (;;) {
    size_t n = 0;
    while (n < s.size() && IsDigit(s[n])) ++n;
    if (n == 0) throw ParseErrorText(8, true);
    // The fourth number is refused before it could be written past the end of `parts`.
    if (count == 3) throw ParseErrorText(11, true);
    parts[count++] = ToNumber(s.substr(0, n));
    s.remove_prefix(n);
    if (s.empty() || s.front() != ':') break;
    s.remove_prefix(1);
  }
  // Seconds and minutes at most 59; only hours may be larger, so "90"
  // alone is refused and is written "1:30".
  const int firstLimited = count == 3 ? 1 : 0;
  // The sum is kept in 64 bits so that a large hour cannot overflow before the test below. The
  // largest value accepted is 596523:14:07, which is 2147483647 seconds.
  int64_t seconds = 0;
  for (int i = 0; i < count; ++i) {
    if (i >= firstLimited && parts[i] > 59) throw ParseErrorText(11, true);
    seconds = seconds * 60 + parts[i];
  }
  if (seconds > INT32_MAX) throw ParseErrorText(11, true);
  cursor = s;
  return static_cast<int32_t>(seconds);
}

// An empty value leaves the macro standing in the text. The search goes on behind the inserted
// value, so a value that contains the macro is not expanded again and the loop ends.
void FaultLanguageReplace(std::string& text, std::string_view macro, std::string_view value) {
  if (value.empty() || macro.empty()) return;
  for (size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + value.size()))
    text.replace(at, macro.size(), value);
}

// The macro's last character closes it and the characters before it open it; a signed duration may
// stand between. With the macro "[t]" and base 1000, "[t]" stands for second 1000 and "[t+1:30]"
// for 1090. The result is written as local time and date.
void FaultLanguageSourceTime(std::string& text, std::string_view macro, time_t base) {
  if (macro.empty()) return;
  const char close = macro.back();
  const std::string_view open = macro.substr(0, macro.size() - 1);
  try {
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
      std::string_view rest = std::string_view(text).substr(at + open.size());
      time_t value = base;
      if (rest.empty() || rest.front() != close) {
        const char sign = rest.empty() ? '\0' : rest.front();
        if (sign != '+' && sign != '-') throw ParseErrorText(63, true);
        rest.remove_prefix(1);
        const int32_t d = ParseDuration(rest);
        value = sign == '+' ? base + d : base - d;
        if (rest.empty() || rest.front() != close) throw ParseErrorText(64, true);
      }
      // `rest` is the tail of `text` that begins at the closing character, so its length gives the
      // position. For "[t+5] x" the tail "] x" has 3 of 7 characters, and the end lies at 7 - 3 +
      // 1 = 5.
      const size_t end = text.size() - rest.size() + 1;
      tm t{};
      localtime_r(&value, &t);
      char buffer[64];
      const size_t n = strftime(buffer, sizeof buffer, "%H:%M %d.%m.%Y", &t);
      text.replace(at, end - at, buffer, n);
      at += n;
    }
  } catch (const ParseError&) {
    // The rest stays as written.
  }
}

namespace {

constexpr const char* kCaption = "Язык описания неисправностей";

// In kNoSection a line that is no keyword is an error; in kSkipping lines are passed over until a
// block opens.
enum State { kNoSection, kCriteria, kObjectBehaviour, kUnitBehaviour, kRepair, kComment, kSkipping };

struct Keyword {
  const char* text;
  int id;
};
// kFault marks the line that names and opens a block, whichever kind of file is read.
enum KeywordId { kTemplate, kFault, kObjects, kStart, kCriteriaKw, kObjectKw, kUnitKw, kRepairKw, kCommentKw,
                 kJournalKw, kClassKw, kTypeKw };

constexpr Keyword kFaultsKeywords[] = {
    {"ШАБЛОН:", kTemplate},           {"НЕИСПРАВНОСТЬ:", kFault},     {"ОБЪЕКТЫ:", kObjects},
    {"НАЧИНАЕТСЯ С:", kStart},        {"КРИТЕРИИ:", kCriteriaKw},     {"ПОВЕДЕНИЕ ОБЪЕКТА:", kObjectKw},
    {"ПОВЕДЕНИЕ ПЕ:", kUnitKw},       {"ДЕЙСТВИЯ ПО УСТРАНЕНИЮ:", kRepairKw},
    {"КОММЕНТАРИЙ:", kCommentKw},     {"ПРОТОКОЛИРОВАНИЕ:", kJournalKw}};
// "ШАБЛОН:" opens a block here and so has the id kFault, while in a fault file the same word
// refers to a template and has the id kTemplate.
constexpr Keyword kTemplateKeywords[] = {
    {"ШАБЛОН:", kFault},            {"КЛАСС:", kClassKw},          {"ТИП:", kTypeKw},
    {"КРИТЕРИИ:", kCriteriaKw},     {"ПОВЕДЕНИЕ ОБЪЕКТА:", kObjectKw}, {"ПОВЕДЕНИЕ ПЕ:", kUnitKw},
    {"ДЕЙСТВИЯ ПО УСТРАНЕНИЮ:", kRepairKw}, {"КОММЕНТАРИЙ:", kCommentKw}, {"ПРОТОКОЛИРОВАНИЕ:", kJournalKw}};

constexpr struct { const char* text; int32_t code; } kClasses[] = {
    {"участок", 1}, {"стрелка", 2}, {"светофор", 3}, {"пе", 4}};
// `cls` ties a type to a code in kClasses: "одиночная" is type 3 of class 2, "стрелка". Types
// drops a word whose class is not that of the block.
constexpr struct { const char* text; int32_t code; int32_t cls; } kTypes[] = {
    {"приближения", 2, 1}, {"изолированный", 1, 1},   {"одиночная", 3, 2},        {"спаренная", 4, 2},
    {"поездной", 6, 3},    {"маневровый", 5, 3},      {"пригласительный", 7, 3},  {"пассажирский", 9, 4},
    {"грузовой", 8, 4},    {"маневровый поезд", 10, 4}, {"поезд", 11, 4}};
// Each journal has its own bit so that a set can be kept as one number: {ДУ-46, экран} is 1 | 4 =
// 5. Zero means that no journal was chosen.
constexpr struct { const char* text; int32_t bit; } kJournals[] = {{"ДУ-46", 1}, {"ВТ-100", 2}, {"экран", 4}};

// The attribute must match exactly and the text behind it must begin with the operator. `kind` is
// 1 for criteria on the object's state and 2 for those on a unit, and it decides which object
// classes are allowed.
constexpr struct { const char* attribute; const char* op; int32_t code; int32_t kind; } kCriterionRows[] = {
    {".состояние", "=", 1, 1},         {".состояние", "!=", 2, 1},        {".пе.тип", "=", 11, 2},
    {".пе.номер", "=", 12, 2},         {".пе.номер", ">", 13, 2},         {".пе.длина", "<", 15, 2},
    {".пе.длина", ">", 16, 2},         {".пе.скорость", "<", 19, 2},      {".пе.скорость", ">", 20, 2},
    {".пе.вес", ">", 18, 2},           {".пе.вес", "<", 17, 2},           {".переход_в_состояние", "=", 9, 1},
    {".переход_из_состояния", "=", 8, 1}};
struct Word {
  const char* text;
  int32_t value;
};
constexpr Word kCriterionValues[] = {
    {"<выкл>", 0},   {"<моргание->", 129}, {"<внеконтроля>", 0}, {"<моргание>", 128}, {"<свободен>", 0},
    {"<моргание+>", 130}, {"<занят>", 1}, {"<поезд>", 0},      {"<открыт>", 1},     {"<маневровый>", 1},
    {"<закрыт>", 0}, {"<вагоны>", 3},     {"<->", 1},           {"<грузовой>", 5},   {"<вкл>", 1},
    {"<пассажирский>", 6}, {"<+>", 2},    {"<нет>", 0},         {"<назначен>", 2},   {"<да>", 1},
    {"<НЕТ>", 0},    {"<ДА>", 1}};
// Words are compared exactly, so both spellings of a case are listed. The value -1 is treated
// apart in ControlList: it stands alone, without a list of allowed states.
constexpr Word kObjectControl[] = {
    {"+", 2},          {"-", 1},         {"открыт", 1},       {"закрыт", 0},       {"ВК", 0},
    {"ВКЛ", 1},        {"вкл", 1},       {"вк", 0},           {"ВЫКЛ", 0},         {"выкл", 0},
    {"внеконтроля", 0}, {"свободен", 0}, {"занят", 1},        {"назначен", 2},     {"моргание-", 129},
    {"моргание", 128}, {"моргание+", 130}, {"вк+", 3},        {"вк-", 4},          {"ВК+", 3},
    {"ВК-", 4},        {"внеконтроля+", 3}, {"внеконтроля-", 4}, {"исправен", -1}, {"текущее", 255}};
constexpr Word kUnitControl[] = {{"СТОП", 0}, {"стоп", 0}, {"СТАРТ", 1}, {"старт", 1}, {"исправен", -1},
                                 {"текущее", 255}};

// The angle brackets belong to the words here because the wait step compares the whole rest of its
// line, unlike ControlList, which removes them first.
constexpr Word kWaitValues[] = {{"<выкл>", 0}, {"<открыт>", 1}, {"<закрыт>", 0}, {"<->", 1},
                                 {"<вкл>", 1},  {"<+>", 2},      {"<назначен>", 2}};
// The names a step may wait for; the name of a signal that is sent is not looked up here.
constexpr const char* kSignalNames[] = {"разрешение_на_ремонт", "прибытие_депо", "установка_замка", "снятие_замка"};
// No entry may have the value 0, because the action step takes a message kind of 0 as an unknown
// word.
constexpr Word kReportKinds[] = {{"прибытие", 2}, {"диагноз", 3}, {"итог", 4}};

// The step phrases of the repair actions, behind the mark "-", in the order
// they are tried; the plate, lock and clamp steps take their step type.
enum RepairPhrase { kRpSync, kRpPause, kRpAction, kRpObjectControl, kRpUnitControl, kRpSignal, kRpRun, kRpPlain, kRpWait };
constexpr struct {
  std::string_view text;
  RepairPhrase phrase;
  int32_t type;
} kRepairPhrases[] = {
    {"Синхронизация", kRpSync, 0},     {"Пауза", kRpPause, 0},
    {"Действие", kRpAction, 0},        {"Управление объектом", kRpObjectControl, 0},
    {"Управление пе", kRpUnitControl, 0}, {"Сигнал", kRpSignal, 0},
    {"Выполнить", kRpRun, 0},          {"Установить щит", kRpPlain, kStepSetBoard},
    {"Убрать щит", kRpPlain, kStepRemoveBoard}, {"Установить замок", kRpPlain, kStepSetLock},
    {"Убрать замок", kRpPlain, kStepRemoveLock}, {"Установить скобу", kRpPlain, kStepSetClamp},
    {"Убрать скобу", kRpPlain, kStepRemoveClamp}, {"Ждать", kRpWait, 0},
};

// The line begins with the phrase as whole words.
bool StartsWithPhrase(std::string_view line, std::string_view phrase) {
  // The character behind the phrase must be a blank, "(" or the end of the line, so a longer word
  // that merely begins like a phrase is not taken for it.
  if (!line.starts_with(phrase)) return false;
  return line.size() == phrase.size() || IsBlank(line[phrase.size()]) || line[phrase.size()] == '(';
}

// "(" ... ")" up to the line's last ")": what stands inside; false without
// both brackets. The rest of the line behind ")" must be blank.
bool Bracketed(std::string_view text, std::string_view& inside) {
  // The last ")" is taken, so brackets inside the text survive: "(a (b))" gives "a (b)". A missing
  // bracket returns false and lets the caller choose its error, while text behind the closing one
  // throws error 5 here.
  const std::string_view s = SkipBlanks(text);
  if (!s.starts_with('(')) return false;
  const size_t close = s.rfind(')');
  if (close == std::string_view::npos) return false;
  if (!IsBlankLine(s.substr(close + 1))) throw ParseErrorText(5, true);
  inside = s.substr(1, close - 1);
  return true;
}

// "<" text ">" and nothing else: the text; ParseError `code` otherwise.
std::string AngleText(std::string_view text, int code) {
  // The last ">" closes the text, so the text may hold that sign itself: "<a>b>" gives "a>b".
  const std::string_view s = SkipBlanks(text);
  if (!s.starts_with('<')) throw ParseErrorText(code, true);
  const size_t close = s.rfind('>');
  if (close == std::string_view::npos || !IsBlankLine(s.substr(close + 1))) throw ParseErrorText(code, true);
  return std::string(s.substr(1, close - 1));
}

// A path named in a lesson file ('\\' as written on Windows accepted).
std::filesystem::path LessonPath(std::string_view text) {
  std::string path = NormaliseBlanks(text);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

constexpr size_t kLinePiece = 1023;

// Holds one open block at a time and serves one input, since Run moves the report out at its end.
// The manager and the world are kept by reference and must outlive it.
class Translator {
 public:
  Translator(Heaven& manager, bool templateFile, const FaultLanguageWorld& world)
      : manager_(manager), templateFile_(templateFile), world_(world) {}

  // Extraction: while the block of the wanted template is read, its lines
  // are copied into `lines` as they are accepted.
  void Extract(const std::string& wanted, std::vector<std::string>* lines) {
    // Must be called before Run. The vector stays the caller's and has to live until Run returns;
    // copying begins when Name meets the wanted name.
    wanted_ = wanted;
    extract_ = lines;
  }

  FaultLanguageReport Run(std::istream& in) {
    std::string line;
    while (ReadPiece(in, line)) {
      ++lineNumber_;
      // The untouched line is kept for the error report and for the criteria text, both of which
      // show it with its comment.
      raw_ = line;
      try {
        HandleLine(SkipLineComment(line));
      } catch (const ParseError& e) {
        Report(e);
      }
    }
    try {
      // The last block has no name line behind it that would close it, so it is closed here, with
      // its own error handling.
      EndBlock();
    } catch (const ParseError& e) {
      Report(e);
    }
    return std::move(report_);
  }

 private:
  // One read of at most 1023 characters: a longer line comes in pieces.
  static bool ReadPiece(std::istream& in, std::string& line) {
    line.clear();
    char c;
    // The line end is kept in the piece, so a blank line is not empty here and an empty result
    // means the end of the input.
    while (line.size() < kLinePiece && in.get(c)) {
      line += c;
      if (c == '\n') break;
    }
    return !line.empty();
  }

  // Records the error with its line and throws away the half-built block, so that nothing from it
  // reaches the manager. The text of the line goes along when the error asks for it.
  void Report(const ParseError& e) {
    ParseError error = e;
    error.line = lineNumber_;
    report_.errors.push_back({error, error.showLine ? raw_ : std::string()});
    blank_ = BlankFault_t();
    templateName_.clear();
    journals_ = 0;
    objectFlags_.clear();
    state_ = kSkipping;
  }

  std::span<const Keyword> Keywords() const {
    if (templateFile_) return kTemplateKeywords;
    return kFaultsKeywords;
  }

  void HandleLine(const std::string& line) {
    if (state_ == kSkipping) {
      // After an error the reading resumes at the next block of the file:
      // its fault name line, or in the template file its template name line.
      const std::string_view opening = templateFile_ ? "ШАБЛОН:" : "НЕИСПРАВНОСТЬ:";
      if (!line.starts_with(opening)) return;
      state_ = kNoSection;
      return Finish(HandleKeyword(kFault, std::string_view(line).substr(opening.size())));
    }
    if (line.empty()) return;
    // Keywords are tried before the section's own phrases, so a keyword ends any section, even a
    // comment.
    for (const Keyword& k : Keywords()) {
      const std::string_view word = k.text;
      if (!line.starts_with(word)) continue;
      // Name copies its own heading, because whether this block is to be copied is known there and
      // not yet here.
      if (k.id != kFault) Copy(k.text);
      // What the handler hands back must be blank. Sections such as "КРИТЕРИИ:" return their value
      // unread, so text on the same line as the keyword is error 5.
      return Finish(HandleKeyword(k.id, std::string_view(line).substr(word.size())));
    }
    switch (state_) {
      case kComment:
        blank_.comment += line;
        return;
      case kCriteria:
        if (!Criterion(line)) throw ParseErrorText(5, true);
        // The raw line is stored, with its comment and spacing. A line end is added where the
        // input stopped without one, so that the next criterion starts on a line of its own.
        blank_.criteriaText += raw_;
        if (!raw_.ends_with('\n')) blank_.criteriaText += '\n';
        return;
      case kObjectBehaviour:
      case kUnitBehaviour:
        if (!BehaviourStep(line, state_ == kUnitBehaviour)) throw ParseErrorText(5, true);
        Copy(line);
        return;
      case kRepair:
        if (!RepairStep(line)) throw ParseErrorText(5, true);
        Copy(line);
        return;
      default:
        throw ParseErrorText(5, true);
    }
  }

  // A criterion phrase: ["!"] attribute operator value. False when the
  // line is none.
  bool Criterion(std::string_view line) {
    // For example, "!.пе.скорость > 60" sets `negate`, finds the row with code 20 and kind 2,
    // reads 60 as a number and stores {20, 2, 60, 0, 1}.
    const bool negate = line.starts_with('!');
    if (negate) line.remove_prefix(1);
    line = SkipBlanks(line);
    size_t n = 0;
    // An operator sign ends the attribute just as a blank does, so ".состояние=<занят>" needs no
    // spaces.
    while (n < line.size() && !IsBlank(line[n]) && std::string_view("=><!(:").find(line[n]) == std::string_view::npos)
      ++n;
    const std::string_view attribute = line.substr(0, n);
    const std::string_view after = SkipBlanks(line.substr(n));
    for (const auto& row : kCriterionRows) {
      if (attribute != row.attribute || !after.starts_with(row.op)) continue;
      // The state criteria apply to every object class, the unit criteria
      // to the classes that trains run over (bits 1, 2 and 4).
      const int32_t classes = row.kind == 1 ? 15 : 7;
      // Each object named so far must have one of the allowed class bits, or error 15 is thrown. A
      // template block without objects passes, and objects named after the criterion are not
      // covered by this test.
      for (int32_t flags : objectFlags_)
        if ((flags & classes) == 0) throw ParseErrorText(15, true);
      const std::string_view value = SkipBlanks(after.substr(std::string_view(row.op).size()));
      int32_t number = -1;
      // The table is tried in order and the first entry that begins with the value wins, so
      // reordering it can change the result. "<моргание>" gives 128; a value found nowhere is read
      // as a number.
      for (const auto& w : kCriterionValues)
        if (std::string_view(w.text).starts_with(value)) {
          number = w.value;
          break;
        }
      if (number < 0) {
        number = ParseNumber(value);
        if (FirstWord(value).size() != SkipBlanks(value).size()) throw ParseErrorText(5, true);
      }
      blank_.criteria.push_back(FaultCriterion{row.code, row.kind, number, 0, static_cast<int8_t>(negate ? 1 : 0)});
      return true;
    }
    return false;
  }

  // A behaviour phrase of an object (or of a rolling unit): a pause, a
  // control, for a unit also a speed restriction. False when the line is
  // none.
  bool BehaviourStep(std::string_view line, bool unit) {
    std::vector<BlankCommonAct>& steps = unit ? blank_.unitBehaviour : blank_.objectBehaviour;
    // The kind of the step before, 0 when there is none. It serves to refuse two pauses or two
    // controls in a row; objects and units have separate lists, so one does not affect the other.
    const int32_t last = steps.empty() ? 0 : steps.back().Kind();
    BlankCommonAct step;
    step.unitFlag = unit ? 1 : 0;
    static constexpr std::string_view kPause = "Пауза", kSpeed = "Ограничение скорости", kRun = "Выполнить";
    const std::string_view control = unit ? "Управление пе" : "Управление объектом";
    if (line.starts_with(kPause)) {
      std::string_view rest = line.substr(kPause.size());
      if (last == kStepPause) throw ParseErrorText(32, true);
      // ParseDuration moves `rest` behind the time, and Finish then refuses anything left over.
      step.duration = ParseDuration(rest);
      Finish(rest);
    } else if (line.starts_with(control)) {
      if (last == kStepControl) throw ParseErrorText(31, true);
      ControlList(line.substr(control.size()), unit, step);
      // The state -1, written "исправен", is refused for an object's behaviour but allowed for a
      // unit's.
      if (!unit && step.targetState == -1) throw ParseErrorText(45, true);
    } else if (StartsWithPhrase(line, kRun)) {
      RunFile(line.substr(kRun.size()), step);
    } else if (unit && line.starts_with(kSpeed)) {
      const std::string_view rest = SkipBlanks(line.substr(kSpeed.size()));
      // The speed must be one word of digits: "60" is taken, while "60 x" and an empty value are
      // error 46.
      if (!AllDigits(FirstWord(rest)) || FirstWord(rest).size() != rest.size()) throw ParseErrorText(46, true);
      step.speed = ToNumber(rest);
    } else {
      return false;
    }
    steps.push_back(step);
    return true;
  }

  // "Выполнить" path: a step of type 7 naming an existing file. The file is
  // opened only when the step runs, and only inside the lesson's or the
  // program's folder.
  static void RunFile(std::string_view rest, BlankCommonAct& step) {
    const std::filesystem::path path = LessonPath(rest);
    // With an error code the test does not throw a filesystem exception; a path that cannot be
    // examined counts as no file and ends in error 62 like a missing one.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) throw ParseErrorWithText(62, path.string(), true);
    step.explicitKind = kStepOpenDocument;
    step.text = path.string();
  }

  // A line of ДЕЙСТВИЯ ПО УСТРАНЕНИЮ: a service block ("*") or a step of
  // the last one ("-"). False when the line is no repair phrase.
  bool RepairStep(std::string_view line) {
    line = SkipBlanks(line);
    // The mark must be a word of its own: "- Пауза 5" is a step, while "-Пауза 5" has the first
    // word "-Пауза" and is refused.
    const std::string_view mark = FirstWord(line);
    const std::string_view rest = SkipBlanks(line.substr(mark.size()));
    if (mark == "*") {
      static constexpr Word kCalls[] = {{"Вызов", 0}, {"Автовызов", 1}, {"Извещение", 2}};
      const std::string_view word = FirstWord(rest);
      for (const Word& c : kCalls)
        if (word == c.text) {
          ServiceBlock(c.value, rest.substr(word.size()));
          return true;
        }
      return false;
    }
    if (mark != "-") return false;
    for (const auto& p : kRepairPhrases)
      if (StartsWithPhrase(rest, p.text)) {
        // A step needs its service: without a block before it the line is
        // not a step of anybody.
        if (blank_.repairs.empty()) throw ParseErrorText(20, true);
        RepairPhraseStep(p.phrase, p.type, rest.substr(p.text.size()));
        return true;
      }
    return false;
  }

  void ServiceBlock(int32_t call, std::string_view rest) {
    std::vector<RepairGroup>& groups = blank_.repairs;
    // A service opened without steps is settled when the next one opens. With flag 2, a
    // notification, it gets the standard step; a call of another kind without steps is error 20.
    if (!groups.empty() && groups.back().steps.empty()) {
      if (groups.back().flag != 2) throw ParseErrorText(20, true);
      groups.back().steps.push_back(NotificationStep());
    }
    const std::string name(FirstWord(rest));
    Finish(SkipBlanks(rest).substr(name.size()));
    DutyRecord duty{};
    // The name must belong to a known duty with a nonzero code, otherwise error 29 names the word.
    if (name.empty() || !DutyByName(name, duty) || duty.code == 0) throw ParseErrorWithText(29, name, true);
    // A service may appear once in a fault; a second block for it is error 19.
    for (const RepairGroup& g : groups)
      if (g.duty == name) throw ParseErrorWithText(19, name, true);
    RepairGroup group;
    group.duty = name;
    group.flag = call;
    groups.push_back(group);
  }

  // The step a notification block gets when it was given none: the
  // service reports that it has been told.
  static BlankCommonAct NotificationStep() {
    // Kind 4 is the value of "итог" in kReportKinds and flag 4 the bit of "экран" in kJournals, so
    // changing those tables calls for a change here.
    BlankCommonAct step;
    step.messageKind = 4;
    step.protocolFlags = 4;
    step.text = "Извещение получено";
    return step;
  }

  void RepairPhraseStep(RepairPhrase phrase, int32_t type, std::string_view rest) {
    // RepairStep has made sure that a block exists. The reference stays valid because no group is
    // added while the step is read.
    RepairGroup& group = blank_.repairs.back();
    const int32_t last = group.steps.empty() ? 0 : group.steps.back().Kind();
    BlankCommonAct step;
    std::string_view inside;
    switch (phrase) {
      case kRpSync: {
        if (!Bracketed(rest, inside)) throw ParseErrorText(22, true);
        // Without a comma the whole inside is the name. "(a, <b>)" gives the text "a" and the
        // argument "b". The name may not repeat among the sync steps of the same service, else
        // error 17.
        const size_t comma = inside.find(',');
        const std::string name = NormaliseBlanks(inside.substr(0, comma));
        if (name.empty()) throw ParseErrorText(22, true);
        for (const BlankCommonAct& s : group.steps)
          if (s.explicitKind == kStepSync && s.text == name) throw ParseErrorWithText(17, name, true);
        step.explicitKind = kStepSync;
        step.text = name;
        if (comma != std::string_view::npos) step.argument = AngleText(inside.substr(comma + 1), 26);
        break;
      }
      case kRpPause:
        if (last == kStepPause) throw ParseErrorText(32, true);
        step.duration = ParseDuration(rest);
        Finish(rest);
        break;
      case kRpAction: {
        if (last == kStepMessage) throw ParseErrorText(33, true);
        if (!Bracketed(rest, inside)) throw ParseErrorText(5, true);
        inside = SkipBlanks(inside);
        size_t n = 0;
        while (n < inside.size() && !IsBlank(inside[n]) && inside[n] != ',' && inside[n] != '{') ++n;
        const std::string_view kind = inside.substr(0, n);
        for (const Word& k : kReportKinds)
          if (kind == k.text) step.messageKind = static_cast<uint32_t>(k.value);
        if (step.messageKind == 0) throw ParseErrorText(35, true);
        std::string_view tail = SkipBlanks(inside.substr(n));
        // The journals set for the block are the default; a set in braces on the step replaces
        // them and does not add to them. "ПРОТОКОЛИРОВАНИЕ:" therefore has to stand before the
        // steps that rely on it.
        int32_t bits = journals_;
        if (tail.starts_with('{')) bits = JournalSet(tail);
        tail = SkipBlanks(tail);
        step.protocolFlags = static_cast<uint32_t>(bits);
        // An arrival has a fixed text and takes none of its own, and it may go without a journal.
        // The other kinds need a text in angle brackets and at least one journal, else errors 26
        // and 41.
        if (step.messageKind == 2) {
          if (!tail.empty()) throw ParseErrorText(42, true);
          step.text = "Прибытие на место неисправности";
          break;
        }
        if (!tail.starts_with(',')) throw ParseErrorText(26, true);
        step.text = AngleText(tail.substr(1), 26);
        if (bits == 0) throw ParseErrorText(41, true);
        break;
      }
      case kRpObjectControl:
      case kRpUnitControl: {
        const bool unit = phrase == kRpUnitControl;
        if (last == kStepControl) throw ParseErrorText(31, true);
        // Looks through the services before this one: once one of them controls the object, a
        // later service may not, and the same holds separately for the unit. Error 27 reports it.
        for (const RepairGroup& g : blank_.repairs) {
          if (&g == &group) break;
          for (const BlankCommonAct& s : g.steps)
            if (s.Kind() == kStepControl && s.unitFlag == (unit ? 1 : 0)) throw ParseErrorText(27, true);
        }
        ControlList(rest, unit, step);
        step.unitFlag = unit ? 1 : 0;
        break;
      }
      case kRpSignal: {
        if (!Bracketed(rest, inside)) throw ParseErrorText(43, true);
        inside = SkipBlanks(inside);
        if (!inside.starts_with('<')) throw ParseErrorText(43, true);
        const size_t close = inside.find('>');
        if (close == std::string_view::npos) throw ParseErrorText(43, true);
        const std::string name(inside.substr(1, close - 1));
        const std::string direction = NormaliseBlanks(inside.substr(close + 1));
        if (direction == "послать") {
          step.explicitKind = kStepSendSignal;
          step.text = name;
        } else if (direction == "ждать") {
          // A step that waits must name a known signal and stores it with a "+" behind it:
          // "(<прибытие_депо> ждать)" gives "прибытие_депо+". A step that sends accepts any name
          // and stores it unchanged.
          if (std::find_if(std::begin(kSignalNames), std::end(kSignalNames),
                           [&](const char* n) { return name == n; }) == std::end(kSignalNames))
            throw ParseErrorWithText(61, name, true);
          step.explicitKind = kStepWaitSignal;
          step.text = name + "+";
        } else {
          throw ParseErrorText(43, true);
        }
        break;
      }
      case kRpRun:
        RunFile(rest, step);
        break;
      case kRpPlain:
        Finish(rest);
        step.explicitKind = static_cast<uint32_t>(type);
        break;
      case kRpWait: {
        // Waiting for a state is refused once the block has unit behaviour, so that section has to
        // be read first for this test to see it.
        if (!blank_.unitBehaviour.empty()) throw ParseErrorText(54, true);
        const std::string word = NormaliseBlanks(rest);
        int32_t value = -1;
        for (const Word& w : kWaitValues)
          if (word == w.text) {
            value = w.value;
            break;
          }
        // The error code depends on the kind of fault the block amounts to so far: 53 for a fault
        // of a unit, otherwise 52.
        if (value < 0) throw ParseErrorWithText(blank_.ComputeBehaviourKind() == kFaultOfUnit ? 53 : 52, word, true);
        step.targetState = value;
        break;
      }
    }
    group.steps.push_back(step);
  }

  // "{" name ["," name ...] "}" at the front of `rest`: the OR of the
  // journals' bits; `rest` goes on behind the "}".
  static int32_t JournalSet(std::string_view& rest) {
    // The caller has already seen the "{". From "{ДУ-46, экран}, <x>" it returns 1 | 4 = 5 and
    // leaves ", <x>". An empty item, as in "{}", matches no journal and is error 40.
    const size_t close = rest.find('}');
    if (close == std::string_view::npos) throw ParseErrorText(39, true);
    std::string_view list = rest.substr(1, close - 1);
    int32_t bits = 0;
    while (true) {
      const size_t comma = list.find(',');
      const std::string item = NormaliseBlanks(list.substr(0, comma));
      int32_t bit = 0;
      for (const auto& j : kJournals)
        if (item == j.text) bit = j.bit;
      if (bit == 0) throw ParseErrorWithText(40, item, true);
      bits |= bit;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    rest.remove_prefix(close + 1);
    return bits;
  }

  // "(" "<" current ">" ["," "<" allowed "," ... ">"] ")"
  static void ControlList(std::string_view text, bool unit, BlankCommonAct& step) {
    // Looks a word up in the table for units or for objects after evening out its blanks; an
    // unknown word is error 24 with the word in the message.
    auto lookup = [unit](std::string_view word) -> int32_t {
      const std::string w = NormaliseBlanks(word);
      if (unit) {
        for (const auto& v : kUnitControl)
          if (w == v.text) return v.value;
      } else {
        for (const auto& v : kObjectControl)
          if (w == v.text) return v.value;
      }
      throw ParseErrorWithText(24, w, true);
    };
    std::string_view s = SkipBlanks(text);
    if (!s.starts_with('(')) throw ParseErrorText(18, true);
    const size_t close = s.rfind(')');
    if (close == std::string_view::npos) throw ParseErrorText(18, true);
    Finish(s.substr(close + 1));
    std::string_view inside = SkipBlanks(s.substr(1, close - 1));
    if (!inside.starts_with('<')) throw ParseErrorText(18, true);
    const size_t end = inside.find('>');
    if (end == std::string_view::npos) throw ParseErrorText(18, true);
    // The first pair of angle brackets is the state now, the second the list of states allowed.
    // "(<+>, <+, ->)" for an object gives targetState 2 and states {2, 1}.
    step.targetState = lookup(inside.substr(1, end - 1));
    inside = SkipBlanks(inside.substr(end + 1));
    // "исправен" takes no list; anything behind it is error 30, and the state itself becomes the
    // one entry of the list.
    if (step.targetState == -1) {
      if (!inside.empty()) throw ParseErrorText(30, true);
      step.states = {-1};
      return;
    }
    if (!inside.starts_with(',')) throw ParseErrorText(18, true);
    inside = SkipBlanks(inside.substr(1));
    if (!inside.starts_with('<') || !inside.ends_with('>')) throw ParseErrorText(18, true);
    std::string_view list = inside.substr(1, inside.size() - 2);
    while (true) {
      const size_t comma = list.find(',');
      step.states.push_back(lookup(list.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    // The current state has to be among those allowed, so "(<+>, <->)" is error 25.
    if (std::find(step.states.begin(), step.states.end(), step.targetState) == step.states.end())
      throw ParseErrorText(25, true);
  }

  void Copy(const std::string& line) {
    // `copying_` is set only where `extract_` is not null, so the pointer needs no test here.
    if (copying_) extract_->push_back(line);
  }

  static void Finish(std::string_view rest) {
    if (!IsBlankLine(rest)) throw ParseErrorText(5, true);
  }

  // The handler of a keyword; the part of the value it did not read.
  std::string_view HandleKeyword(int id, std::string_view value) {
    switch (id) {
      case kFault: return Name(value);
      case kTemplate: return TemplateOfFault(value);
      case kObjects: return Objects(value);
      case kStart: return Start(value);
      case kClassKw: {
        const std::string v = NormaliseBlanks(value);
        Copy(v);
        // A word not in the table leaves the class at 0 without an error. The class must come
        // before "ТИП:", because Types judges each type by it.
        blank_.faultClass = 0;
        for (const auto& c : kClasses)
          if (v == c.text) blank_.faultClass = c.code;
        return {};
      }
      case kTypeKw: Types(value); return {};
      case kCriteriaKw:
        // Tests the open section, not the stored criteria, so criteria may be continued after
        // another section. The repair section works the same way, whereas a behaviour section is
        // refused once it holds steps.
        if (state_ == kCriteria) throw ParseErrorText(13, true);
        state_ = kCriteria;
        return value;
      case kObjectKw:
        if (!blank_.objectBehaviour.empty()) throw ParseErrorText(16, true);
        state_ = kObjectBehaviour;
        return value;
      case kUnitKw:
        if (!blank_.unitBehaviour.empty()) throw ParseErrorText(23, true);
        state_ = kUnitBehaviour;
        return value;
      case kRepairKw:
        if (state_ == kRepair) throw ParseErrorText(28, true);
        state_ = kRepair;
        return value;
      case kCommentKw:
        if (!blank_.comment.empty() || state_ == kComment) throw ParseErrorText(34, true);
        state_ = kComment;
        // Text on the keyword's own line already belongs to the comment; it is consumed here, so
        // an empty rest is returned and Finish finds nothing left.
        blank_.comment.append(SkipBlanks(value));
        Copy(std::string(SkipBlanks(value)));
        return {};
      case kJournalKw: return Journals(value);
    }
    return value;
  }

  std::string_view Name(std::string_view value) {
    const std::string name = NormaliseBlanks(value);
    // The open block is made first, so that a name repeating the block
    // just before is found taken as well.
    if (!blank_.Name().empty()) EndBlock();
    // Decided anew at each name line, so copying stops when a block with another name begins.
    copying_ = extract_ != nullptr && name == wanted_;
    Copy("ШАБЛОН:");
    Copy(name);
    // Templates and faults are looked up in separate stores, so a fault may bear the name of a
    // template; a name taken in its own store is error 3.
    StorageTemplate& target = templateFile_ ? manager_.Templates() : manager_;
    if (target.FindByName(name) != nullptr) throw ParseErrorText(3, true);
    blank_.names.push_back(name);
    if (templateFile_) blank_.templateName = name;
    blank_.faultClass = 0;
    state_ = kNoSection;
    return {};
  }

  // Checks that the template exists and remembers its name. The merge waits for EndBlock, when the
  // block's own lines have been read. A second template is error 37.
  std::string_view TemplateOfFault(std::string_view value) {
    const std::string name = NormaliseBlanks(value);
    if (!templateName_.empty()) throw ParseErrorText(37, true);
    if (manager_.Templates().FindByName(name) == nullptr) throw ParseErrorWithText(36, name, true);
    templateName_ = name;
    return {};
  }

  std::string_view Objects(std::string_view value) {
    state_ = kNoSection;
    while (true) {
      const size_t comma = value.find(',');
      const std::string_view item = value.substr(0, comma);
      AddObject(item);
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
    return {};
  }

  void AddObject(std::string_view item) {
    // An object is written as its name with the station number in brackets and no blanks inside:
    // "A1(2)" gives the name "A1" and station 2. Shorter words or an empty name are error 7.
    const std::string_view word = FirstWord(item);
    const size_t open = word.find('(');
    if (word.size() <= 3 || word.back() != ')' || open == std::string_view::npos || open == 0)
      throw ParseErrorWithText(7, std::string(item), true);
    const std::string_view digits = word.substr(open + 1, word.size() - open - 2);
    if (!AllDigits(digits)) throw ParseErrorWithText(8, std::string(item), true);
    const int station = ToNumber(digits);
    if (station < 1 || station > world_.stationCount || station > 255) throw ParseErrorWithText(8, std::string(item), true);
    std::string key(word.substr(0, open));
    // The station is appended as a single byte, not as digits, which is why numbers above 255 are
    // refused just before.
    key += static_cast<char>(station);
    int32_t flags = 0;
    const int32_t address = world_.findObject ? world_.findObject(key, flags) : 0;
    if (address == 0) throw ParseErrorWithText(9, std::string(SkipBlanks(item)), true);
    const bool bit = (flags & 4) != 0;
    // The first object fixes bit 4 of the flags for the block; a later object that differs in it
    // is error 14, so one fault does not mix the two sorts.
    if (!blank_.objects.empty() && bit != firstTypeBit_) throw ParseErrorText(14, true);
    if (blank_.objects.empty()) firstTypeBit_ = bit;
    blank_.objects.push_back(address);
    // Kept in step with `blank_.objects`, one entry for each address, for Criterion to test the
    // classes.
    objectFlags_.push_back(flags);
  }

  std::string_view Start(std::string_view value) {
    state_ = kNoSection;
    if (startSet_) throw ParseErrorText(12, true);
    const std::string_view s = SkipBlanks(value);
    // Gives -1 when a character is missing or is no digit, which the range checks on the result
    // then refuse.
    auto twoDigits = [](std::string_view v, size_t at) {
      return at + 1 < v.size() && IsDigit(v[at]) && IsDigit(v[at + 1]) ? (v[at] - '0') * 10 + (v[at + 1] - '0') : -1;
    };
    // Hour and minute: five characters; a shorter value is an error.
    if (s.size() < 5 || s[2] != ':') throw ParseErrorText(11, true);
    const int hour = twoDigits(s, 0), minute = twoDigits(s, 3);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) throw ParseErrorText(11, true);
    std::string_view rest = s.substr(5);
    // Minus one means that no date was written; the day and month of the game's present time are
    // then kept. The year is taken from the game time in either case.
    int day = -1, month = -1;
    if (!IsBlankLine(rest)) {
      if (!IsBlank(rest.front())) throw ParseErrorText(11, true);
      rest = SkipBlanks(rest);
      if (rest.size() < 5 || rest[2] != '.') throw ParseErrorText(11, true);
      day = twoDigits(rest, 0);
      month = twoDigits(rest, 3);
      if (day < 1 || day > 31 || month < 1 || month > 12) throw ParseErrorText(11, true);
      rest.remove_prefix(5);
    }
    // Game time is calendar seconds of the game's own zone (offset 0).
    const time_t now = world_.gameTime;
    tm t{};
    gmtime_r(&now, &t);
    t.tm_hour = hour;
    t.tm_min = minute;
    if (day > 0) {
      t.tm_mday = day;
      t.tm_mon = month - 1;
    }
    int64_t start = timegm(&t);
    // timegm carries an impossible date over into the next month, so 31.02 comes back as a day in
    // March; the comparison catches this and raises error 11.
    if (day > 0 && (t.tm_mday != day || t.tm_mon != month - 1)) throw ParseErrorText(11, true);
    // A time more than 12 hours back is taken to mean the next day. At 23:00 game time "01:00"
    // lies 22 hours back and moves to tomorrow, while "12:00" lies 11 hours back and stays today.
    if (start < int64_t{world_.gameTime} - 43200) start += 86400;
    if (start < INT32_MIN || start > INT32_MAX) throw ParseErrorText(11, true);
    blank_.start = static_cast<int32_t>(start);
    startSet_ = true;
    return rest;
  }

  // Keeps the types that belong to the block's class: under "стрелка", "одиночная, поездной"
  // stores just 3. While the class is 0, each known word stores a 0 instead of its code. Unknown
  // words are passed over.
  void Types(std::string_view value) {
    while (true) {
      const size_t comma = value.find(',');
      const std::string item = NormaliseBlanks(value.substr(0, comma));
      Copy(item);
      for (const auto& type : kTypes) {
        if (item != type.text) continue;
        if (blank_.faultClass == 0) blank_.types.push_back(0);
        else if (type.cls == blank_.faultClass) blank_.types.push_back(type.code);
      }
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }

  // "{" name ["," name ...] "}": the block's default journals.
  std::string_view Journals(std::string_view value) {
    // The default may be set once in a block; a second set is error 38.
    if (journals_ != 0) throw ParseErrorText(38, true);
    std::string_view rest = SkipBlanks(value);
    if (rest.empty()) return {};
    if (rest.front() != '{') return value;  // not a journal set: left unread
    journals_ = JournalSet(rest);
    return rest;
  }

  // Closes the open block: remark on durations, merge of the template, checks, then storing. The
  // remark comes first and so concerns the block's own lines without those of the template.
  void EndBlock() {
    if (!blank_.IsEmpty()) {
      std::string remarks;
      if (blank_.DurationWarning(remarks)) report_.remarks.push_back(remarks);
    }
    if (!templateFile_) {
      if (!templateName_.empty()) {
        // The templates in kRequiredTemplates may not be named by a fault; doing so is error 50.
        for (const char* required : kRequiredTemplates)
          if (templateName_ == required) throw ParseErrorWithText(50, templateName_, true);
        // The merge precedes the checks, so a fault may leave to its template what Validate would
        // otherwise miss.
        if (const BodyFault* t = manager_.Templates().FindByName(templateName_)) blank_.MergeTemplate(*t);
      }
      // A wholly empty block, as before the first name line or in an empty file, is neither
      // checked nor stored. Otherwise a fault needs both a name and an object, else error 6.
      if (!blank_.IsEmpty() || !blank_.Name().empty()) {
        if (blank_.Name().empty() || blank_.objects.empty()) throw ParseErrorText(6, true);
        // The behaviour phrases are not read yet, so a blank without any
        // behaviour (55) is still made.
        if (const int code = blank_.Validate(world_.isSwitch ? world_.isSwitch : [](int32_t) { return false; });
            code != 0 && code != 55)
          throw ParseErrorText(code, false);
      }
    }
    if (!blank_.Name().empty()) {
      if (templateFile_) manager_.Templates().Add(blank_);
      else manager_.CreateFault(blank_, "", 0);
    }
    // Template, journals and start time belong to a single block and must not carry over into the
    // next.
    blank_ = BlankFault_t();
    templateName_.clear();
    journals_ = 0;
    objectFlags_.clear();
    startSet_ = false;
    state_ = kNoSection;
  }

  Heaven& manager_;
  const bool templateFile_;
  const FaultLanguageWorld& world_;
  FaultLanguageReport report_;
  BlankFault_t blank_;
  // The template named by the open fault block; empty when it names none.
  std::string templateName_;
  std::string raw_;
  int lineNumber_ = 0;
  int32_t journals_ = 0;
  // Criterion reads these because the blank itself keeps just the addresses.
  std::vector<int32_t> objectFlags_;  // the class bits of the block's objects
  bool startSet_ = false;
  // Has a meaning only while `blank_.objects` is not empty.
  bool firstTypeBit_ = false;
  State state_ = kNoSection;
  std::string wanted_;
  std::vector<std::string>* extract_ = nullptr;
  bool copying_ = false;  // inside the wanted template's block
};

}  // namespace

// Errors in the language come back in the report and are not thrown, and blocks without errors are
// stored even when others fail.
FaultLanguageReport TranslateFaultLanguage(std::istream& in, Heaven& manager, bool templateFile,
                                           const FaultLanguageWorld& world) {
  return Translator(manager, templateFile, world).Run(in);
}

std::vector<std::string> ExtractFaultTemplate(std::istream& in, const std::string& name,
                                              const FaultLanguageWorld& world) {
  std::vector<std::string> lines;
  // The blocks are stored in this temporary manager, so the names do not collide with templates
  // already loaded, and nothing is added to the game.
  Heaven scratch(nullptr);
  Translator t(scratch, true, world);
  // Name compares names with their blanks evened out, so the wanted name gets the same treatment.
  t.Extract(NormaliseBlanks(name), &lines);
  t.Run(in);
  return lines;
}

std::vector<std::string> ExtractFaultTemplateFile(const std::filesystem::path& file, const std::string& name) {
  // Binary mode hands the bytes over as they are; the "\r" of a Windows line end is then trimmed
  // as a blank. A file that cannot be opened gives an empty list.
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return ExtractFaultTemplate(in, name, ModelFaultLanguageWorld());
}

FaultLanguageWorld ModelFaultLanguageWorld() {
  FaultLanguageWorld world;
  // The time is taken once, so the start times of a whole file are worked out against the same
  // moment.
  world.gameTime = GameClock::Instance().Now();
  world.stationCount = SeGlobal().StationCount();
  world.findObject = [](const std::string& key, int32_t& flags) -> int32_t {
    recstore::ObjRec image{};
    recstore::DbAddr at = FindObjectRecordByName(key, &image);
    if (at == 0) return 0;
    // A repeater stands for its master element.
    o_base element(at);
    const recstore::DbAddr master = element.Find();
    // The master replaces the element when there is one, it is a different record and it can be
    // read; the flags are then taken from its image.
    if (master != 0 && master != at && ReadObjectRecord(master, image)) at = master;
    // Going through unsigned char keeps a value above 127 from turning negative and setting all
    // the higher bits.
    flags = static_cast<unsigned char>(image.OBJTYPE);
    return static_cast<int32_t>(at);
  };
  return world;
}

std::string ApplyTemplateAliases(StorageTemplate& templates,
                                 const std::function<std::string(const std::string& name)>& aliasOf) {
  for (size_t i = 0; i < templates.Count(); ++i) {
    BodyFault* t = templates.At(i);
    const std::string alias = NormaliseBlanks(aliasOf(t->Name()));
    if (alias.empty()) continue;
    // Stops at the first alias already in use and returns the message; aliases given before it
    // stay in place. An empty result means success.
    if (templates.FindByName(alias) != nullptr)
      return "Для шаблона \"" + t->Name() + "\"\nИмя псевдонима \"" + alias + "\" уже использовано";
    t->names.push_back(alias);
  }
  return {};
}

std::string FaultLanguageErrorText(const std::string& file, const FaultLanguageError& e) {
  ParseError error = e.error;
  error.lineText = e.line.empty() ? std::string() : SkipLineComment(e.line);
  // Gives the message its file name and has to exist while ParseErrorAtLine builds the text.
  const ParseSourceNameScope source(file);
  return ParseErrorAtLine(error);
}

// Returns the number of errors; remarks are shown but not counted. A null manager, an empty path
// and a file that cannot be opened add none. In template mode the aliases and required templates
// are still handled when no file was read.
int FaultLanguageReader(const std::filesystem::path& file, Heaven* manager, bool templateMode, const std::string&) {
  if (manager == nullptr) return 0;
  int count = 0;
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      const ParseSourceNameScope source(file.string());
      const FaultLanguageReport report = TranslateFaultLanguage(in, *manager, templateMode, ModelFaultLanguageWorld());
      // Errors and remarks are gathered into one box, so a file with many mistakes interrupts the
      // user once.
      std::string box;
      for (const FaultLanguageError& e : report.errors) {
        const std::string text = FaultLanguageErrorText(file.string(), e);
        LogError("%s", text.c_str());
        if (!box.empty()) box += "\n\n";
        box += text;
      }
      for (const std::string& r : report.remarks) {
        if (!box.empty()) box += "\n\n";
        box += "\"" + file.string() + "\"\n" + r;
      }
      if (!box.empty()) ShowFaultBox(box, kCaption, wl::MB_TOPMOST | 0x2000u | wl::MB_ICONERROR);
      count = static_cast<int>(report.errors.size());
    }
  }
  if (templateMode && !ProfileFilePath().empty()) {
    const std::string message = ApplyTemplateAliases(manager->Templates(), [](const std::string& name) {
      char buffer[260] = {};
      ProfileReadString("ПСЕВДОНИМЫ ШАБЛОНОВ НЕИСПРАВНОСТЕЙ", name.c_str(), "", buffer, sizeof buffer);
      return std::string(buffer);
    });
    if (!message.empty()) {
      LogError("%s", message.c_str());
      ShowFaultBox(message, kCaption, wl::MB_TOPMOST | 0x2000u | wl::MB_ICONERROR);
    }
  }
  if (templateMode) {
    // The simulation raises its accidents by these templates; a file that
    // leaves one out still lets the game run.
    for (const char* name : kRequiredTemplates) {
      if (manager->Templates().FindByName(name) != nullptr) continue;
      // The added template has a name and nothing else, enough for a lookup by that name to
      // succeed.
      BlankFault_t blank;
      blank.names.emplace_back(name);
      manager->Templates().Add(blank);
    }
  }
  return count;
}
