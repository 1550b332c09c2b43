#include "platform/registry.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/xml_input.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

// File layout (UTF-8; names and string data are the UTF-8 form of their 1251
// texts):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <registry hive="HKLM">
//     <key name="SOFTWARE">
//       <value name="" type="sz" data="text"/>
//       <value name="x" type="dword" data="12"/>        (decimal)
//       <value name="b" type="binary" data="0a1bff"/>   (hex; also "none"
//       <key name="Child"/>                              and numeric types)
//     </key>
//   </registry>
// A file that is not well-formed or breaks this layout counts as damaged:
// reads see an empty hive and writes are refused, so it is never overwritten.
// So does a name or string that holds NUL (a character reference "&#0;"):
// it could not be written back as the same text. Keys nest at most
// kMaxKeyDepth deep, as on Windows; deeper ones are not created.

namespace plat {
namespace {

constexpr size_t kMaxKeyDepth = 512;

struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase1251(a, b) < 0; }
};

struct Node {
  std::map<std::string, std::unique_ptr<Node>, NoCaseLess> keys;
  std::vector<std::pair<std::string, RegValue>> values;

  std::vector<std::pair<std::string, RegValue>>::iterator FindValue(std::string_view name) {
    for (auto it = values.begin(); it != values.end(); ++it)
      if (EqualNoCase1251(it->first, name)) return it;
    return values.end();
  }
};

// Identity of the file version a cache was read from. Every write renames a
// new file into place, so the inode changes; times and size guard against a
// reused inode number.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static FileId Of(const struct stat& st) {
    return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const FileId& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct HiveFile {
  std::mutex mutex;  // serialises this process's threads; flock serialises processes
  fs::path file;
  bool cached = false;  // root reflects the file version `id` (or its absence)
  bool exists = false;
  bool damaged = false;
  FileId id;
  Node root;
};

// ---- folder and hive objects -------------------------------------------------

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The same rule as plat::UserConfigFolder, without creating anything: an
// open-only lookup must leave the disk alone.
fs::path ConfigFolderPath() {
  if (std::string dir = Env("VEL_CONFIG_DIR"); !dir.empty()) return dir;
  if (std::string xdg = Env("XDG_CONFIG_HOME"); !xdg.empty()) return fs::path(xdg) / "vel";
  std::string home = Env("HOME");
  if (home.empty()) return {};
  return fs::path(home) / ".config" / "vel";
}

bool MakeFolders(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir && !MakeFolders(dir.parent_path())) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(dir, ec);
}

const char* HiveFileName(RegHive hive) {
  return hive == RegHive::CurrentUser ? "HKCU.xml" : "HKLM.xml";
}

const char* HiveTag(RegHive hive) { return hive == RegHive::CurrentUser ? "HKCU" : "HKLM"; }

// Hive objects live for the whole run, one per file path (the config folder
// may change between calls, as it does in tests).
HiveFile* HiveFor(RegHive hive) {
  fs::path folder = ConfigFolderPath();
  if (folder.empty()) return nullptr;
  fs::path file = folder / HiveFileName(hive);
  static std::mutex mapMutex;
  static std::map<std::string, std::unique_ptr<HiveFile>> hives;
  std::lock_guard<std::mutex> lock(mapMutex);
  auto& slot = hives[file.string()];
  if (!slot) {
    slot = std::make_unique<HiveFile>();
    slot->file = file;
  }
  return slot.get();
}

// ---- XML reading -------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

