/*
 * Writes a table of state changes, with one column for each traced value, and single lines for the
 * actions of traced rolling units. TraceObject adds a column; DumpObjects and DumpActions then
 * ignore values that were not traced. The heading builds the row format from the traced list, so a
 * heading must come before the first row after that list changes. The hooks are shared by all
 * traces.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "qzlib/trace.h"

namespace {

ActionTrace::Hooks g_hooks;

constexpr uint32_t kObjectIndexLimit = 0x10000;
constexpr int kRowsPerHeading = 12;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// Game seconds as text: game time counts local wall time as universal time.
std::string GameTimeText(int32_t seconds, const char* format) {
  const time_t t = seconds;
  struct tm parts {};
  if (gmtime_r(&t, &parts) == nullptr) return "?";
  char text[64];
  return std::strftime(text, sizeof text, format, &parts) ? text : "?";
}

// Without the hook the time is 0, so a row shows 00:00:00.
int32_t CurrentSecond() { return g_hooks.currentGameSecond ? g_hooks.currentGameSecond() : 0; }

}  // namespace

void ActionTrace::SetHooks(const Hooks& hooks) { g_hooks = hooks; }

ActionTrace::ActionTrace(Xprintf* sink) : sink_(sink) {}

// The debug trace is looked up at each use, so constructing an ActionTrace does not create that
// sink.
Xprintf& ActionTrace::Sink() { return sink_ ? *sink_ : DebugTrace(); }

std::string ActionTrace::ActionName(int32_t code) {
  struct Name {
    int32_t code;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {0, "ha_ERROR"},         {1, "ha_CHANGED"},           {2, "ha_FORGET"},          {3, "ha_FREEZE"},
      {4, "ha_FREEZE_OFF"},    {5, "ha_ENTER"},             {6, "ha_LEAVE"},           {7, "ha_MOVE"},
      {8, "ha_ICNTXT_SPN"},    {9, "ha_WRONG_WAY"},         {10, "ha_ICNTXT_INFO"},    {11, "ha_SPANSTOP"},
      {12, "ha_SPANSEMASTOP"}, {13, "ha_SPANSTOP_END"},     {14, "ha_SPANSTOP_INFO"},  {15, "ha_LOKOMOTIVE_UNHOOK"},
      {16, "ha_LOKOMOTIVE_HOOK"}, {32, "ha_FORMED"},        {33, "ha_DISFORM"},        {34, "ha_STOP"},
      {35, "ha_START"},        {36, "ha_THROUGH"},          {37, "ha_STAT_OFF"},       {38, "ha_STAT_ON"},
      {39, "ha_WARN_ON"},      {40, "ha_WARN_OFF"},         {41, "ha_WARN_INFO"},      {42, "ha_WIND_INFO"},
      {43, "ha_ICNTXT_STN"},   {44, "ha_EMPTY2USED"},       {45, "ha_USED2EMPTY"},     {97, "ha_TMP_DISFORM"},
      {98, "ha_TMP_STOP"},     {99, "ha_TMP_START"},        {100, "ha_TMP_THROUGH"},   {102, "ha_TMP_STAT_ON"},
  };
  // The codes have gaps, so the table is searched instead of indexed: 17 gives "ha_?(17)".
  for (const Name& n : kNames)
    if (n.code == code) return n.name;
  return "ha_?(" + std::to_string(code) + ")";
}

void ActionTrace::TraceObject(uint32_t value) {
  if (value < kObjectIndexLimit) {
    // A model-memory index: trace the object's current record's index.
    const uint32_t dba = g_hooks.objectDbaByIndex ? g_hooks.objectDbaByIndex(static_cast<uint16_t>(value)) : 0;
    const uint32_t current = (dba && g_hooks.findCurrentRecord) ? g_hooks.findCurrentRecord(dba) : 0;
    // An object that cannot be resolved leaves the trace as it was, still inactive if nothing was
    // traced before.
    if (current == 0 || g_hooks.objectMemoryIndex == nullptr) return;
    // The current record's index may differ from the one given; DumpObjects finds the column only
    // by the index stored here.
    value = g_hooks.objectMemoryIndex(current);
  }
  rows_ = kRowsPerHeading + 1;  // the next row begins with a heading
  traced_.push_back(value);
  active_ = true;
  Sink().SetImmediate(true);
}

std::string ActionTrace::RowText(const std::string& first, const std::vector<std::string>& columns) const {
  boost::format f(format_);
  // With the error bits off, a number of columns that does not match the format does not throw.
  f.exceptions(boost::io::no_error_bits);
  f % first;
  for (const std::string& c : columns) f % c;
  return f.str();
}

void ActionTrace::Row(const std::string& first, const std::vector<std::string>& columns) {
  Sink().Print(RowText(first, columns));
}

void ActionTrace::Heading() {
  // Two traced values give "%|8| : %|= 12|: %|= 12|.": a first field 8 wide, then a centred field
  // of 12 for each value.
  format_ = "%|8| ";
  for (size_t i = 0; i < traced_.size(); ++i) format_ += ": %|= 12|";
  format_ += ".";
  std::vector<std::string> hp, dba, names, rule(traced_.size(), "-----");
  for (uint32_t v : traced_) {
    hp.push_back(std::to_string(v));
    const uint32_t record = v < kObjectIndexLimit
                                ? (g_hooks.objectDbaByIndex ? g_hooks.objectDbaByIndex(static_cast<uint16_t>(v)) : 0)
                                : v;
    dba.push_back(Hex(record));
    names.push_back(v < kObjectIndexLimit && record && g_hooks.objectName ? g_hooks.objectName(record) : "");
  }
  // An empty line first (a printed text is never empty: it leads the row).
  Sink().Print("\n" + (note_.empty() ? std::string() : note_ + "\n") + RowText("hp=", hp));
  Row("dba=", dba);
  Row("objname=", names);
  Row("========", rule);
  rows_ = 0;
}

void ActionTrace::DumpObjects(uint32_t value, uint32_t state, const char* label) {
  const auto at = std::find(traced_.begin(), traced_.end(), value);
  if (at == traced_.end()) return;
  // Counts calls, not printed lines. The call that prints the heading leaves the count at 0 and
  // the next 12 raise it to 12, so 13 calls share a heading.
  if (++rows_ > kRowsPerHeading) Heading();
  std::vector<std::string> columns(traced_.size());
  columns[at - traced_.begin()] = label ? label : "";
  Row(GameTimeText(CurrentSecond(), "%H:%M:%S"), columns);
  // Clears the label, so that the second line holds only the state, under the same column.
  columns.assign(traced_.size(), "");
  columns[at - traced_.begin()] = Hex(state);
  Row("", columns);
}

void ActionTrace::DumpActions(const HemActionRecord& record) {
  if (std::find(traced_.begin(), traced_.end(), record.rollingUnitDba) == traced_.end()) return;
  std::string name = ActionName(record.action);
  // The width only grows, so padding never cuts a name: after "ha_FORMED" (9 characters),
  // "ha_STOP" gets two blanks.
  longestName_ = std::max(longestName_, name.size());
  name.resize(longestName_, ' ');
  char line[1024];
  // A long comment cannot overrun the buffer: the line is cut at 1023 characters, losing the
  // addresses at its end first.
  std::snprintf(line, sizeof line, "%s  %s PeDBA=%X %s %s  IU_dba=%X ToFrom_dba=%X",
                GameTimeText(CurrentSecond(), "%d.%m %H:%M:%S").c_str(),
                GameTimeText(record.time, "%d.%m %H:%M:%S").c_str(), record.rollingUnitDba, name.c_str(),
                record.comment ? record.comment : "", record.relatedDba, record.secondRelatedDba);
  Sink().Print(line);
}
