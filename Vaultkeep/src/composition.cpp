#include "composition.h"

#include "error_log.h"
#include "storage_paths.h"

#include "qzpack/pack_stream.h"
#include "platform/codepage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace vaultkeep {

std::string StationHeader::Name() const {
  const char* p = reinterpret_cast<const char*>(bytes.data() + kName);
  return std::string(p, strnlen(p, 16));
}

void StationHeader::SetName(const std::string& name) {
  std::memset(bytes.data() + kName, 0, 16);
  std::memcpy(bytes.data() + kName, name.data(), std::min<size_t>(name.size(), 15));
}

namespace {

// A message under a context of its own without a file: each is reported
// when the context ends (unless the log is quiet).
void LogCompositionError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogCompositionError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  StorageErrorContext context("");
  LogStorageError(context, nullptr, nullptr, "%s", text);
}

class Reader {
 public:
  explicit Reader(int fd) { stream_.Attach(fd); }
  ~Reader() { stream_.Detach(); }

  // Reads up to n bytes; how many arrived (0 on a read failure).
  size_t Read(void* into, size_t n) {
    const int32_t got = QZPackRead(stream_, into, static_cast<int32_t>(n));
    if (got < 0 && stream_.error == PackError::Damaged) damaged_ = true;
    return got < 0 ? 0 : static_cast<size_t>(got);
  }
  bool Skip(size_t n) {
    uint8_t buf[4096];
    while (n > 0) {
      const size_t part = std::min(n, sizeof buf);
      if (Read(buf, part) != part) return false;
      n -= part;
    }
    return true;
  }
  bool SkipCounted(size_t countWidth, size_t recordSize) {
    uint32_t count = 0;
    if (Read(&count, countWidth) != countWidth) return false;
    return Skip(static_cast<size_t>(count) * recordSize);
  }
  // True when the next bytes are `name` and its zero; consumes them only then.
  bool AtName(const char* name) {
    const size_t len = std::strlen(name) + 1;
    if (len > 30) {
      LogCompositionError("Ошибка чтения композиции. Не читается префикс таблицы %s", name);
      return false;
    }
    PackStream saved = stream_;
    char buf[32];
    if (Read(buf, len) == len && std::memcmp(buf, name, len) == 0) return true;
    stream_ = saved;
    return false;
  }
  // Skips a named table when it is there. Returns the table's bytes when asked.
  bool SkipNamedTable(const char* name, std::vector<uint8_t>* data = nullptr) {
    if (!AtName(name)) return false;
    uint32_t length = 0;
    if (Read(&length, 4) != 4) return true;
    if (data) {
      data->resize(length);
      data->resize(Read(data->data(), length));
    } else {
      Skip(length);
    }
    return true;
  }
  bool SkipEmbeddedFile() {
    PackStream saved = stream_;
    char name[17] = {};
    const size_t got = Read(name, 16);
    const size_t len = strnlen(name, got);
    if (got == 0 || std::memchr(name, '.', len) == nullptr || len == got) {
      stream_ = saved;
      return false;
    }
    stream_ = saved;
    Skip(len + 1);
    uint32_t length = 0;
    if (Read(&length, 4) != 4) return false;
    Skip(length);
    return true;
  }
  PackStream& Stream() { return stream_; }
  bool Damaged() const { return damaged_; }

 private:
  PackStream stream_;
  bool damaged_ = false;
};

void ConvertName(StationHeader& h) {
  h.SetName(plat::FromUtf8(plat::ToUtf8(h.Name(), plat::CodePage::Cp866), plat::CodePage::Cp1251));
}

