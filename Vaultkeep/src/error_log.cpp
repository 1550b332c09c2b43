/*
 * Keeps one process-wide error log that is open while at least one StorageErrorContext is alive.
 * The first context opens the file, LogStorageError appends to it, and the end of the last context
 * closes it. The error count and the path outlive the contexts, so later ones append to the same
 * file until ClearStorageErrors starts afresh. The shared state is reached under a recursive lock,
 * but the message box is shown after that lock is released.
 */
#include "error_log.h"

#include "storage_paths.h"

#include "Vaultkeep/message_box.h"
#include "qzlib/error.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace vaultkeep {
namespace {

struct StorageErrorLog {
  std::recursive_mutex mutex;
  FILE* file = nullptr;
  std::string path;
  int count = 0;
  bool quiet = false;
  int contexts = 0;  // contexts alive
};

StorageErrorLog& Log() {
  static StorageErrorLog log;
  return log;
}

// The size is taken before closing, after a flush, so that an empty log can be deleted. The path
// is kept for the next opening.
void CloseLog(StorageErrorLog& log) {
  if (!log.file) return;
  std::fflush(log.file);
  const long size = std::ftell(log.file);
  std::fclose(log.file);
  log.file = nullptr;
  if (size == 0) {
    std::error_code ec;
    std::filesystem::remove(DiskPath(log.path), ec);
  }
}

// The first opening truncates an old file ("wb"); once the path is known, reopening appends ("ab")
// and keeps earlier errors. On failure `file` stays null and logging returns false.
void OpenLog(StorageErrorLog& log) {
  if (log.file) return;
  if (!log.path.empty()) {
    log.file = std::fopen(DiskPath(log.path).c_str(), "ab");
    return;
  }
  std::string root;
  if (!ReadStorageRoot(root)) return;
  // Beside the root's last part: a root written without its trailing '/'
  // puts the log into the folder above it.
  const std::string path = FolderOf(root) + "game.err";
  log.file = std::fopen(DiskPath(path).c_str(), "wb");
  if (log.file) log.path = path;
}

}  // namespace

StorageErrorContext::StorageErrorContext(std::string f) : file(std::move(f)) {
  StorageErrorLog& log = Log();
  std::lock_guard<std::recursive_mutex> lock(log.mutex);
  ++log.contexts;
  OpenLog(log);
}

StorageErrorContext::~StorageErrorContext() {
  StorageErrorLog& log = Log();
  bool report = false;
  {
    std::lock_guard<std::recursive_mutex> lock(log.mutex);
    if (--log.contexts == 0) CloseLog(log);
    // The count covers all errors since the last clearing, so a context that logged nothing itself
    // can still trigger the report.
    report = log.count != 0;
  }
  if (report) ReportStorageErrors(kPolygonErrorsText);
}

std::string FormatStorageError(const StorageErrorContext& c) {
  std::string out = "Файл(каталог) " + c.file;
  if (!c.section.empty()) out += "\n Раздел: [" + c.section + "].";
  if (!c.key.empty()) out += "\n Параметр: [" + c.key + "]";
  out += ".\n";
  return out;
}

bool LogStorageError(StorageErrorContext& context, const char* section, const char* key, const char* format, ...) {
  context.section = section ? section : "";
  context.key = key ? key : "";
  char message[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 bytes.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  StorageErrorLog& log = Log();
  std::lock_guard<std::recursive_mutex> lock(log.mutex);
  if (!log.file) return false;
  // Counted before the write, so an error whose write fails is still reported.
  ++log.count;
  // Messages may carry Windows line ends (texts of the settings files): the
  // log keeps LF alone.
  const std::string text = WithLfLineEnds(FormatStorageError(context) + message + "\n\n");
  const bool ok = std::fwrite(text.data(), 1, text.size(), log.file) == text.size();
  std::fflush(log.file);
  return ok;
}

void ReportStorageErrors(const char* text) {
  StorageErrorLog& log = Log();
  std::string box;
  {
    std::lock_guard<std::recursive_mutex> lock(log.mutex);
    if (log.quiet || log.count == 0) return;
    // Set under the lock before the box appears, so a second thread or a call made from the hook
    // shows no second box.
    log.quiet = true;
    box = std::string(text ? text : "") + "\n см. файл " + log.path;
  }
  ShowMessageBox(box.c_str(), "Ошибка", 0x40000 | 0x2000);  // topmost, task-modal
}

void ClearStorageErrors() {
  StorageErrorLog& log = Log();
  std::lock_guard<std::recursive_mutex> lock(log.mutex);
  log.quiet = true;
  // Closes the file even while contexts are alive; logging under them then returns false until a
  // new context opens the log. The path is cleared last because the deletions need it.
  CloseLog(log);
  log.count = 0;
  if (!log.path.empty()) {
    std::error_code ec;
    std::filesystem::remove(DiskPath(log.path), ec);
  }
  log.quiet = false;
  log.path.clear();
}

// Quiet suppresses the box alone: messages are still written and counted.
void SetStorageErrorsQuiet(bool quiet) {
  StorageErrorLog& log = Log();
  std::lock_guard<std::recursive_mutex> lock(log.mutex);
  log.quiet = quiet;
}

std::string StorageErrorLogPath() {
  std::lock_guard<std::recursive_mutex> lock(Log().mutex);
  return Log().path;
}

int StorageErrorCount() {
  std::lock_guard<std::recursive_mutex> lock(Log().mutex);
  return Log().count;
}

}  // namespace vaultkeep
