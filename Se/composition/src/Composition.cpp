// Reading station composition files station by station.
#include "Se/composition/Composition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Se/composition/IconFont.h"
#include "StoreSection.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/opening.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/window.h"
#include "wl/uicp.h"

namespace {

// PeekTableName and ReadNamedTable size their stack buffers by this. The longest name read here,
// "T.UART_precompiled_tables_v5", takes 28 characters and its NUL, 29 in all.
constexpr size_t kMaxTableName = 30;  // name and NUL
// A packed unit of three bytes gives at most 255 plain bytes.
constexpr uint64_t kMaxPlainPerPackedByte = 85;

const char kVersionText[] = "5.2 build 1214";
const char kCompositionError[] =
    "Некорректная композиция!\nНеобходимо заново собрать данную композицию\nсборщиком KELMO32 версии %s\n";

[[noreturn]] void CompositionError() {
  ShowBoxAndStop((boost::format(kCompositionError) % kVersionText).str(), "");
}

// A field filled to its full width has no NUL, so the length is bounded by the width.
std::string FixedField(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The result always ends in a NUL: at most width - 1 characters are copied over zeros and the rest
// is cut silently. The width must be at least 1.
void CopyText(char* into, size_t width, const std::string& text) {
  std::memset(into, 0, width);
  std::memcpy(into, text.data(), std::min(text.size(), width - 1));
}

// The header from 94 bytes through the bounded reader.
CompositionHeader ParseHeader(const uint8_t (&bytes)[sizeof(CompositionHeader)]) {
  qz::ByteReader r(bytes, sizeof bytes);
  return r.Record<CompositionHeader>();
}

// Allocates and reads a grid of Columns x Rows bytes.
void ReadGrid(CompositionStream& stream, const StationRecord& station, std::vector<uint8_t>& grid) {
  // The callers have checked that both sizes are at least 1; a negative one would turn into a huge
  // unsigned number here. The largest grid, 32767 x 32767, fits easily in 64 bits.
  const uint64_t size = static_cast<uint64_t>(station.Columns) * static_cast<uint64_t>(station.Rows);
  if (!stream.CanHold(size, 1)) StopDamaged(stream, "сетка станции длиннее файла");
  try {
    grid.assign(size, 0xFF);
  } catch (const std::bad_alloc&) {
    SystemFailureText("Мало оперативной памяти.");
  }
  // CanHold gives only an upper bound, so the data can still end early.
  if (!stream.ReadExact(grid.data(), grid.size())) SystemFailureText("Не читается файл станции.");
}

// The entries of a table of fixed-size records, or the stop for a table
// whose length is not a whole number of them.
template <typename Fn>
void ForEachEntry(CompositionStream& stream, const char* name, const std::string& data, size_t size, Fn fn) {
  // An empty table passes this test and simply gives no entries.
  if (data.size() % size != 0) StopDamaged(stream, std::string("таблица ") + name + " неполна");
  qz::ByteReader r(data);
  while (r.Left() >= size) {
    // Each entry gets a reader of its own, so a callback that leaves bytes unread does not shift
    // the next entry. The bit table relies on this: it reads 16 of its 17 bytes.
    qz::ByteReader entry(r.View(size));
    fn(entry);
  }
}

// Compared with the upper 16 bits of an address; a match means that the address is absent.
constexpr uint16_t kNoAddress = 0xF0F9;

void ReadBitEquivalence(CompositionStream& stream, CompositionTables& tables) {
  std::optional<std::string> data = ReadNamedTable("T.Bit_Eq_v5", stream);
  if (!data) return;
  ForEachEntry(stream, "T.Bit_Eq_v5", *data, 17, [&](qz::ByteReader& e) {
    // The four values are read in file order, because declarators in one declaration are
    // initialised from left to right.
    const uint32_t staticAddress = e.U32(), dynamicAddress = e.U32(), param = e.U32(), fourth = e.U32();
    const bool noStatic = (staticAddress >> 16) == kNoAddress;
    const bool noDynamic = (dynamicAddress >> 16) == kNoAddress;
    ChannelBitEntry bit{};
    // When both addresses are absent, the entry still goes into the bit map with the dynamic
    // value, but it gets no triple.
    bit.Address = noStatic ? dynamicAddress : staticAddress;
    // A param of 0x12345678 is split into ParamByte1 0x56, ParamByte0 0x78 and ParamHigh 0x1234.
    bit.ParamByte1 = static_cast<uint8_t>(param >> 8);
    bit.ParamByte0 = static_cast<uint8_t>(param);
    bit.NoStatic = noStatic ? 1 : 0;
    bit.ParamHigh = static_cast<uint16_t>(param >> 16);
    bit.FourthByte0 = static_cast<uint8_t>(fourth);
    tables.ChannelBits.push_back(bit);
    if (noDynamic) return;
    // The low half of an address is the subscriber, the high half the position: 0x00050012 is
    // subscriber 0x12 at position 5.
    const auto subscriber = [](uint32_t a) { return static_cast<uint16_t>(a); };
    const auto position = [](uint32_t a) { return static_cast<uint16_t>(a >> 16); };
    if (noStatic) {
      // Without a static address the dynamic position fills both fields, so the marker for an
      // absent address never gets into a triple.
      tables.Triples.push_back({subscriber(dynamicAddress), position(dynamicAddress), position(dynamicAddress)});
      return;
    }
    // A triple has room for one subscriber only, so the two addresses must agree on it.
    if (subscriber(staticAddress) != subscriber(dynamicAddress))
      SystemFailureText("\"несовпадение абонентов для статики и динамики\"");
    tables.Triples.push_back({subscriber(staticAddress), position(staticAddress), position(dynamicAddress)});
  });
  // Entries with equal addresses keep their file order. The triples are not sorted.
  std::stable_sort(tables.ChannelBits.begin(), tables.ChannelBits.end(),
                   [](const ChannelBitEntry& a, const ChannelBitEntry& b) { return a.Address < b.Address; });
}

void ReadLogicRules(CompositionStream& stream, CompositionTables& tables) {
  if (std::optional<std::string> map = ReadNamedTable("T.Lg_Map_v5", stream)) {
    ForEachEntry(stream, "T.Lg_Map_v5", *map, 12, [&](qz::ByteReader& e) {
      const uint32_t key = e.U32();
      const int32_t first = e.I32(), second = e.I32();
      // The file holds 32-bit numbers and the map entry 16-bit ones; without this check 32768
      // would be stored as -32768.
      if (first < INT16_MIN || first > INT16_MAX || second < INT16_MIN || second > INT16_MAX)
        SystemFailureText("Слишком много логических правил в композиции.");
      tables.LogicMap.push_back({key, static_cast<int16_t>(first), static_cast<int16_t>(second)});
    });
  }
  if (std::optional<std::string> bodies = ReadNamedTable("T.Lg_Body_v5", stream)) {
    ForEachEntry(stream, "T.Lg_Body_v5", *bodies, 30, [&](qz::ByteReader& e) {
      // The file's entry is also 30 bytes long but is laid out differently, so it is taken field
      // by field. Zero and Padding stay 0 from the initialiser, and the last four bytes of the
      // entry are not read.
      LogicBodyEntry body{};
      body.A = e.U32();
      body.B = e.U8();
      e.Skip(4);
      body.C = e.U32();
      body.D = e.U8();
      e.Skip(4);
      body.E = e.U32();
      e.Skip(1);
      body.F = e.U16();
      body.G = e.U8();
      tables.LogicBodies.push_back(body);
    });
  }
}

// A telecontrol table name: 8 bytes of 866 text, at most 6 characters used.
std::string TableName(qz::ByteReader& e) {
  std::string name = Cp866To1251(e.FixedText(8));
  // The cut name is also the one ReadTeleControl looks up in the stream, not just the one it
  // stores.
  if (name.size() > 6) name.resize(6);
  return name;
}

// Works in two passes, since the tables named by the entries follow the whole T.TeleControl table
// in the stream. Without that table the function returns at once and "manipul" is not looked for
// either.
void ReadTeleControl(CompositionStream& stream, CompositionTables& tables) {
  std::optional<std::string> data = ReadNamedTable("T.TeleControl", stream);
  if (!data) return;
  std::vector<std::pair<std::string, std::string>> names;
  ForEachEntry(stream, "T.TeleControl", *data, 39, [&](qz::ByteReader& e) {
    TeleControlEntry entry{};
    CopyText(entry.Name, sizeof entry.Name, Cp866To1251(e.FixedText(20)));
    entry.Kind = e.U8();
    entry.Number = e.I16();
    // Two declarators fix the order of the reads; as arguments of one call they could run in
    // either order and swap the names.
    const std::string first = TableName(e), second = TableName(e);
    // 7 is six characters and the NUL; the rest of the 10-byte field is already zero from the
    // initialiser.
    CopyText(entry.FirstTable, 7, first);
    CopyText(entry.SecondTable, 7, second);
    tables.TeleControl.push_back(entry);
    names.emplace_back(first, second);
  });
  for (const auto& [first, second] : names) {
    // Both lookups run before the test. A missing first table consumes nothing, so the second can
    // still be found and its bytes passed over, which keeps the stream in step for the next entry.
    std::optional<std::string> a = ReadNamedTable(first.c_str(), stream);
    std::optional<std::string> b = ReadNamedTable(second.c_str(), stream);
    // A station without its tables has no telecontrol commands; the rest of
    // the composition is read on (the telecontrol logs the station too).
    if (!a || !b) {
      LogError("Отсутствует таблица телеуправления %s", (a ? second : first).c_str());
      // Two empty texts hold the pair's place: the tables of entry i stay at 2i and 2i + 1, and
      // "manipul" comes after the last pair.
      tables.TeleControlTables.emplace_back();
      tables.TeleControlTables.emplace_back();
      continue;
    }
    tables.TeleControlTables.push_back(std::move(*a));
    // The second table is text; the conversion keeps its length.
    tables.TeleControlTables.push_back(Cp866To1251(*b));
  }
  if (std::optional<std::string> manipul = ReadNamedTable("manipul", stream))
    tables.TeleControlTables.push_back(std::move(*manipul));
}

// The order of these reads is the order in the file. A lookup tests only the next bytes, so a
// table met out of turn is not found and stays in front of all later reads.
void ReadSharedTables(CompositionStream& stream, CompositionTables& tables) {
  if (PeekTableName(stream, "T.BitEq")) CompositionError();
  ReadBitEquivalence(stream, tables);
  ReadLogicRules(stream, tables);
  // These tables are not used, but they must be read to move the stream past them.
  for (const char* discarded : {"T.UART_precompiled_tables_v5", "T.Extra_table1_v5", "T.Extra_table2_v5"})
    ReadNamedTable(discarded, stream);
  tables.ExtraTable3 = ReadNamedTable("T.Extra_table3_v5", stream);
  ReadNamedTable("T.ButExt", stream);
  ReadTeleControl(stream, tables);
  tables.PultExt = ReadNamedTable("T.PultExt", stream);
  while (std::optional<std::string> add = ReadNamedTable("T.AddFile", stream)) tables.AddFiles.push_back(std::move(*add));
  // The T.AddFile loop stops at the first other name without consuming it, so this table can still
  // be read.
  tables.FileUseTable = ReadNamedTable("T.FileUseTable", stream);
}

}  // namespace

// The box comes before the failure stop, which does not return. During the start there may be no
// application or main window yet; the box then has no owner.
void ShowBoxAndStop(const std::string& text, const char* caption) {
  wl::TApplication* app = wl::AppObjectForTables();
  wl::TWindow* main = app ? app->GetMainWindow() : nullptr;
  wl::MessageBox(main ? main->GetHandle() : wl::kNoHandle, text.c_str(), caption, wl::MB_OK | wl::MB_ICONERROR);
  SystemFailureText(text.c_str());
}

[[noreturn]] void StopDamaged(const CompositionStream& stream, const std::string& why) {
  SystemFailureText(("Повреждён файл композиции <" + stream.Path() + "> (" + why + ").").c_str());
}

std::string Cp866To1251(const std::string& text) {
  return plat::FromUtf8(plat::ToUtf8(text, plat::CodePage::Cp866), plat::CodePage::Cp1251);
}

std::string Cp1251To866(const std::string& text) {
  return plat::FromUtf8(plat::ToUtf8(text, plat::CodePage::Cp1251), plat::CodePage::Cp866);
}

void CompositionHeader::Apply(StationRecord& s) const {
  CopyText(s.SchemeName, sizeof s.SchemeName, FixedField(SchemeName, sizeof SchemeName));
  CopyText(s.IconFile, sizeof s.IconFile, FixedField(IconFile, sizeof IconFile));
  CopyText(s.StationName, sizeof s.StationName, Cp866To1251(FixedField(StationName, sizeof StationName)));
  s.RouteButtonMode = RouteButtonMode;
  s.EsrCode = EsrCode;
  s.Position = Position;
  // The header keeps attributes 4 and 8 apart from the others; here they go back to indexes 3 and
  // 7. Build must mirror this order.
  const uint8_t attributes[8] = {Attributes1to3[0], Attributes1to3[1], Attributes1to3[2], Attribute4,
                                 Attributes5to7[0], Attributes5to7[1], Attributes5to7[2], Attribute8};
  std::memcpy(s.Attributes, attributes, sizeof attributes);
  s.RoleFlags = RoleFlags == 0 ? kDefaultRoleFlags : RoleFlags;
  s.ControlFlags = ControlFlags;
  std::memcpy(s.TsGroups, TsGroups, sizeof TsGroups);
  std::memcpy(s.TsBlocks, TsBlocks, sizeof TsBlocks);
  s.Columns = Columns;
  s.Rows = Rows;
  s.Origin[0] = OriginX;
  s.Origin[1] = OriginY;
  s.FirstIndex = FirstIndex;
  s.LastIndex = LastIndex;
  s.Format = Format;
}

CompositionHeader CompositionHeader::Build(const StationRecord& s, uint16_t format) {
  CompositionHeader h{};
  h.Tag = 'c';
  // Unlike CopyText this may fill all 13 bytes and leave no NUL, as "STATION01.ICO" does; Apply
  // reads such a field by its width. Shorter names are padded by the zeroed header.
  std::memcpy(h.IconFile, s.IconFile, strnlen(s.IconFile, sizeof h.IconFile));
  std::memcpy(h.SchemeName, s.SchemeName, strnlen(s.SchemeName, sizeof h.SchemeName));
  CopyText(h.StationName, sizeof h.StationName, Cp1251To866(FixedField(s.StationName, sizeof s.StationName)));
  h.EsrCode = s.EsrCode;
  h.Format = format;
  h.Position = s.Position;
  h.RouteButtonMode = static_cast<uint8_t>(s.RouteButtonMode);
  std::memcpy(h.Attributes1to3, s.Attributes, 3);
  h.Attribute4 = s.Attributes[3];
  std::memcpy(h.Attributes5to7, s.Attributes + 4, 3);
  h.Attribute8 = s.Attributes[7];
  // The reverse of Apply: 515 is written as 0 and reads back as 515.
  h.RoleFlags = s.RoleFlags == kDefaultRoleFlags ? 0 : s.RoleFlags;
  h.ControlFlags = s.ControlFlags;
  std::memcpy(h.TsGroups, s.TsGroups, sizeof h.TsGroups);
  std::memcpy(h.TsBlocks, s.TsBlocks, sizeof h.TsBlocks);
  // The header has 16 bits for each index, so only the low half is written. ReadNextStation
  // accepts only 1 <= first <= last.
  h.FirstIndex = static_cast<uint16_t>(s.FirstIndex);
  h.LastIndex = static_cast<uint16_t>(s.LastIndex);
  h.OriginX = s.Origin[0];
  h.OriginY = s.Origin[1];
  h.Rows = s.Rows;
  h.Columns = s.Columns;
  return h;
}

// Needs a composition read before, since the format number is 0 until then.
CompositionHeader CompositionHeader::Build(const StationRecord& s) { return Build(s, CompositionFormat()); }

bool CompositionTables::HasChannelData() const {
  // Bit entries alone are enough, but logic rules count only when both the map and the bodies are
  // there.
  return !ChannelBits.empty() || (!LogicBodies.empty() && !LogicMap.empty());
}

CompositionStream::~CompositionStream() { Close(); }

bool CompositionStream::Open(const std::string& path) {
  // An object can be opened again: the descriptor of the previous file is released first.
  Close();
  path_ = path;
  const int fd = ::open(plat::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // When the size cannot be read it counts as 0, and the size checks then refuse the grids and
  // tables of a plain file.
  fileSize_ = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  stream_.Attach(fd);
  return true;
}

void CompositionStream::Close() {
  // Open and the destructor both come here, also with nothing attached; a negative descriptor is
  // then left alone.
  const int fd = stream_.Detach();
  if (fd >= 0) ::close(fd);
}

size_t CompositionStream::Read(void* into, size_t n) {
  auto* out = static_cast<uint8_t*>(into);
  size_t done = 0;
  while (done < n) {
    // QZPackRead takes a 32-bit count, so large reads go in pieces of at most 1 MiB.
    const int32_t piece = static_cast<int32_t>(std::min<size_t>(n - done, 1 << 20));
    const int32_t got = QZPackRead(stream_, out + done, piece);
    if (got < 0) {
      if (stream_.error == PackError::Damaged) StopDamaged(*this, "упакованные данные испорчены");
      break;
    }
    done += static_cast<size_t>(got);
    // A short piece means the end of the data; the caller sees it from the smaller total.
    if (got < piece) break;
  }
  return done;
}

uint64_t CompositionStream::MaxLeft() const {
  const int64_t rest = std::max<int64_t>(0, fileSize_ - std::max<int64_t>(stream_.position, 0));
  const uint64_t pending = stream_.count;
  // Before the first read the file is taken as packed, the larger bound: 1000 bytes on disk may
  // give 85000. Later a plain file is bounded by its remaining bytes.
  if (stream_.position <= 0) return static_cast<uint64_t>(fileSize_) * kMaxPlainPerPackedByte;
  return stream_.packed ? pending + static_cast<uint64_t>(rest) * kMaxPlainPerPackedByte + 2 : static_cast<uint64_t>(rest);
}

bool CompositionStream::CanHold(uint64_t count, uint64_t size) const {
  // Dividing avoids the overflow that count x size could cause. With 100 bytes left and size 17, a
  // count of 5 passes and 6 does not.
  return size == 0 || count <= MaxLeft() / size;
}

bool PeekTableName(CompositionStream& stream, const char* name) {
  // The NUL is compared too, so a name that is only the beginning of a longer one does not match.
  const size_t length = std::strlen(name) + 1;
  if (length > kMaxTableName) return false;
  const PackStream mark = stream.Mark();
  char buf[kMaxTableName];
  const bool found = stream.Read(buf, length) == length && std::memcmp(buf, name, length) == 0;
  // The stream is put back on a match, a mismatch and a short read alike.
  stream.Reset(mark);
  return found;
}

std::optional<std::string> ReadNamedTable(const char* name, CompositionStream& stream) {
  if (!PeekTableName(stream, name)) return std::nullopt;
  char skipped[kMaxTableName];
  // The peek has already refused names that would not fit the buffer.
  stream.Read(skipped, std::strlen(name) + 1);
  uint8_t lengthBytes[4];
  if (!stream.ReadExact(lengthBytes, sizeof lengthBytes)) return std::nullopt;
  qz::ByteReader r(lengthBytes, sizeof lengthBytes);
  const uint32_t length = r.U32();
  // The length comes from the file and may claim up to 4 GiB, so it is checked before the
  // allocation. A length of 0 gives an empty text, which differs from the nothing returned for a
  // missing table.
  if (!stream.CanHold(length, 1)) StopDamaged(stream, std::string("таблица ") + name + " длиннее файла");
  std::string data(length, '\0');
  if (!stream.ReadExact(data.data(), data.size())) StopDamaged(stream, std::string("таблица ") + name + " неполна");
  return data;
}

// The steps follow the layout of the file and cannot be reordered. The object grid is not read
// here as it is in ReadNextStation; the stream goes on to OpenRecordStore together with the
// station.
uint16_t ReadCompositionFile(const std::string& path, CompositionStream& stream, StationRecord& station,
                             IconSet& icons, CompositionTables& tables) {
  uint8_t bytes[sizeof(CompositionHeader)];
  if (!stream.ReadExact(bytes, sizeof bytes)) SystemFailureText("Не читается заголовок файла станции.");
  const CompositionHeader header = ParseHeader(bytes);
  // The first station must lie at the origin (0, 0); further stations may have any.
  if (header.Tag != 'c' || header.Rows < 1 || header.Columns < 1 || header.OriginX != 0 || header.OriginY != 0)
    RaiseErrorFmt("Неверный заголовок файла станции <%s>. Возможно это вообще не файл композиции.", path);
  header.Apply(station);
  ReadGrid(stream, station, station.Grid);
  if (station.IconFile[0] == '\0') StopDamaged(stream, "нет имени файла икон");
  LoadIconFile(icons, station.IconFile);
  ReadFontList(stream);
  ReadSharedTables(stream, tables);
  // The folder is claimed before the store is opened, so a second instance stops before it reaches
  // the files.
  const std::filesystem::path folder = ClaimRecordStoreFolder();
  OpenRecordStore(stream, station, folder);
  return header.Format;
}

bool ReadNextStation(CompositionStream& stream, StationRecord& station, IconSet& icons) {
  char separator[6];
  const size_t got = stream.Read(separator, sizeof separator);
  // No bytes at all is the regular end of the file; one to five bytes are an error. The separator
  // is "MnSep" with its NUL, six bytes.
  if (got == 0) return false;
  if (got != sizeof separator || std::memcmp(separator, "MnSep", 6) != 0) CompositionError();
  uint8_t bytes[sizeof(CompositionHeader)];
  if (!stream.ReadExact(bytes, sizeof bytes)) SYSTEM_FAILURE_HERE("\"Не читается заголовок файла станции.\"");
  const CompositionHeader header = ParseHeader(bytes);
  if (header.Tag != 'c' || header.Rows < 1 || header.Columns < 1)
    RaiseErrorFmt("Неверный заголовок файла станции <%s>. Возможно это вообще не файл композиции.", stream.Path());
  // The index range counts from 1 and holds at least one index: 5..5 passes, 5..4 stops the
  // program.
  if (header.FirstIndex < 1 || header.LastIndex < 1 || header.LastIndex < header.FirstIndex) {
    ShowBoxAndStop(ResourceText(14350).narrow, "");
  }
  const uint16_t format = header.Format;  // a copy: the packed field may lie unaligned
  if (std::find(std::begin(kCompositionFormats), std::end(kCompositionFormats), format) ==
      std::end(kCompositionFormats))
    CompositionError();
  // Must come before ReadGrid, which takes Columns and Rows from the station.
  header.Apply(station);
  ReadGrid(stream, station, station.Grid);
  if (station.IconFile[0] == '\0') StopDamaged(stream, "нет имени файла икон");
  LoadIconFile(icons, station.IconFile);
  // Has the same size as the icon grid and must be read to its end, or the next call would not
  // find the separator.
  ReadGrid(stream, station, station.ObjectGrid);
  return true;
}
