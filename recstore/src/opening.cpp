// The dictionary, the opening sequence, the folder lock and the error hook.
#include "recstore/opening.h"

#include "engine_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/named_mutex.h"
#include "qzlib/DbSlots.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"

#include <boost/format.hpp>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sstream>

namespace recstore {

using namespace detail;

namespace {

const char* KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kChar: return "char";
    case FieldKind::kInt16: return "int16";
    case FieldKind::kInt32: return "int32";
    case FieldKind::kUInt32: return "uint32";
    case FieldKind::kAddress: return "address";
    case FieldKind::kText: return "text";
    case FieldKind::kGroup: return "group";
    case FieldKind::kGroupPart: return "part";
    case FieldKind::kCompound: return "compound";
  }
  return "?";
}

// The dictionary is the schema written out as text, one item a line, so
// that it can be read and compared by eye; the engine checks that the file
// in the folder is exactly this text.
std::string BuildDictionary() {
  std::ostringstream out;
  int fieldCount = 0;
  const FieldInfo* fields = AllFields(&fieldCount);
  int compoundParts = 0;
  for (int i = 0; i < fieldCount; ++i)
    if (fields[i].kind == FieldKind::kCompound) compoundParts += 2;
  int memberEntries = 0;
  for (int s = 0; s < kSets; ++s)
    for (int m : AllSets()[s].members) memberEntries += m != 0;
  out << "DB_MNS record store dictionary, layout 1\n"
      << "page 1024\nfiles " << kFiles << "\nrecords " << kRecordTypes << "\nfields " << fieldCount
      << "\nsets " << kSets << "\nmembers " << memberEntries << "\ncompound " << compoundParts << "\n";
  for (int i = 0; i < kFiles; ++i) {
    const FileInfo& f = AllFiles()[i];
    out << "file " << int{f.number} << " db_mns.00" << int{f.number} << (f.keyFile ? " key\n" : " data\n");
  }
  for (int t = 0; t < kRecordTypes; ++t) {
    const RecordInfo& r = AllRecords()[t];
    out << "record " << r.number << ' ' << r.name << " size " << r.size << " file " << int{r.file} << "\n";
  }
  for (int i = 0; i < fieldCount; ++i) {
    const FieldInfo& f = fields[i];
    out << "field " << f.number << ' ' << f.name << ' ' << KindName(f.kind) << " width " << f.width
        << " offset " << f.offset;
    if (f.kind == FieldKind::kCompound)
      out << " of " << FindFieldInfo(f.components[0])->name << ' ' << FindFieldInfo(f.components[1])->name;
    if (f.keyFile >= 0) out << " key duplicates file " << int{f.keyFile};
    out << "\n";
  }
  for (int s = 0; s < kSets; ++s) {
    const SetInfo& set = AllSets()[s];
    out << "set " << set.number << ' ' << set.name << " owner " << FindRecordInfo(set.owner)->name
        << " order " << (set.orderNext ? "next" : "last") << " members";
    for (int m : set.members)
      if (m != 0) out << ' ' << FindRecordInfo(m)->name;
    out << "\n";
  }
  return out.str();
}

std::optional<plat::NamedMutex>& FolderLock() {
  static std::optional<plat::NamedMutex> lock;
  return lock;
}

// The database is closed without writing its files: the program is about
// to stop and the store is rebuilt at the next start.
void DropDatabase() {
  State().open = false;
  ClearContents();
}

}  // namespace

static_assert(kExpectedSlots == kDbSlotCount);
int (&ExpectedStoreErrors)[kExpectedSlots] = DbSlotTable();

const std::string& StoreDictionary() {
  static const std::string dictionary = BuildDictionary();
  return dictionary;
}

uint32_t StoreDictionaryCrc() {
  static const uint32_t crc = Crc32(StoreDictionary().data(), StoreDictionary().size());
  return crc;
}

std::filesystem::path PrivateTempStoreFolder() {
  return plat::TempFolder() / ("vel-store-" + std::to_string(::geteuid()));
}

std::string PreparePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
  // Another user's folder, or a link placed where ours belongs, is never
  // written into.
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != ::geteuid()) return "the folder belongs to another user";
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::strerror(errno);
  return {};
}

std::filesystem::path StoreFolderFromSetting(std::string_view value) {
  if (value.empty()) return PrivateTempStoreFolder();
  if (value == ".\\" || value == "./") return std::filesystem::current_path();
  return plat::NormalizePath(value);
}

bool WriteStoreDictionary(const std::filesystem::path& folder) {
  std::FILE* f = std::fopen((folder / "db_mns.dbd").c_str(), "wb");
  if (f == nullptr) return false;
  const std::string& d = StoreDictionary();
  bool ok = std::fwrite(d.data(), 1, d.size(), f) == d.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool LockStoreFolder(const std::filesystem::path& folder) {
  plat::NamedMutex mutex = plat::NamedMutex::ForPath(folder);
  if (!mutex.TryLock()) return false;
  FolderLock().emplace(std::move(mutex));
  return true;
}

void UnlockStoreFolder() { FolderLock().reset(); }

void PrepareStoreDictionary(const std::filesystem::path& folder) {
  if (!WriteStoreDictionary(folder))
    RaiseErrorFmt("Ошибка при доступе к временным файлам в папке '%s'", folder.string());
  Close();
  SetDictionaryFolder(folder);  // a folder too long stops in the hook
  CheckFileCrc((folder / "db_mns.dbd").string(), StoreDictionaryCrc());
  StoreTuning tuning = Tuning();
  tuning.userId = "ambrin";
  SetTuning(tuning);
}

void OpenStoreFiles(const std::filesystem::path& folder, bool initialise) {
  SetDataFolder(folder);
  StoreTuning tuning = Tuning();
  tuning.activityFile = folder / "ambrin.taf";
  tuning.cachePages = 128;
  tuning.secondCachePages = 1;
  tuning.openFiles = 7;
  SetTuning(tuning);
  if (initialise) Destroy("DB_MNS");
  int slot = -1;
  DbSlotAdd(&slot, initialise ? kFileOpenFailed : 0);
  int status = Open("DB_MNS", "o");
  ::DbSlotRelease(slot);  // -1 when nothing was expected
  if (status != kOk) {
    if (!OpenErrorText().empty()) LogError("%s", OpenErrorText().c_str());
    SystemFailureText("Не открыть временную базу данных.");
  }
  if (initialise && Initialise("DB_MNS") != kOk) {
    LogError("%s", OpenErrorText().c_str());
    SystemFailureText("Не открыть временную базу данных.");
  }
}

void DbSlotAdd(int* slot, int value) { ::DbSlotAdd(slot, value); }

int RecordStoreError(int status) {
  State().status = status;
  if (status >= 0) return status;
  switch (status) {
    case kPathTooLong:
      DropDatabase();
      SystemFailureText(
          "Слишком длинный путь к временным файлам.\r\nПроверьте строку окружения TMP, TEMP и строку в INI-файле.");
    case kFileReadFailed: {
      int error = errno;
      DropDatabase();
      SystemFailure((boost::format("Ошибка чтения БД=%d") % error).str());
    }
    case kFileOpenFailed:
    case kBadAddress:
    case kBadField: {
      if (DbErrorTolerated(status)) return status;
      int error = errno;
      DropDatabase();
      SystemFailure((boost::format("Ошибка базы данных; код %d [errno=%d]") % status % error).str());
    }
    default:
      return status;
  }
}

}  // namespace recstore
