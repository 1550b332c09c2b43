// Icon files, font files and the glyph cache.
#include "Se/composition/IconFont.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Se/composition/Composition.h"
#include "StoreSection.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/preload.h"
#include "qzlib/GameSlots.h"

namespace {

constexpr char kPathsKey[] = "Software\\Ambrin\\Vel\\Paths";
// The code list is 256 bytes long both in the icon file's header and at the start of
// IconSet::Block, where the bitmaps follow it.
constexpr size_t kCharacterList = 256;
// Six bytes are kept back for the glyph's directory entry, so a glyph of this size still fits once
// everything else has been dropped.
constexpr uint32_t kMaxGlyphBytes = kGlyphCacheBytes - 6;

// A missing key or value gives an empty string, which leaves a file name joined to it relative to
// the working folder. Otherwise separators become '/' and one is added at the end: "C:\Icons"
// gives "C:/Icons/".
std::string FolderValue(const char* value) {
  plat::RegKey key;
  std::string folder;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPathsKey, key) != plat::RegOk ||
      key.GetString(value, folder) != plat::RegOk)
    return {};
  if (folder.size() > 260) folder.resize(260);
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Reads exactly n bytes of a file at its current position.
bool ReadFull(int fd, void* into, size_t n) {
  auto* out = static_cast<uint8_t*>(into);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, out + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    // End of file before n bytes is a failure just like a read error, so callers never have to
    // handle a partial buffer.
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

int OpenRead(const std::string& path1251) { return ::open(plat::ToUtf8(path1251).c_str(), O_RDONLY | O_CLOEXEC); }

std::string Quoted(const char* format, const std::string& path) {
  return (boost::format(format) % path).str();
}

}  // namespace

// Searches the code list in order and uses the index found to step over the list and the earlier
// bitmaps: index 2 gives 256 + 2 * kIconBytes. A zero code ends the list. Returns null for an
// unknown code or a set that has no block yet. The pointer lasts until Block is assigned again.
const uint8_t* IconSet::IconOf(uint8_t code) const {
  if (Block.size() < kCharacterList) return nullptr;
  for (int32_t i = 0; i < Count && i < static_cast<int32_t>(kCharacterList); ++i) {
    if (Block[i] == 0) break;
    if (Block[i] == code) return Block.data() + kCharacterList + static_cast<size_t>(i) * kIconBytes;
  }
  return nullptr;
}

// The icon sets of the game in hand.
constinit const GameSlot<std::vector<IconSet>> kIconSetTableSlot("icon sets");

std::vector<IconSet>& IconSetTable() { return *kIconSetTableSlot; }

std::string IconFolder() { return FolderValue("Иконы"); }
std::string FontFolder() { return FolderValue("Шрифты"); }

void LoadIconFile(IconSet& icons, const std::string& name) {
  if (name.empty()) SYSTEM_FAILURE_HERE("\"пустое имя файла икон\"");
  std::string path = name;
  // A name with a separator (either kind) or a drive colon is a path.
  if (name.find_first_of("\\/:") == std::string::npos) {
    path = IconFolder() + name;
    if (path.size() > 259) SYSTEM_FAILURE_HERE("\"длинный путь к файлу икон\"");
  } else {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  // The name is stored before the search for duplicates. When another set in the table has the
  // same name, ignoring case, the function returns with Block and Count as they were.
  icons.Name = name;
  for (const IconSet& other : IconSetTable())
    if (&other != &icons && strcasecmp(other.Name.c_str(), name.c_str()) == 0) return;

  const int fd = OpenRead(path);
  if (fd < 0) {
    std::string text = ResourceText(14344).narrow;
    text += Quoted(ResourceText(14345).narrow, path);
    text += ResourceText(14346).narrow;
    text += ResourceText(14347).narrow;
    ShowBoxAndStop(text, "***");
  }
  uint8_t header[kIconFileHeader];
  if (!ReadFull(fd, header, sizeof header)) {
    ::close(fd);
    SystemFailureText(Quoted("Не читается заголовок файла икон \"%s\".", path).c_str());
  }
  if (header[0] != 'i') {
    ::close(fd);
    SystemFailureText(Quoted("Отсутствует признак файла икон \"%s\".", path).c_str());
  }
  qz::ByteReader r(header, sizeof header);
  // Byte 0 is the 'i' mark, byte 90 the icon count, byte 91 the attribute, and the code list
  // starts at byte 92.
  r.Skip(90);
  int32_t count = r.U8();
  icons.Attribute = r.U8();
  const std::string_view list = r.View(kCharacterList);
  // One byte cannot hold 256, so BuildIconFileBytes stores a full set's count as 0. The count is
  // then the number of codes before the first zero, at most 256.
  if (count == 0) count = static_cast<int32_t>(strnlen(list.data(), list.size()));
  try {
    icons.Block.assign(static_cast<size_t>(count + 9) * kIconBytes, 0);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    SystemFailureText(Quoted("Недостаточно памяти для загрузки икон файла \"%s\".", path).c_str());
  }
  std::memcpy(icons.Block.data(), list.data(), kCharacterList);
  const bool read = ReadFull(fd, icons.Block.data() + kCharacterList, static_cast<size_t>(count) * kIconBytes);
  ::close(fd);
  if (!read) SystemFailureText(Quoted("Не читается содержимое файла икон \"%s\".", path).c_str());
  // Count is set only after the bitmaps have been read in full, since IconOf relies on it to bound
  // its search.
  icons.Count = count;
  FreeVectorIcons(icons.Vectors);
  icons.Vectors.Built = true;
  // Stops at the first zero code, as IconOf does, so an icon that cannot be looked up gets no
  // vectors.
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(kCharacterList) && icons.Block[i] != 0; ++i)
    VectoriseIcon(icons.Vectors, icons.Block[i],
                  std::span<const uint8_t, kIconBytes>(icons.Block.data() + kCharacterList + static_cast<size_t>(i) * kIconBytes, kIconBytes),
                  icons.Attribute);
  if (CPreLoadWindow::Instance) {
    const std::string line = Quoted(ResourceText(14348).narrow, plat::Upper1251(name));
    PreLoadStep step(CPreLoadWindow::Instance, line.c_str(), count);
    for (int32_t i = 1; i <= count; ++i) step.Progress(i);
  }
}

