#pragma once
// The line reader of the program's description files, and the parser of the
// short "DISK" message files of the train-graph exchange.
//
// TextFileReader strips leading blanks, skips empty lines and, on request,
// comment lines (";" or "\\" at the start), counts lines, can step back one
// line, tells its progress and composes the error text that names the file
// and the lines read. Files are read as the program's narrow text
// (Windows-1251); a mode without 'b' reads a Windows line end "\r\n" as "\n",
// as the run-time's text mode does on the system where the files are made.
//
// A reader belongs to one thread.
#include <cstdint>
#include <cstdio>
#include <string>

#include "qzlib/QZ_TrustMem.h"

class TextFileReader {
 public:
  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Opens `path` (narrow text) with the run-time's open and `mode`. Every
  // file read this way is required: failure is the fatal stop
  // "не открыть файл %s %s" (path, context or a blank). A reader that holds
  // a file closes it first.
  void Open(const char* path, const char* mode, const char* context);
  // As Open, for a file that may be missing or unreadable: false, and no
  // file held, instead of the stop.
  bool TryOpen(const char* path, const char* mode, const char* context);
  // The next line that qualifies, with its line end, or null at the end of
  // the file or without a file. Every line read counts, skipped ones too.
  char* ReadLine(char* buffer, int size, bool skipComments);
  // One line exactly as read (no stripping, no skipping), counted.
  char* ReadRawLine(char* buffer, int size);
  // Moves back to the start of the last line read and takes one off the
  // count; -1 when there is nothing to step back over.
  int UnreadLine();
  bool AtEnd();
  long Tell();
  int Seek(long offset, int origin);
  // The percentage read so far; 100 without a file or for an empty file.
  int Progress();
  // Closes the file and clears path, context and line count; the close
  // result, or -1 without a file.
  int Close();
  // "Ошибка <context>: <path>\n\rПросмотрено строк: <count>\r\n", for the
  // caller to append to its own error message.
  std::string Report() const;

  const std::string& Path() const { return path_; }
  const std::string& Context() const { return context_; }
  int32_t LineCount() const { return lineCount_; }
  bool IsOpen() const { return file_ != nullptr; }

 private:
  char* ReadOne(char* buffer, int size);

  std::string path_;
  std::string context_;
  FILE* file_ = nullptr;
  bool textMode_ = true;
  int32_t lineCount_ = 0;
  long lineStart_ = 0;
  long length_ = -1;  // taken once, at the first Progress
};

// One parsed DISK message: which measuring point saw a train at which
// station and time.
struct DiskMessageRecord {
  char fileName[13] = {};  // the message file's name, at most 12 characters
  char meterId[9] = {};    // the measuring point's identity, 8 characters
  int32_t stationCode = 0;
  int32_t direction = 0;   // 0 or 1
  int32_t time = 0;        // game-time seconds
  // What FindSpanRecord gives for that line coordinate and direction: the
  // station at the measuring point's span end and the one beyond it.
  int32_t stationA = 0;
  int32_t stationB = 0;
  int16_t value16 = 0;
};

// Parses the key=value lines of `message` (a heap block of text from outside
// the system): "identMeter" (the first 8 characters), "identStation" (N, a
// separator, a digit d1, a separator, a digit d2: station N x 1000 + d1 x 100,
// direction 1 when d2 is odd) and "time" (DD_MM_YYYY_hh_mm_ss). True only
// when all three were found and read. A message that is empty or cannot be
// read is discarded: false, with the reason in serious.err; never a stop.
bool ParseDiskRecord(HeapBlock message, DiskMessageRecord& record, const char* fileName);

// What DISK_Opros needs of the file exchange and the train identification;
// the shell installs them. Any may stay unset (DISK_Opros then does nothing).
struct DiskExchangeHooks {
  // The next DISK message file's text (the caller frees it) and its name
  // without folder, or null when there is none.
  HeapBlock (*takeDiskMessage)(std::string& fileName) = nullptr;
  // The stations of the span that holds the record's line coordinate (its
  // "station code") for that direction; false when none.
  bool (*findSpanRecord)(int32_t coordinate, int32_t direction, int32_t& stationA, int32_t& stationB) = nullptr;
  // Hands a complete record to the train identification.
  void (*identifyFromDiskRecord)(const DiskMessageRecord& record) = nullptr;
};
void SetDiskExchangeHooks(const DiskExchangeHooks& hooks);

// One of the train graph's periodic tasks: takes the next DISK message,
// parses it, finds its span record and hands it on; the message is freed in
// every case.
void DISK_Opros();