bool ParseUnsigned(const std::string& text, uint32_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

std::string DwordBytes(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

uint32_t DwordOf(std::string_view b) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// An attribute's text; null when it is missing or holds NUL.
const std::string* TextAttr(const TiXmlElement& e, const char* name) {
  const std::string* text = e.Attribute(std::string(name));
  return text && text->find('\0') == std::string::npos ? text : nullptr;
}

bool ReadValue(const TiXmlElement& e, Node& node) {
  const std::string* name = TextAttr(e, "name");
  const std::string* type = TextAttr(e, "type");
  const std::string* data = TextAttr(e, "data");
  if (!name || !type || !data) return false;
  RegValue v;
  const std::string& t = *type;
  if (t == "sz") {
    v.type = RegType::String;
    v.data = FromUtf8(*data);
  } else if (t == "dword") {
    uint32_t d;
    if (!ParseUnsigned(*data, d)) return false;
    v.type = RegType::Dword;
    v.data = DwordBytes(d);
  } else {
    uint32_t number;
    if (t == "binary")
      number = static_cast<uint32_t>(RegType::Binary);
    else if (t == "none")
      number = static_cast<uint32_t>(RegType::None);
    else if (!ParseUnsigned(t, number) || number == 1 || number == 4)
      return false;
    v.type = static_cast<RegType>(number);
    if (!ParseHex(*data, v.data)) return false;
  }
  std::string n = FromUtf8(*name);
  if (node.FindValue(n) != node.values.end()) return false;
  node.values.emplace_back(std::move(n), std::move(v));
  return true;
}

// `depth`: the nesting of `node` below the hive's root.
bool ReadKeyChildren(const TiXmlElement& parent, Node& node, size_t depth) {
  for (const TiXmlElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& tag = e->ValueStr();
    if (tag == "value") {
      if (!ReadValue(*e, node)) return false;
    } else if (tag == "key") {
      const std::string* name = TextAttr(*e, "name");
      if (!name || name->empty() || depth >= kMaxKeyDepth) return false;
      auto child = std::make_unique<Node>();
      if (!ReadKeyChildren(*e, *child, depth + 1)) return false;
      if (!node.keys.emplace(FromUtf8(*name), std::move(child)).second) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseHive(const std::string& text, Node& root) {
  // The hive's root element, the keys, and their value elements.
  if (!CheckXmlInput(text, static_cast<int>(kMaxKeyDepth) + 2)) return false;
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return false;
  const TiXmlElement* top = doc.RootElement();
  if (!top || top->ValueStr() != "registry") return false;
  return ReadKeyChildren(*top, root, 0);
}

// ---- XML writing -------------------------------------------------------------

// Our own escaping: TinyXML's writer passes "&#x" through unescaped, which
// would change such texts on the next read.
void AppendEscaped(std::string& out, std::string_view utf8) {
  static const char hex[] = "0123456789ABCDEF";
  for (char ch : utf8) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20) {
          out += "&#x";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
          out.push_back(';');
        } else {
          out.push_back(ch);
        }
    }
  }
}

void AppendAttr(std::string& out, const char* attr, std::string_view utf8) {
  out.push_back(' ');
  out += attr;
  out += "=\"";
  AppendEscaped(out, utf8);
  out.push_back('"');
}

void WriteKeyChildren(std::string& out, const Node& node, int depth) {
  static const char hex[] = "0123456789abcdef";
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& [name, v] : node.values) {
    out += indent + "<value";
    AppendAttr(out, "name", ToUtf8(name));
    std::string data;
    switch (v.type) {
      case RegType::String:
        AppendAttr(out, "type", "sz");
        data = ToUtf8(v.data);
        break;
      case RegType::Dword:
        AppendAttr(out, "type", "dword");
        data = std::to_string(DwordOf(v.data));
        break;
      default:
        AppendAttr(out, "type", v.type == RegType::Binary ? std::string("binary")
                                : v.type == RegType::None ? std::string("none")
                                                          : std::to_string(static_cast<uint32_t>(v.type)));
        for (char c : v.data) {
          data.push_back(hex[static_cast<unsigned char>(c) >> 4]);
          data.push_back(hex[static_cast<unsigned char>(c) & 15]);
        }
    }
    AppendAttr(out, "data", data);
    out += "/>\n";
  }
  for (const auto& [name, child] : node.keys) {
    out += indent + "<key";
    AppendAttr(out, "name", ToUtf8(name));
    if (child->keys.empty() && child->values.empty()) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    WriteKeyChildren(out, *child, depth + 1);
    out += indent + "</key>\n";
  }
}

std::string FormatHive(const Node& root, RegHive hive) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry hive=\"";
  out += HiveTag(hive);
  out += "\">\n";
  WriteKeyChildren(out, root, 1);
  out += "</registry>\n";
  return out;
}

// ---- cache refresh and write transactions ------------------------------------