// A character's index here is its glyph's position in a font file, so the order is part of the
// file format. The 47 unshifted keys come first and the shifted ones follow in the same order: 'q'
// is 14 and 'Q' is 14 + 47 = 61. Space has no glyph.
const char kFontCharacters[kFontGlyphs + 1] =
    "`1234567890-=\\qwertyuiop[]asdfghjkl;'zxcvbnm,./"
    "~!@#$%^&*()_+|QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?";
static_assert(sizeof kFontCharacters == kFontGlyphs + 1);

int GlyphPosition(char character) {
  // strchr also matches the terminating NUL and would return a position one past the last glyph.
  if (character == '\0') return -1;
  const char* at = std::strchr(kFontCharacters, character);
  return at ? static_cast<int>(at - kFontCharacters) : -1;
}

FontSet::FontSet() : region_(kGlyphCacheBytes, 0) {}

FontSet::~FontSet() { CloseFile(); }

void FontSet::CloseFile() {
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  fileFont_ = -1;
}

// Reads just the header and appends an entry; the bits are loaded later by LoadGlyph. A failure
// stops the program for a font the composition lists, and merely skips one found in the folder.
bool FontSet::AddFromFile(const std::string& name, bool listed) {
  const std::string path = folder_ + name;
  const int fd = OpenRead(path);
  if (fd < 0) {
    if (listed) SystemFailureText(Quoted("Не найден шрифт \"%s\".", path).c_str());
    return false;
  }
  uint8_t header[kFontFileHeader];
  const bool ok = ReadFull(fd, header, sizeof header) && header[0] == 'c';
  ::close(fd);
  qz::ByteReader r(header, sizeof header);
  r.Skip(91);
  const int16_t width = r.I16(), height = r.I16();
  // A glyph size the cache cannot hold is refused here, not at the first text.
  const bool sane = width > 0 && height > 0;
  if (!ok || !sane) {
    if (listed) SystemFailureText(Quoted("Некорректен шрифт \"%s\".", path).c_str());
    return false;
  }
  FontEntry entry{};
  // The entry starts zeroed and at most sizeof - 1 bytes are copied, so the name stays
  // NUL-terminated.
  std::memcpy(entry.Name, name.data(), std::min(name.size(), sizeof entry.Name - 1));
  entry.Width = width;
  entry.Height = height;
  list_.push_back(entry);
  return true;
}

