#include "Spy/SpyInfoCentreReplay.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "Spy/SpyInfoCentre.h"
#include "SpySection.h"
#include "platform/codepage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/preload.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStampSeparators = ":., /\\";
// The message bar shows this much of a delivered message.
constexpr size_t kShownCharacters = 59;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The leading number of a field as the C library's atoi reads it (blanks,
// a sign, digits; 0 without digits), held within +-10^12 so that no digit
// run overflows.
int64_t LeadingNumber(std::string_view field) {
  size_t p = 0;
  while (p < field.size() && IsSpace(field[p])) ++p;
  bool negative = false;
  if (p < field.size() && (field[p] == '+' || field[p] == '-')) negative = field[p++] == '-';
  int64_t value = 0;
  for (; p < field.size() && field[p] >= '0' && field[p] <= '9'; ++p)
    if (value < 1000000000000LL) value = value * 10 + (field[p] - '0');
  return negative ? -value : value;
}

// The stamp's fields, split at the separators; empty fields do not count.
std::vector<std::string_view> StampFields(std::string_view stamp) {
  std::vector<std::string_view> fields;
  size_t p = 0;
  while (fields.size() < 5) {
    p = stamp.find_first_not_of(kStampSeparators, p);
    if (p == std::string_view::npos) break;
    const size_t end = std::min(stamp.find_first_of(kStampSeparators, p), stamp.size());
    fields.push_back(stamp.substr(p, end - p));
    p = end;
  }
  return fields;
}

bool InInt32(int64_t value) { return value >= -2147483647LL - 1 && value <= 2147483647LL; }

// The replay of the game in hand: the file (none while the replay is off),
// the waiting message's due second and text.
struct ReplayState {
  std::unique_ptr<InfoCentreReplayFile> file;
  int32_t due = kReplayNothingDue;
  std::optional<std::string> text;
};
constinit const GameSlot<ReplayState> kReplaySlot("information-centre replay");

// Reads the next message into the state; at the end of the file nothing is
// due any more.
void ReadNextMessage(ReplayState& s) {
  InfoCentreReplayMessage message;
  if (s.file && s.file->Next(message)) {
    s.due = message.due;
    s.text = std::move(message.text);
    return;
  }
  s.due = kReplayNothingDue;
  s.text.reset();
}

// "HH:MM:SS" of a game second (local time, as the game clock shows it).
std::string ClockText(int32_t second) {
  const time_t t = second;
  struct tm parts {};
  localtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &parts);
  return text;
}

}  // namespace

int32_t InfoCentreReplayStamp(std::string_view stamp) {
  const std::vector<std::string_view> fields = StampFields(stamp);
  if (fields.empty()) return kReplayBadStamp;
  const std::string_view first = fields[0];
  if (const size_t amp = first.find('&'); amp != std::string_view::npos) {
    const int64_t second = LeadingNumber(first.substr(amp + 1));
    return InInt32(second) ? static_cast<int32_t>(second) : kReplayBadStamp;
  }
  if (first.find('-') != std::string_view::npos) return 0;
  int64_t value[5] = {};
  for (size_t i = 0; i < fields.size(); ++i) value[i] = LeadingNumber(fields[i]);
  for (const int64_t v : value)
    if (v < -1000000 || v > 1000000) return kReplayBadStamp;
  int64_t year = value[2];
  if (year < 0 || year > 9999) return kReplayBadStamp;
  if (year < 30)
    year += 2000;
  else if (year < 100)
    year += 1900;
  struct tm parts {};
  parts.tm_mday = static_cast<int>(value[0]);
  parts.tm_mon = static_cast<int>(value[1] - 1);
  parts.tm_year = static_cast<int>(year - 1900);
  parts.tm_hour = static_cast<int>(value[3]);
  parts.tm_min = static_cast<int>(value[4]);
  parts.tm_isdst = -1;
  const struct tm asked = parts;
  const time_t t = std::mktime(&parts);
  if (t == static_cast<time_t>(-1) || !InInt32(static_cast<int64_t>(t))) return kReplayBadStamp;
  if (parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon || parts.tm_year != asked.tm_year ||
      parts.tm_hour != asked.tm_hour || parts.tm_min != asked.tm_min || parts.tm_sec != 0)
    return kReplayBadStamp;
  return static_cast<int32_t>(t);
}

// ---- InfoCentreReplayFile ----

bool InfoCentreReplayFile::Open(const std::string& path) {
  std::error_code ec;
  const fs::path file = plat::ToUtf8(path);
  if (!fs::is_regular_file(file, ec)) return false;
  // Text mode: a Windows line end reads as "\n", as where the file is made.
  if (!reader_.TryOpen(path.c_str(), "r", "imitator")) return false;
  const uintmax_t size = fs::file_size(file, ec);
  size_ = ec ? 0 : static_cast<long>(size);
  line_ = 0;
  atLineStart_ = true;
  held_ = false;
  return true;
}