bool ReadCompositionTables(Reader& r, StationHeader& h) {
  if (r.Read(h.bytes.data(), kStationHeaderSize) != kStationHeaderSize) return false;
  const int16_t rows = h.Get<int16_t>(StationHeader::kRows), cols = h.Get<int16_t>(StationHeader::kColumns);
  if (h.bytes[0] != 'c' || rows <= 0 || cols <= 0 || h.Get<int16_t>(StationHeader::kField82) != 0 ||
      h.Get<int16_t>(StationHeader::kField84) != 0)
    return false;
  const size_t grid = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // Running into the end of the file is no error: the header stands.
  if (r.Skip(grid) && r.SkipCounted(2, 15)) {
    if (!r.SkipNamedTable("T.BitEq"))
      for (const char* t : {"T.Bit_Eq_v5", "T.Lg_Map_v5", "T.Lg_Body_v5", "T.UART_precompiled_tables_v5"})
        r.SkipNamedTable(t);
    for (const char* t : {"T.Extra_table1_v5", "T.Extra_table2_v5", "T.Extra_table3_v5", "T.ButExt"})
      r.SkipNamedTable(t);
    std::vector<uint8_t> tele;
    if (r.SkipNamedTable("T.TeleControl", &tele)) {
      for (size_t at = 0; at + 39 <= tele.size(); at += 39)
        for (size_t off : {size_t{23}, size_t{31}}) {
          // Each record names two tables in fields of 8 bytes.
          const char* name = reinterpret_cast<const char*>(tele.data() + at + off);
          const std::string table(name, strnlen(name, 8));
          if (!table.empty()) r.SkipNamedTable(table.c_str());
        }
    }
    r.SkipNamedTable("manipul");
    r.SkipNamedTable("T.PultExt");
    while (r.SkipNamedTable("T.AddFile")) {
    }
    r.SkipNamedTable("T.FileUseTable");
    // The object table's version: only "Object table 1.5" is known.
    if (r.AtName("Object table 1.5")) {
      if (r.Skip(grid))
        while (r.SkipEmbeddedFile()) {
        }
    } else {
      LogCompositionError("не читается версия таблицы объектов");
    }
  }
  ConvertName(h);
  return true;
}

enum class Next { Station, End, Stop };

Next ReadNextStation(Reader& r, StationHeader& h) {
  char sep[6] = {};
  const size_t got = r.Read(sep, 6);
  if (got == 0) return Next::End;
  const std::string rebuild = std::string("Некорректная композиция!\nНеобходимо заново собрать данную композицию\n") +
                              "сборщиком TOREX32 версии %s\n";
  if (got != 6 || std::memcmp(sep, "MnSep", 6) != 0) {
    LogCompositionError(rebuild.c_str(), kCompositionBuilderVersion);
    return Next::Stop;
  }
  if (r.Read(h.bytes.data(), kStationHeaderSize) != kStationHeaderSize || h.bytes[0] != 'c' ||
      h.Get<int16_t>(StationHeader::kRows) <= 0 || h.Get<int16_t>(StationHeader::kColumns) <= 0) {
    LogCompositionError("Повреждён заголовок станции в композиции.");
    return Next::Stop;
  }
  const int16_t first = h.Get<int16_t>(StationHeader::kFirstObject), last = h.Get<int16_t>(StationHeader::kLastObject);
  if (first <= 0 || last <= 0 || last < first) {
    LogCompositionError("Станция композиции без объектов.");
    return Next::Stop;
  }
  const int16_t version = h.Get<int16_t>(StationHeader::kVersion);
  if (version != 1104 && version != 1092 && version != 1095) {
    LogCompositionError(rebuild.c_str(), kCompositionBuilderVersion);
    return Next::Stop;
  }
  const size_t grid = static_cast<size_t>(h.Get<int16_t>(StationHeader::kRows)) *
                      static_cast<size_t>(h.Get<int16_t>(StationHeader::kColumns));
  r.Skip(grid) && r.Skip(grid);
  ConvertName(h);
  return Next::Station;
}

}  // namespace

bool ReadComposition(const std::string& path, std::vector<StationHeader>& headers) {
  headers.clear();
  if (path.empty() || ::access(DiskPath(path).c_str(), R_OK) != 0) {
    LogCompositionError("Отсутствует композиция %s.", path.empty() ? "???" : path.c_str());
    return false;
  }
  const int fd = ::open(DiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    LogCompositionError("Не открыть (для чтения) файл станции %s.", path.c_str());
    return true;
  }
  {
    Reader r(fd);
    StationHeader h;
    if (ReadCompositionTables(r, h)) {
      headers.push_back(h);
      while (ReadNextStation(r, h) == Next::Station) headers.push_back(h);
    }
    if (r.Damaged()) LogCompositionError("Повреждён упакованный файл композиции %s.", path.c_str());
  }
  ::close(fd);
  return true;
}

int FindCompositionStation(const std::vector<StationHeader>& headers, int32_t esr) {
  for (int i = static_cast<int>(headers.size()) - 1; i >= 0; --i)
    if (headers[i].Esr() == esr) return i;
  return -1;
}

}  // namespace vaultkeep