// A font's number is its index in list_. The composition's fonts come first, in their stored
// order, and further .chr files from the folder follow, so extra files do not shift the listed
// numbers.
void FontSet::ReadFontList(CompositionStream& stream) {
  // The open file and the cached glyphs are both tied to font indexes, which lose their meaning
  // once the list is rebuilt. The directory is cleared below for the same reason.
  CloseFile();
  folder_ = FontFolder();
  if (folder_.size() > 252) SYSTEM_FAILURE_HERE("\"длинный путь к шрифтам\"");
  current_ = 0;
  uint8_t countBytes[2];
  uint16_t count = 0;
  // If the count cannot be read it stays 0, and the fonts come from the folder scan alone.
  if (stream.ReadExact(countBytes, 2)) count = qz::ByteReader(countBytes, 2).U16();
  list_.clear();
  directory_.clear();
  if (!stream.CanHold(count, sizeof FontEntry::Name)) SystemFailureText("Ошибка при чтении списка шрифтов.");
  for (uint16_t i = 0; i < count; ++i) {
    char name[sizeof FontEntry::Name];
    if (!stream.ReadExact(name, sizeof name)) SystemFailureText("Ошибка при чтении списка шрифтов.");
    const std::string text(name, strnlen(name, sizeof name));
    // A listed name is a plain file name in the fonts folder.
    if (text.empty() || text.find('/') != std::string::npos || text.find('\\') != std::string::npos || text == "..")
      SystemFailureText(Quoted("Некорректен шрифт \"%s\".", folder_ + text).c_str());
    AddFromFile(text, true);
  }
  std::error_code ec;
  const std::filesystem::path dir = plat::ToUtf8(folder_.empty() ? std::string(".") : folder_);
  std::vector<std::string> found;
  // With the error code overloads, a missing or unreadable folder ends the scan quietly instead of
  // throwing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = plat::FromUtf8(it->path().filename().string());
    if (file.size() < 5 || file.size() > 14 || strcasecmp(file.c_str() + file.size() - 4, ".chr") != 0) continue;
    found.push_back(file);
  }
  // Directory order is unspecified; sorting gives the same numbers for the same set of files.
  std::sort(found.begin(), found.end());
  for (const std::string& file : found) {
    const bool listed = std::any_of(list_.begin(), list_.end(),
                                    [&](const FontEntry& e) { return std::strncmp(e.Name, file.c_str(), sizeof e.Name) == 0; });
    if (!listed) AddFromFile(file, false);
  }
  flags_ = 0;
  current_ = 0;
  maxWidth_ = maxHeight_ = 0;
  for (const FontEntry& e : list_) {
    maxWidth_ = std::max(maxWidth_, e.Width);
    maxHeight_ = std::max(maxHeight_, e.Height);
  }
}

void FontSet::Select(int index) {
  // With no fonts at all, selecting font 0 is accepted and changes nothing; any other index
  // outside the list stops the program.
  if (list_.empty() && index == 0) return;
  if (index < 0 || index >= static_cast<int>(list_.size())) SystemFailureText("Внутренняя ошибка: BUG FONT");
  current_ = static_cast<int16_t>(index);
}

// Width and Height stay 0 when the list has no current font.
CurrentFont FontSet::Info() const {
  CurrentFont info{current_, 0, 0, flags_};
  if (current_ < static_cast<int>(list_.size())) {
    info.Width = list_[current_].Width;
    info.Height = list_[current_].Height;
  }
  return info;
}

// The first pass searches the cache; on a miss LoadGlyph reads the glyph and the second pass finds
// it. Returns null for a character without a glyph or when there is no font. Use the pointer
// before the next lookup, since a later load may move or overwrite the bits.
const uint8_t* FontSet::FindGlyph(char character) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const CachedGlyph& g : directory_)
      if (g.font == static_cast<uint8_t>(current_) && g.character == static_cast<uint8_t>(character))
        return region_.data() + g.offset;
    if (pass == 1) break;
    const int position = GlyphPosition(character);
    if (position < 0 || !LoadGlyph(position, character)) return nullptr;
  }
  return nullptr;
}