long InfoCentreReplayFile::Position() { return reader_.IsOpen() ? reader_.Tell() : size_; }

bool InfoCentreReplayFile::ReadPiece(Piece& piece) {
  if (held_) {
    held_ = false;
    piece = std::move(heldPiece_);
    return true;
  }
  char buffer[kReplayPieceSize];
  if (reader_.ReadRawLine(buffer, sizeof buffer) == nullptr) return false;
  // A NUL byte ends the piece's text; the bytes after it are dropped with
  // it (the file is text).
  piece.text.assign(buffer);
  piece.lineStart = atLineStart_;
  if (atLineStart_) ++line_;
  piece.line = line_;
  atLineStart_ = !piece.text.empty() && piece.text.back() == '\n';
  return true;
}

void InfoCentreReplayFile::Skipped(int32_t line, const char* why, std::string_view detail) {
  std::string shown(detail.substr(0, 40));
  for (char& c : shown)
    if (c == '\n' || c == '\r') c = ' ';
  LogError("Имитатор ИВЦ %s, строка %d: %s, сообщение пропущено: \"%s\"", reader_.Path().c_str(), line, why,
           shown.c_str());
}

bool InfoCentreReplayFile::Next(InfoCentreReplayMessage& message) {
  Piece piece;
  for (;;) {
    // The line that begins a message.
    do {
      if (!ReadPiece(piece)) return false;
    } while (!piece.lineStart || piece.text.empty() || piece.text[0] != '@');
    const int32_t first = piece.line;
    std::string collected = std::move(piece.text);
    bool ended = collected.find(":)") != std::string::npos;
    bool tooLong = false;
    while (!ended) {
      if (!ReadPiece(piece)) break;
      if (collected.size() + piece.text.size() > kReplayMessageLimit) {
        // Given back: it may begin the next message.
        tooLong = true;
        held_ = true;
        heldPiece_ = std::move(piece);
        break;
      }
      // ":)" may straddle the join.
      const size_t from = collected.size() - 1;
      collected += piece.text;
      ended = collected.find(":)", from) != std::string::npos;
    }
    if (!ended) {
      Skipped(first, tooLong ? "нет конца \":)\" в пределах 1 МБ" : "нет конца \":)\" до конца файла", collected);
      if (!tooLong) return false;
      continue;
    }
    const std::string_view all(collected);
    const size_t gt = all.find('>');
    const std::string_view stamp = gt == std::string_view::npos ? all.substr(1) : all.substr(1, gt - 1);
    std::string_view text = gt == std::string_view::npos ? std::string_view() : all.substr(gt + 1);
    text = text.substr(0, text.find('>'));
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
      text.remove_suffix(2);
    else if (!text.empty() && text.back() == '\n')
      text.remove_suffix(1);
    const int32_t due = InfoCentreReplayStamp(stamp);
    if (due < 1) {
      Skipped(first, "неверная отметка времени", stamp);
      continue;
    }
    message.due = due;
    message.text.assign(text);
    message.line = first;
    return true;
  }
}

// ---- the replay of the game ----

void SpyInfoCentreTest() {
  ReplayState& s = *kReplaySlot;
  s = ReplayState{};
  if (!ProfileReadBool("настройка", "Тест_ИВЦ", true)) return;
  char folder[260] = {};
  ProfileReadPath("пути", "ЧерныйЯщик", "", folder, sizeof folder - 16, true);
  if (folder[0] == '\0') return;
  auto file = std::make_unique<InfoCentreReplayFile>();
  if (!file->Open(std::string(folder) + "imitator.dwc")) return;
  s.file = std::move(file);
  // The progress line exists only at start-up, and only then is the
  // language's text asked for.
  CPreLoadWindow* window = CPreLoadWindow::Instance;
  PreLoadStep step(window, window ? ResourceText(kTextInfoCentreReplayLoading).narrow : "", s.file->Size());
  ReadNextMessage(s);
  const int64_t now = spy::Now();
  while (s.text && static_cast<int64_t>(s.due) + kReplayOldest < now) {
    step.Progress(s.file->Position());
    ReadNextMessage(s);
  }
}

std::optional<std::string> SpyInfoCentreReplayNext() {
  ReplayState* s = kReplaySlot.FindIn(GameSlots::Current());
  if (s == nullptr || !s->text || spy::Now() < s->due) return std::nullopt;
  std::string text = std::move(*s->text);
  s->text.reset();
  const std::string shown = text.substr(0, kShownCharacters);
  Mprintf("%s", shown.c_str());
  // The trace names each delivered message with its game time, its line
  // ends written as "\n", so that a run's summary can list them.
  std::string line;
  for (const char c : shown) line += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
  DebugTrace().Print("Information-centre replay: " + ClockText(spy::Now()) + " " + line);
  ReadNextMessage(*s);
  return text;
}

void SpyShutdown() {
  if (ReplayState* s = kReplaySlot.FindIn(GameSlots::Current())) *s = ReplayState{};
}
