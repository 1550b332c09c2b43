// Writing station composition files: the counterpart of the reader, over the
// same header and the same section layouts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Se/composition/Composition.h"
#include "Se/composition/IconFont.h"
#include "StoreSection.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"

namespace {

// The store files in the order the composition carries them.
constexpr const char* kStoreFiles[] = {"db_mns.000", "db_mns.001", "db_mns.002", "db_mns.004", "db_mns.007", "db_mns.008"};

// The grid is cut or padded with 0xFF to exactly Columns * Rows bytes, because no length is
// written and a reader has to work the size out from the record. With 80 columns and 25 rows, 1990
// supplied bytes gain ten of 0xFF.
void WriteGrid(qz::ByteWriter& w, const StationRecord& s, const std::vector<uint8_t>& grid) {
  const size_t size = static_cast<size_t>(s.Columns) * static_cast<size_t>(s.Rows);
  std::string bytes(grid.begin(), grid.end());
  bytes.resize(size, '\xFF');
  w.Bytes(bytes);
}

}  // namespace

// Appends the name, its NUL, a 32-bit length and the data. The name "AB" with 3 data bytes takes 2
// + 1 + 4 + 3 = 10 bytes.
void WriteNamedTable(std::string& out, const std::string& name, const std::string& data) {
  qz::ByteWriter w;
  w.Bytes(name);
  w.U8(0);
  w.U32(static_cast<uint32_t>(data.size()));
  w.Bytes(data);
  out += w.Out();
}

std::string BuildCompositionBytes(const CompositionContent& content) {
  qz::ByteWriter w;
  for (size_t i = 0; i < content.Stations.size(); ++i) {
    const StationRecord& s = content.Stations[i].Record;
    // The explicit length keeps the trailing NUL in the separator; built from the literal alone,
    // the view would stop at five bytes.
    if (i > 0) w.Bytes(std::string_view("MnSep\0", 6));
    w.Record(CompositionHeader::Build(s, content.Format));
    WriteGrid(w, s, s.Grid);
    // Fonts, tables and the store section belong to the first station; a later one ends after its
    // two grids.
    if (i > 0) {
      WriteGrid(w, s, s.ObjectGrid);
      continue;
    }
    w.U16(static_cast<uint16_t>(content.Fonts.size()));
    for (const std::string& font : content.Fonts) w.FixedText(font, sizeof(FontEntry::Name));
    for (const auto& [name, data] : content.Tables) WriteNamedTable(w.Out(), name, data);
    if (!content.WithStoreSection) continue;
    // Version, object grid, then files is the order in which OpenRecordStore reads them back.
    w.Bytes(kObjectTableVersion, sizeof kObjectTableVersion);
    WriteGrid(w, s, s.ObjectGrid);
    for (const auto& [name, data] : content.StoreFiles) {
      // The extra byte holds the NUL at which NextStoreFileName stops reading.
      w.FixedText(name, name.size() + 1);
      w.U32(static_cast<uint32_t>(data.size()));
      w.Bytes(data);
    }
  }
  return w.Take();
}

// Returns an empty string on success and the reason otherwise. Packed output goes to a ".tmp" file
// beside the target, which is replaced by the rename at the end.
std::string WriteCompositionFile(const std::filesystem::path& path, const CompositionContent& content, bool packed) {
  const std::string plain = BuildCompositionBytes(content);
  if (!packed) return plat::WriteFileAtomic(path, plain) ? std::string() : std::string(std::strerror(errno));
  const std::filesystem::path temporary = path.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  PackStream stream;
  stream.Attach(fd);
  const bool written = plain.empty() || QZPackWrite(stream, plain.data(), static_cast<int32_t>(plain.size())) ==
                                            static_cast<int32_t>(plain.size());
  // The reason is taken before close, which can change errno.
  const std::string why = written ? std::string() : std::string(std::strerror(errno));
  const bool closed = ::close(stream.Detach()) == 0;
  if (!written || !closed) {
    std::filesystem::remove(temporary);
    return why.empty() ? std::string("close failed") : why;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return ec ? ec.message() : std::string();
}

std::vector<std::pair<std::string, std::string>> CollectStoreFiles(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  // A file that cannot be read is left out without an error, so the result may be shorter than the
  // list.
  for (const char* name : kStoreFiles) {
    std::string bytes;
    if (plat::ReadWholeFile(folder / name, bytes)) files.emplace_back(name, std::move(bytes));
  }
  return files;
}
