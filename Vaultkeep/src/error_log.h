#pragma once
// The storage error log, game.err: the readers of the description files
// (areas, rights, compositions) write what they find wrong into it, and the
// errors of a pass are reported once in a box until the log is cleared.
//
// The log is process-wide and guarded by a lock of its own.
#include <string>

namespace vaultkeep {

inline constexpr const char* kPolygonErrorsText = "В описании полигонов обнаружены ошибки\n";

// The file (or folder) that the messages logged under it refer to. Making one
// opens the log; the end of the last one alive closes it (deleting it when
// empty) and reports the errors logged so far.
class StorageErrorContext {
 public:
  explicit StorageErrorContext(std::string file);
  ~StorageErrorContext();
  StorageErrorContext(const StorageErrorContext&) = delete;
  StorageErrorContext& operator=(const StorageErrorContext&) = delete;

  std::string file;
  std::string section;
  std::string key;
};

// printf-style; sets the context's section and key (null: empty) and appends
// the context's heading, the message and a blank line. True when written.
bool LogStorageError(StorageErrorContext& context, const char* section, const char* key, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// "Файл(каталог) <file>", the section and key when given, ".\n".
std::string FormatStorageError(const StorageErrorContext& context);

// The box "<text>\n см. файл <log path>" titled "Ошибка", unless the log is
// quiet or holds nothing; it makes the log quiet, so it shows once until
// ClearStorageErrors.
void ReportStorageErrors(const char* text);
// Closes and deletes the log, forgets its path and count.
void ClearStorageErrors();
// Operations that load records only to delete them keep the log quiet.
void SetStorageErrorsQuiet(bool quiet);

// For the callers that report: the log's path ("" until known) and count.
std::string StorageErrorLogPath();
int StorageErrorCount();

}  // namespace vaultkeep
