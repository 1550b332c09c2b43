#pragma once
// Files and folders: the program's paths, the user's and temporary folders,
// whole-file reads and atomic rewrites.
//
// Paths use '/'. Paths read from settings or data files written on Windows
// may use '\'; NormalizePath turns them into our form. Names on disk are
// UTF-8; a 1251 name from the program is converted with ToUtf8 first.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat {

// A path text from settings or data files: '\' becomes '/', runs of
// separators become one. Nothing else changes ("..", drive letters and
// relative parts stay as written; checking them is the caller's business).
std::filesystem::path NormalizePath(std::string_view text);

// True when `name` can be used as one file name inside a folder: not empty,
// not "." or "..", no '/', no '\', no NUL. Use it on names from outside input
// before joining them to a folder.
bool IsPlainName(std::string_view name);

// Folder of the running executable (from /proc/self/exe) and its file name.
std::filesystem::path ProgramFolder();
std::string ProgramBaseName();

// $TMPDIR when set and not empty, else /tmp.
std::filesystem::path TempFolder();

// $VEL_CONFIG_DIR when set, else $XDG_CONFIG_HOME/vel, else $HOME/.config/vel.
// Missing folders are created (mode 0700). Throws std::filesystem_error when
// the folder cannot be created, std::runtime_error when there is no home.
std::filesystem::path UserConfigFolder();

// Reads the whole file into `out`. False with errno set on failure (`out`
// is then unspecified).
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Replaces `path` with `bytes` so that readers (and mappers) see either the
// old or the new file, never a part: writes a temporary file in the same
// folder, fsyncs it, gives it exactly `mode` (not masked by umask) and renames
// it over `path`. False with errno set on failure; no temporary file is left.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

// Finds a file named `utf8Name` in `folder` without regard to case, the way
// data written on Windows names its files. An exact match wins; otherwise
// names are compared as 1251 text (Cyrillic included), and names on disk that
// have no 1251 form are not matched. Returns the path of the entry found, or
// nothing (also when `utf8Name` is not a plain name or the folder cannot be
// read).
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view utf8Name);

}  // namespace plat
