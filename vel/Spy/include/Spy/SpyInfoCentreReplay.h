#pragma once
// The replay of recorded information-centre messages for trials and
// demonstrations: "imitator.dwc" in the black box's folder, in the form of
// the test log "test.dwc", is read message by message, and each message
// reaches the receive pump (SpyInfoCentreReplayNext, Spy/SpyInfoCentre.h)
// once the game clock has come to its stamp. The file's format is laid out
// in vel/Spy/README.md.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qzlib/TextFileReader.h"

// The due second of no message: nothing is ever due.
inline constexpr int32_t kReplayNothingDue = 2147483647;
// The value of a stamp whose fields do not make a time.
inline constexpr int32_t kReplayBadStamp = -2147483647 - 1;
// A message is read in pieces of at most this many bytes, and the text
// collected for one message is at most kReplayMessageLimit bytes: a message
// that reaches it without its end ":)" is logged and skipped.
inline constexpr int kReplayPieceSize = 4096;
inline constexpr size_t kReplayMessageLimit = size_t(1) << 20;
// At start-up the messages stamped more than this many seconds before the
// game time are dropped.
inline constexpr int32_t kReplayOldest = 7200;

// The game second of a stamp, the text between '@' and '>': the fields day,
// month, year, hour and minute, split at any of ":.,  /\" (as
// "%d.%m.%y %H:%M" writes them); a year below 30 is 20xx, below 100 19xx,
// otherwise the year itself; read as local time with seconds 0. A first
// field holding '&' gives the number after it as the game second, one
// holding '-' gives 0. Fields that do not survive the conversion unchanged,
// or a time outside 32 bits, give kReplayBadStamp. Any bytes are safe.
int32_t InfoCentreReplayStamp(std::string_view stamp);

// One message of the replay file: its due game second, its text (what
// follows the first '>' up to the next '>' or the end, one trailing line end
// removed, inner line ends kept) and the line it begins on.
struct InfoCentreReplayMessage {
  int32_t due = kReplayNothingDue;
  std::string text;
  int32_t line = 0;
};

// Reads a replay file message by message. A message begins with a line
// whose first character is '@' and ends with the first line that brings
// its text to contain ":)"; other lines are skipped. A message whose stamp
// gives a time below 1, one that passes kReplayMessageLimit without its end
// and one cut by the end of the file are logged (serious.err) with the line
// they begin on and skipped.
class InfoCentreReplayFile {
 public:
  // False, holding no file, when the file is missing or cannot be opened.
  bool Open(const std::string& path);
  // The next message with a time of at least 1; false at the end of the
  // file.
  bool Next(InfoCentreReplayMessage& message);
  // The read position and the file's size, in bytes.
  long Position();
  long Size() const { return size_; }

 private:
  // One piece of a line as read (at most kReplayPieceSize - 1 bytes).
  struct Piece {
    std::string text;
    int32_t line = 0;
    bool lineStart = false;  // the piece begins its line
  };
  bool ReadPiece(Piece& piece);
  void Skipped(int32_t line, const char* why, std::string_view detail);

  TextFileReader reader_;
  long size_ = 0;
  int32_t line_ = 0;
  bool atLineStart_ = true;
  // A piece read ahead and given back (it may begin the next message).
  bool held_ = false;
  Piece heldPiece_;
};

// Sets up the replay at start-up, once the settings are read and the game
// clock stands at the game's start: with [настройка] "Тест_ИВЦ" on (the
// default) and the file there, the messages older than kReplayOldest
// seconds are dropped (the progress on a line of the start-up window, with
// the text kTextInfoCentreReplayLoading) and the first younger one waits.
// Otherwise the replay is off, without a message.
void SpyInfoCentreTest();
// Frees the waiting message and closes the replay file.
void SpyShutdown();
