/*
 * Turns the storage's 8-bit path texts into file system calls, and finds, identifies, deletes and
 * copies what lies under the storage root. A lookup by GUID reads the root from the registry,
 * walks the tree for files of the given name and compares the identifier in each. Texts become
 * UTF-8 on the way to the file system and are turned back in search results, so callers handle
 * storage texts alone.
 */
#include "storage_paths.h"

#include "ini_file.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"

#include <unistd.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace vaultkeep {

fs::path DiskPath(const std::string& path) { return fs::path(plat::ToUtf8(path)); }

bool PathExists(const std::string& path) {
  std::error_code ec;
  // With an error code the query answers false instead of throwing, so a path that cannot be
  // examined counts as absent.
  return !path.empty() && fs::exists(DiskPath(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(DiskPath(path), ec);
}

bool ReadStorageRoot(std::string& root) {
  root.clear();
  plat::RegKey key;
  std::string value;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPathsKey, key) != plat::RegOk ||
      key.GetString(kRootValue, value) != plat::RegOk)
    return false;
  if (value.empty() || value.size() >= kMaxPath) return false;
  // Code page 1251 has one byte per character, so a byte equal to '\' is never half of another
  // letter.
  for (char& c : value)
    if (c == '\\') c = '/';
  root = value;
  return true;
}

std::string BoundedPathJoin(std::string_view folder, std::string_view name, size_t size) {
  if (folder.empty()) return {};
  std::string out(folder);
  if (out.back() != '/') out += '/';
  // With size 260, folder (slash included) and name may take 259 bytes together; with no name the
  // folder may take 257, since two more bytes and the zero must still fit.
  const size_t room = name.empty() ? out.size() + 2 : out.size() + name.size();
  if (room + 1 > size) return {};
  out += name;
  return out;
}

// "a/b/c.txt" gives "a/b/", and a path that already ends in '/' comes back unchanged.
std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string GuidText(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// The length test turns away the 38-character form with braces before the parser sees it.
bool ParseGuidText(std::string_view text, GUID& out) { return text.size() == 36 && com::ParseGuid(text, out); }

namespace {

void Walk(const fs::path& folder, const std::string& utf8Name, std::vector<std::string>& found) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    // symlink_status describes the link itself, so a link to a folder is not a folder here: it is
    // compared by name and never entered.
    const fs::file_status st = it->symlink_status(sec);
    if (sec) continue;
    if (fs::is_directory(st))
      Walk(it->path(), utf8Name, found);
    else if (it->path().filename() == utf8Name)
      found.push_back(plat::FromUtf8(it->path().string()));
  }
}

}  // namespace

std::vector<std::string> FindFilesByName(const std::string& root, std::string_view name) {
  std::vector<std::string> found;
  if (!root.empty()) Walk(DiskPath(root), plat::ToUtf8(name), found);
  return found;
}

bool FindFolderByGuid(const GUID& guid, std::string_view descriptionFile, std::string& found) {
  found.clear();
  std::string root;
  if (!ReadStorageRoot(root)) return false;
  for (const std::string& file : FindFilesByName(root, descriptionFile)) {
    GUID g{};
    if (ReadIdentifier(file, g) && g == guid) {
      // The match is the description file's own path, not its folder. One too long for the limit
      // ends the search, and later files are not tried.
      if (file.size() >= kMaxPath) return false;
      found = file;
      return true;
    }
  }
  return false;
}

bool ReadIdentifier(const std::string& file, GUID& out) {
  const std::string text = IniRead(file, "GUID", "Identifier");
  return !text.empty() && text.size() <= 1023 && ParseGuidText(text, out);
}

bool WriteIdentifier(const std::string& file, const GUID& guid) {
  return IniWrite(file, "GUID", "Identifier", GuidText(guid));
}

bool ReadItemName(const std::string& file, std::string& name) {
  name = IniRead(file, "Описание", "Название");
  // The limit is in bytes; in 1251 the cut cannot split a letter.
  if (name.size() > 1023) name.resize(1023);
  return !name.empty();
}

namespace {

bool DeleteTree(const fs::path& folder) {
  bool filesGone = true;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const fs::file_status st = it->symlink_status(sec);
    if (!sec && fs::is_directory(st)) {
      DeleteTree(it->path());  // a sub-folder's result does not change ours
    } else if (!fs::remove(it->path(), sec) || sec) {
      filesGone = false;
    }
  }
  if (!filesGone) return false;
  std::error_code rec;
  // Removes the folder only if it is empty. When something stayed behind in a sub-folder this
  // fails quietly, and the result is still true.
  fs::remove(folder, rec);
  return true;
}

bool CopyTree(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::directory_iterator it(source, ec), end;
  if (ec) return false;
  bool ok = true;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const fs::file_status st = it->symlink_status(sec);
    const fs::path to = target / it->path().filename();
    if (sec || fs::is_symlink(st)) continue;  // links are not followed out of the tree
    if (fs::is_directory(st)) {
      // An existing folder is no error here, so the copy merges into it; that is why sec is tested
      // and not the returned value.
      fs::create_directory(to, sec);
      // CopyTree stands before ok, so an earlier failure does not keep the remaining sub-folders
      // from being copied.
      ok = !sec && CopyTree(it->path(), to) && ok;
      continue;
    }
    // Through a temporary file, so that a holder of a block of the old
    // target never sees it change under its view.
    fs::path temp = to;
    temp += ".vkcopy";
    fs::remove(temp, sec);
    if (!fs::copy_file(it->path(), temp, fs::copy_options::overwrite_existing, sec) || sec) {
      fs::remove(temp, sec);
      ok = false;
      continue;
    }
    // The temporary file lies beside its target, so the rename stays within one folder and
    // replaces the old file in one step.
    fs::rename(temp, to, sec);
    if (sec) {
      fs::remove(temp, sec);
      ok = false;
    }
  }
  return ok && !ec;
}

}  // namespace

bool DeleteFolderTree(const std::string& folder) {
  // Keeps the empty text, "/" and "C:/" from reaching DeleteTree.
  if (folder.size() <= 3) return false;
  return DeleteTree(DiskPath(folder));
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return false;
  return CopyTree(DiskPath(source), DiskPath(target));
}

bool WriteMemoryBlockToFile(const std::string& path, IMemoryBlock* block) {
  if (path.empty() || !block) return false;
  uint8_t* begin = nullptr;
  int32_t size = 0;
  // An empty block (an empty file mapped) writes an empty file.
  const bool hasView = block->GetBeginMemory(&begin) == S_OK && block->GetSize(&size) == S_OK;
  // A negative size would turn into a huge length when the view below is made.
  if (hasView && size < 0) return false;
  const std::string_view bytes = hasView ? std::string_view(reinterpret_cast<const char*>(begin), size) : "";
  return plat::WriteFileAtomic(DiskPath(path), bytes);
}

}  // namespace vaultkeep