void Refresh(HiveFile& h) {
  struct stat st;
  if (::stat(h.file.c_str(), &st) != 0) {
    if (!h.cached || h.exists) {
      h.root = Node{};
      h.exists = h.damaged = false;
      h.cached = true;
    }
    return;
  }
  if (h.cached && h.exists && h.id == FileId::Of(st)) return;

  int fd = ::open(h.file.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0;
  while (ok) {
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  if (fd >= 0) ::close(fd);
  h.root = Node{};
  h.exists = true;
  h.damaged = !ok || !ParseHive(text, h.root);
  if (h.damaged) h.root = Node{};
  h.id = FileId::Of(st);
  // A file that could not be read is tried again next time.
  h.cached = ok;
}

// Exclusive lock on "<hive file>.lock" for the whole read-change-write.
class HiveWriteLock {
 public:
  explicit HiveWriteLock(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~HiveWriteLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
  }
  HiveWriteLock(const HiveWriteLock&) = delete;
  HiveWriteLock& operator=(const HiveWriteLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

using Parts = std::vector<std::string>;

Node* FindNode(Node& root, const Parts& parts) {
  Node* n = &root;
  for (const auto& p : parts) {
    auto it = n->keys.find(std::string_view(p));
    if (it == n->keys.end()) return nullptr;
    n = it->second.get();
  }
  return n;
}

// Runs `fn` on the current state of a hive for reading.
RegStatus ReadHive(RegHive hive, const std::function<RegStatus(Node&)>& fn) {
  HiveFile* h = HiveFor(hive);
  if (!h) return RegFileNotFound;
  std::lock_guard<std::mutex> lock(h->mutex);
  Refresh(*h);
  return fn(h->root);
}

// Runs `fn` on the freshest state of a hive under the write lock and writes
// the file when `fn` reports a change. Returns fn's status, or the write's.
RegStatus WriteHive(RegHive hive, const std::function<RegStatus(Node&, bool& changed)>& fn) {
  HiveFile* h = HiveFor(hive);
  if (!h) return RegAccessDenied;
  std::lock_guard<std::mutex> lock(h->mutex);
  if (!MakeFolders(h->file.parent_path())) return RegAccessDenied;
  HiveWriteLock fileLock(h->file);
  if (!fileLock.Held()) return RegAccessDenied;
  Refresh(*h);
  if (h->damaged) return RegBadDb;
  bool changed = false;
  RegStatus st = fn(h->root, changed);
  if (!changed) return st;
  if (!WriteFileAtomic(h->file, FormatHive(h->root, hive), 0644)) {
    h->cached = false;  // memory holds a change the file does not: read again
    return RegAccessDenied;
  }
  struct stat sb;
  if (::stat(h->file.c_str(), &sb) == 0) {
    h->id = FileId::Of(sb);
    h->exists = true;
  } else {
    h->cached = false;
  }
  return st;
}

Parts SplitPath(std::string_view path) {
  Parts parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

RegHive FileHive(RegHive hive) { return hive == RegHive::ClassesRoot ? RegHive::LocalMachine : hive; }

Parts RootParts(RegHive hive) {
  if (hive == RegHive::ClassesRoot) return {"SOFTWARE", "Classes"};
  return {};
}

std::string JoinParts(const Parts& parts) {
  std::string s;
  for (const auto& p : parts) {
    if (!s.empty()) s.push_back('\\');
    s += p;
  }
  return s;
}

bool ValidName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

}  // namespace

// ---- RegKey ------------------------------------------------------------------

namespace {

// Looks up (or creates) the key `parts` of a hive file.
RegStatus FindOrCreate(RegHive fileHive, const Parts& parts, bool create) {
  for (const auto& p : parts)
    if (!ValidName(p)) return RegInvalidParameter;
  if (parts.size() > kMaxKeyDepth) return create ? RegInvalidParameter : RegFileNotFound;
  if (!create)
    return ReadHive(fileHive, [&](Node& root) { return FindNode(root, parts) ? RegOk : RegFileNotFound; });
  return WriteHive(fileHive, [&](Node& root, bool& changed) {
    Node* n = &root;
    for (const auto& p : parts) {
      auto it = n->keys.find(std::string_view(p));
      if (it == n->keys.end()) {
        it = n->keys.emplace(p, std::make_unique<Node>()).first;
        changed = true;
      }
      n = it->second.get();
    }
    return RegOk;
  });
}

}  // namespace

RegKey::RegKey(RegHive fileHive, std::vector<std::string> parts)
    : hive_(fileHive), parts_(std::move(parts)), path_(JoinParts(parts_)), open_(true) {}

RegStatus RegKey::Open(RegHive hive, std::string_view path, RegKey& out) {
  return RegKey(FileHive(hive), RootParts(hive)).OpenSub(path, out);
}

RegStatus RegKey::Create(RegHive hive, std::string_view path, RegKey& out) {
  return RegKey(FileHive(hive), RootParts(hive)).CreateSub(path, out);
}

RegStatus RegKey::OpenOrCreateSub(std::string_view path, bool create, RegKey& out) const {
  if (!open_) return RegInvalidHandle;
  Parts parts = parts_;
  for (auto& p : SplitPath(path)) parts.push_back(std::move(p));
  RegStatus st = FindOrCreate(hive_, parts, create);
  if (st == RegOk) out = RegKey(hive_, std::move(parts));
  return st;
}

RegStatus RegKey::OpenSub(std::string_view path, RegKey& out) const { return OpenOrCreateSub(path, false, out); }

RegStatus RegKey::CreateSub(std::string_view path, RegKey& out) const { return OpenOrCreateSub(path, true, out); }

RegStatus RegKey::QueryValue(std::string_view name, RegValue& out) const {
  if (!open_) return RegInvalidHandle;
  return ReadHive(hive_, [&](Node& root) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    auto it = n->FindValue(name);
    if (it == n->values.end()) return RegFileNotFound;
    out = it->second;
    return RegOk;
  });
}

RegStatus RegKey::GetString(std::string_view name, std::string& out) const {
  RegValue v;
  RegStatus st = QueryValue(name, v);
  if (st != RegOk) return st;
  if (v.type != RegType::String) return RegInvalidData;
  out = std::move(v.data);
  return RegOk;
}

RegStatus RegKey::GetDword(std::string_view name, uint32_t& out) const {
  RegValue v;
  RegStatus st = QueryValue(name, v);
  if (st != RegOk) return st;
  if (v.type != RegType::Dword || v.data.size() != 4) return RegInvalidData;
  out = DwordOf(v.data);
  return RegOk;
}

RegStatus RegKey::SetValue(std::string_view name, const RegValue& value) const {
  if (!open_) return RegInvalidHandle;
  if (!ValidName(name)) return RegInvalidParameter;
  RegValue v = value;
  if (v.type == RegType::String) v.data = v.data.substr(0, v.data.find('\0'));
  if (v.type == RegType::Dword && v.data.size() != 4) return RegInvalidParameter;
  return WriteHive(hive_, [&](Node& root, bool& changed) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    auto it = n->FindValue(name);
    if (it == n->values.end()) {
      n->values.emplace_back(std::string(name), std::move(v));
      changed = true;
    } else if (it->second.type != v.type || it->second.data != v.data) {
      it->second = std::move(v);
      changed = true;
    }
    return RegOk;
  });
}

RegStatus RegKey::SetString(std::string_view name, std::string_view text) const {
  return SetValue(name, RegValue{RegType::String, std::string(text)});
}

RegStatus RegKey::SetDword(std::string_view name, uint32_t value) const {
  return SetValue(name, RegValue{RegType::Dword, DwordBytes(value)});
}

RegStatus RegKey::SetBinary(std::string_view name, std::string_view bytes) const {
  return SetValue(name, RegValue{RegType::Binary, std::string(bytes)});
}

RegStatus RegKey::DeleteValue(std::string_view name) const {
  if (!open_) return RegInvalidHandle;
  return WriteHive(hive_, [&](Node& root, bool& changed) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    auto it = n->FindValue(name);
    if (it == n->values.end()) return RegFileNotFound;
    n->values.erase(it);
    changed = true;
    return RegOk;
  });
}

RegStatus RegKey::EnumKey(uint32_t index, std::string& name) const {
  if (!open_) return RegInvalidHandle;
  return ReadHive(hive_, [&](Node& root) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    if (index >= n->keys.size()) return RegNoMoreItems;
    name = std::next(n->keys.begin(), index)->first;
    return RegOk;
  });
}

