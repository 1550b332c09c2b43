#include "composition.h"

#include "error_log.h"
#include "storage_paths.h"

#include "qzpack/pack_stream.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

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

// The tables of a composition's unpacked bytes, stepped over through the
// bounded reader: a length read from the file is only ever checked against
// the bytes that are there, never allocated.
class TableReader {
 public:
  explicit TableReader(std::string_view bytes) : in_(bytes) {}

  qz::ByteReader& In() { return in_; }
  bool Skip(size_t n) {
    in_.Skip(n);
    return in_.ok();
  }
  // The font table: a 16-bit count of 15-byte records.
  bool SkipFonts() { return Skip(size_t{in_.U16()} * 15); }
  // True when the next bytes are `name` and its zero; consumes them only then.
  bool AtName(const char* name) {
    const size_t len = std::strlen(name) + 1;
    if (len > 30) {
      LogCompositionError("Ошибка чтения композиции. Не читается префикс таблицы %s", name);
      return false;
    }
    qz::ByteReader ahead = in_;
    if (ahead.View(len) != std::string_view(name, len)) return false;
    in_ = ahead;
    return true;
  }
  // Skips a named table when it is there; `data` gets the table's bytes
  // (empty when the file ends inside it).
  bool SkipNamedTable(const char* name, std::string_view* data = nullptr) {
    if (!AtName(name)) return false;
    const std::string_view table = in_.View(in_.U32());
    if (data) *data = table;
    return true;
  }
  // An embedded file: a name of at most 15 bytes holding a '.', its zero,
  // a 32-bit length and the bytes.
  bool SkipEmbeddedFile() {
    qz::ByteReader ahead = in_;
    const std::string_view field = ahead.View(std::min<size_t>(16, in_.Left()));
    const size_t len = field.find('\0');
    if (field.empty() || len == std::string_view::npos || field.substr(0, len).find('.') == std::string_view::npos)
      return false;
    Skip(len + 1);
    const uint32_t length = in_.U32();
    if (!in_.ok()) return false;
    Skip(length);
    return true;
  }

 private:
  qz::ByteReader in_;
};

void ConvertName(StationHeader& h) {
  h.SetName(plat::FromUtf8(plat::ToUtf8(h.Name(), plat::CodePage::Cp866), plat::CodePage::Cp1251));
}

bool ReadCompositionTables(TableReader& r, StationHeader& h) {
  r.In().Bytes(h.bytes.data(), kStationHeaderSize);
  if (!r.In().ok()) return false;
  const int16_t rows = h.Get<int16_t>(StationHeader::kRows), cols = h.Get<int16_t>(StationHeader::kColumns);
  if (h.bytes[0] != 'c' || rows <= 0 || cols <= 0 || h.Get<int16_t>(StationHeader::kField82) != 0 ||
      h.Get<int16_t>(StationHeader::kField84) != 0)
    return false;
  const size_t grid = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // Running into the end of the file is no error: the header stands.
  if (r.Skip(grid) && r.SkipFonts()) {
    if (!r.SkipNamedTable("T.BitEq"))
      for (const char* t : {"T.Bit_Eq_v5", "T.Lg_Map_v5", "T.Lg_Body_v5", "T.UART_precompiled_tables_v5"})
        r.SkipNamedTable(t);
    for (const char* t : {"T.Extra_table1_v5", "T.Extra_table2_v5", "T.Extra_table3_v5", "T.ButExt"})
      r.SkipNamedTable(t);
    std::string_view tele;
    if (r.SkipNamedTable("T.TeleControl", &tele)) {
      // 39-byte records, each naming two tables in fields of 8 bytes at 23.
      qz::ByteReader records(tele);
      while (records.Has(39)) {
        qz::ByteReader record(records.View(39));
        record.Skip(23);
        for (int i = 0; i < 2; ++i) {
          const std::string table = record.FixedText(8);
          if (!table.empty()) r.SkipNamedTable(table.c_str());
        }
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

Next ReadNextStation(TableReader& r, StationHeader& h) {
  if (r.In().Left() == 0) return Next::End;
  const std::string_view sep = r.In().View(6);
  const std::string rebuild = std::string("Некорректная композиция!\nНеобходимо заново собрать данную композицию\n") +
                              "сборщиком TOREX32 версии %s\n";
  if (sep != std::string_view("MnSep\0", 6)) {
    LogCompositionError(rebuild.c_str(), kCompositionBuilderVersion);
    return Next::Stop;
  }
  r.In().Bytes(h.bytes.data(), kStationHeaderSize);
  if (!r.In().ok() || h.bytes[0] != 'c' ||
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

// The file's bytes as the pack reader delivers them. `damaged`: the packed
// data break off at a run that no writer makes; `bytes` then ends there.
std::string ReadUnpacked(int fd, bool& damaged) {
  std::string bytes;
  PackStream stream;
  stream.Attach(fd);
  char buf[1 << 16];
  for (;;) {
    const PackStream before = stream;
    const int32_t got = QZPackRead(stream, buf, sizeof buf);
    if (got > 0) bytes.append(buf, static_cast<size_t>(got));
    if (got == static_cast<int32_t>(sizeof buf)) continue;
    if (got < 0) {
      // Keep what came before the failing point.
      stream = before;
      while (QZPackRead(stream, buf, 1) == 1) bytes.push_back(buf[0]);
      damaged = stream.error == PackError::Damaged;
    }
    break;
  }
  stream.Detach();
  return bytes;
}

}  // namespace

void ReadCompositionHeaders(std::string_view bytes, std::vector<StationHeader>& headers) {
  headers.clear();
  TableReader r(bytes);
  StationHeader h;
  if (!ReadCompositionTables(r, h)) return;
  headers.push_back(h);
  while (ReadNextStation(r, h) == Next::Station) headers.push_back(h);
}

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
  bool damaged = false;
  const std::string bytes = ReadUnpacked(fd, damaged);
  ::close(fd);
  ReadCompositionHeaders(bytes, headers);
  if (damaged) LogCompositionError("Повреждён упакованный файл композиции %s.", path.c_str());
  return true;
}

int FindCompositionStation(const std::vector<StationHeader>& headers, int32_t esr) {
  for (int i = static_cast<int>(headers.size()) - 1; i >= 0; --i)
    if (headers[i].Esr() == esr) return i;
  return -1;
}

}  // namespace vaultkeep
