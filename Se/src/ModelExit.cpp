/*
 * Empties the model memory, closes the station store, merely logging a failure, and then, unless
 * the start was view-only, deletes two files from the current directory, ignoring errors.
 */
#include <filesystem>
#include <system_error>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

void ReleaseModelAtExit(bool viewOnlyStart) {
  ModelMemory::Instance().Clear();
  if (recstore::IsOpen() && recstore::Close() != recstore::kOk)
    LogError("Не записаны файлы базы данных станций: %s", recstore::OpenErrorText().c_str());
  if (viewOnlyStart) return;
  for (const char* name : {"vista.log", "vista.taf"}) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
  }
}