RegStatus RegKey::EnumValue(uint32_t index, std::string& name, RegValue& value) const {
  if (!open_) return RegInvalidHandle;
  return ReadHive(hive_, [&](Node& root) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    if (index >= n->values.size()) return RegNoMoreItems;
    name = n->values[index].first;
    value = n->values[index].second;
    return RegOk;
  });
}

RegStatus RegKey::QueryInfo(uint32_t& subKeys, uint32_t& values) const {
  if (!open_) return RegInvalidHandle;
  return ReadHive(hive_, [&](Node& root) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    subKeys = static_cast<uint32_t>(n->keys.size());
    values = static_cast<uint32_t>(n->values.size());
    return RegOk;
  });
}

RegStatus RegKey::DeleteTree(std::string_view path) const {
  if (!open_) return RegInvalidHandle;
  Parts sub = SplitPath(path);
  if (sub.empty()) return RegInvalidParameter;
  // Look first without the write lock, so that deleting a missing key never
  // creates the hive's folder or lock file.
  RegStatus st = ReadHive(hive_, [&](Node& root) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    Parts all = parts_;
    all.insert(all.end(), sub.begin(), sub.end());
    return FindNode(root, all) ? RegOk : RegFileNotFound;
  });
  if (st != RegOk) return st;
  return WriteHive(hive_, [&](Node& root, bool& changed) {
    Node* n = FindNode(root, parts_);
    if (!n) return RegKeyDeleted;
    Parts parentParts(sub.begin(), sub.end() - 1);
    Node* parent = FindNode(*n, parentParts);
    if (!parent) return RegFileNotFound;
    auto it = parent->keys.find(std::string_view(sub.back()));
    if (it == parent->keys.end()) return RegFileNotFound;
    parent->keys.erase(it);
    changed = true;
    return RegOk;
  });
}

RegStatus RegDeleteTree(RegHive hive, std::string_view path) {
  return RegKey(FileHive(hive), RootParts(hive)).DeleteTree(path);
}

}  // namespace plat