bool FontSet::LoadGlyph(int position, char character) {
  if (current_ >= static_cast<int>(list_.size())) return false;
  const FontEntry& font = list_[current_];
  const std::string name(font.Name, strnlen(font.Name, sizeof font.Name));
  // The file stays open between glyphs of one font and is exchanged only when a glyph of another
  // font has to be read.
  if (file_ >= 0 && fileFont_ != current_) CloseFile();
  if (file_ < 0) {
    file_ = OpenRead(folder_ + name);
    if (file_ < 0) SystemFailureText(Quoted("Не открыть файл \"%s\".", name).c_str());
    fileFont_ = current_;
  }
  // Each row is rounded up to whole bytes: 9 pixels wide and 16 high gives 16 * ((9 + 7) / 8) = 32
  // bytes.
  const uint32_t size = static_cast<uint32_t>(font.Height) * ((static_cast<uint32_t>(font.Width) + 7) / 8);
  // Without this limit the loop below could empty the directory and still lack room, and the
  // offset subtraction would wrap around.
  if (size > kMaxGlyphBytes) SystemFailureText("Внутренняя ошибка: BIG IMAGE.");
  // The directory (6 bytes an entry) grows from the start of the region, the
  // bits from its end downward; the oldest glyphs make room.
  constexpr uint32_t kEnd = kGlyphCacheBytes;
  // The newest glyph is at the front of the directory and has the lowest offset; the oldest is at
  // the back with the highest. The eviction, the move and the insertion all depend on that order.
  auto lowest = [&] { return directory_.empty() ? kEnd : directory_.front().offset; };
  const int64_t need = static_cast<int64_t>(size) + 6;
  // The bits from `top` to the end belong to dropped glyphs.
  uint32_t top = kEnd;
  // Room is the gap below the lowest glyph plus what was dropped, less 6 bytes an entry. Take a
  // 1000-byte region with nine 100-byte glyphs: 100 - 54 = 46 is short of the 106 needed. Dropping
  // the oldest sets top to 900 and gives 100 + 100 - 48 = 152, which is enough.
  while (!directory_.empty() &&
         static_cast<int64_t>(lowest()) + (kEnd - top) - static_cast<int64_t>(directory_.size() * 6) < need) {
    top = directory_.back().offset;
    directory_.pop_back();
  }
  const uint32_t freed = kEnd - top;
  if (!directory_.empty() && freed > 0) {
    const uint32_t from = directory_.front().offset;
    // Slides the surviving bits up against the end so the free space is one piece again. The
    // ranges can overlap, hence memmove, and the offsets must move by the same amount. In the
    // example 800 bytes go from 100 to 200, and the new glyph takes offset 100.
    std::memmove(region_.data() + from + freed, region_.data() + from, top - from);
    for (CachedGlyph& g : directory_) g.offset += freed;
  }
  const uint32_t offset = lowest() - size;
  directory_.insert(directory_.begin(), CachedGlyph{static_cast<uint8_t>(current_), static_cast<uint8_t>(character), offset});
  // Glyphs are stored back to back at equal size, so position 14 at 32 bytes each lies 448 bytes
  // after the header.
  const off_t at = kFontFileHeader + static_cast<off_t>(position) * size;
  if (::lseek(file_, at, SEEK_SET) != at || !ReadFull(file_, region_.data() + offset, size))
    SystemFailureText(Quoted("Ошибка чтения символа из шрифта \"%s\".", name).c_str());
  return true;
}

// The icon fonts of the game in hand.
constinit const GameSlot<FontSet> kTheFontSetSlot("icon fonts");

FontSet& TheFontSet() { return *kTheFontSetSlot; }

void ReadFontList(CompositionStream& stream) { TheFontSet().ReadFontList(stream); }
void SelectFont(int index) { TheFontSet().Select(index); }
CurrentFont CurrentFontInfo() { return TheFontSet().Info(); }
const uint8_t* FindGlyph(char character) { return TheFontSet().FindGlyph(character); }

// Produces the layout LoadIconFile reads. Icons must be in the same order as Codes, because a
// bitmap is found by its code's index.
std::string BuildIconFileBytes(const IconFileContent& content) {
  qz::ByteWriter w;
  w.U8('i');
  w.Zeros(89);
  w.U8(static_cast<uint8_t>(content.Codes.size()));
  w.U8(content.Attribute);
  std::string list(content.Codes.begin(), content.Codes.end());
  w.FixedText(list, kCharacterList);
  for (const std::vector<uint8_t>& icon : content.Icons) {
    std::string bytes(icon.begin(), icon.end());
    w.FixedText(bytes, kIconBytes);
  }
  return w.Take();
}

// The mark and 90 zero bytes put the width at byte 91, where AddFromFile looks for it. Glyphs must
// follow the order of kFontCharacters.
std::string BuildFontFileBytes(const FontFileContent& content) {
  qz::ByteWriter w;
  w.U8('c');
  w.Zeros(90);
  w.I16(content.Width);
  w.I16(content.Height);
  const size_t size = static_cast<size_t>(content.Height) * ((static_cast<size_t>(content.Width) + 7) / 8);
  // Every glyph takes exactly size bytes, which LoadGlyph's seek by multiplication depends on.
  for (const std::vector<uint8_t>& glyph : content.Glyphs) w.FixedText(std::string(glyph.begin(), glyph.end()), size);
  return w.Take();
}
