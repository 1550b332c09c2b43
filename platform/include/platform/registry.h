#pragma once
// The registry substitute: hives of keys and values kept as XML files.
//
// Two hives exist, each one file in the user's config folder ($VEL_CONFIG_DIR
// if set, else $XDG_CONFIG_HOME/vel, else $HOME/.config/vel): "HKLM.xml" for
// the machine part and "HKCU.xml" for the current user. The classes root is
// the machine key "SOFTWARE\Classes", as on Windows.
//
// Key paths and value names are Windows-1251 texts; a path's parts are
// separated by '\' (empty parts are ignored, so "A\\B\" is "A\B"). Names are
// matched without regard to case (Cyrillic included) and keep the case they
// were created with. The empty value name is the key's default value.
//
// Every change is written through to the file at once (temporary file and
// rename) while holding an flock on "<hive>.lock" beside it, after reading
// the file again when another process changed it; reads pick up changes of
// other processes too. A key object names its key by path: it does not pin
// the key, and a key deleted meanwhile gives RegKeyDeleted.
//
// Opening (RegKey::Open) never creates anything, not even the file or the
// folder: a missing key is RegFileNotFound.
//
// Keys nest at most 512 deep, as on Windows: creating a deeper one is
// RegInvalidParameter. A hive file that is damaged (platform/README.md) reads
// as empty and every write to it is RegBadDb.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Results carry the numbers of the Windows error codes, so callers that
// compare with those numbers keep working.
enum RegStatus : long {
  RegOk = 0,                 // ERROR_SUCCESS
  RegFileNotFound = 2,       // ERROR_FILE_NOT_FOUND: key or value missing
  RegAccessDenied = 5,       // ERROR_ACCESS_DENIED: the hive file cannot be written
  RegInvalidHandle = 6,      // ERROR_INVALID_HANDLE: the key object holds no key
  RegInvalidData = 13,       // ERROR_INVALID_DATA: value of another kind than asked
  RegInvalidParameter = 87,  // ERROR_INVALID_PARAMETER
  RegMoreData = 234,         // ERROR_MORE_DATA: caller's buffer too small
  RegNoMoreItems = 259,      // ERROR_NO_MORE_ITEMS: enumeration past the end
  RegBadDb = 1009,           // ERROR_BADDB: hive file damaged; it is left untouched
  RegKeyDeleted = 1018,      // ERROR_KEY_DELETED
};

enum class RegHive { LocalMachine, CurrentUser, ClassesRoot };

// Value kinds, numbered as REG_NONE, REG_SZ, REG_BINARY, REG_DWORD. Other
// numbers are kept as they are (their data are bytes, like binary).
enum class RegType : uint32_t { None = 0, String = 1, Binary = 3, Dword = 4 };

struct RegValue {
  RegType type = RegType::None;
  // String: the 1251 text without its terminating zero. Dword: 4 bytes,
  // little-endian. Others: the bytes as stored.
  std::string data;
};

class RegKey {
 public:
  RegKey() = default;  // holds no key

  // Opens an existing key; RegFileNotFound when it (or the hive) is missing.
  static RegStatus Open(RegHive hive, std::string_view path, RegKey& out);
  // Opens the key, creating it and missing parents first.
  static RegStatus Create(RegHive hive, std::string_view path, RegKey& out);
  RegStatus OpenSub(std::string_view path, RegKey& out) const;
  RegStatus CreateSub(std::string_view path, RegKey& out) const;

  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }

  RegStatus QueryValue(std::string_view name, RegValue& out) const;
  // RegInvalidData when the value is of another kind.
  RegStatus GetString(std::string_view name, std::string& out) const;
  RegStatus GetDword(std::string_view name, uint32_t& out) const;

  // A String's data end at their first zero byte (a caller passing the text
  // with its terminator stores the same text). Dword data must be 4 bytes.
  RegStatus SetValue(std::string_view name, const RegValue& value) const;
  RegStatus SetString(std::string_view name, std::string_view text) const;
  RegStatus SetDword(std::string_view name, uint32_t value) const;
  RegStatus SetBinary(std::string_view name, std::string_view bytes) const;
  RegStatus DeleteValue(std::string_view name) const;

  // Sub-keys are enumerated in order of their names without regard to case,
  // values in the order of their creation. RegNoMoreItems past the end.
  RegStatus EnumKey(uint32_t index, std::string& name) const;
  RegStatus EnumValue(uint32_t index, std::string& name, RegValue& value) const;
  RegStatus QueryInfo(uint32_t& subKeys, uint32_t& values) const;

  // Deletes the sub-key `path` with everything below it. An empty path is
  // RegInvalidParameter (a key does not delete itself through this call).
  RegStatus DeleteTree(std::string_view path) const;

  // The hive file and the path in it, parts joined by '\' (a key of the
  // classes root is a machine key starting with "SOFTWARE\Classes").
  RegHive Hive() const { return hive_; }
  const std::string& Path() const { return path_; }

 private:
  RegKey(RegHive fileHive, std::vector<std::string> parts);
  RegStatus OpenOrCreateSub(std::string_view path, bool create, RegKey& out) const;
  friend RegStatus RegDeleteTree(RegHive hive, std::string_view path);

  RegHive hive_ = RegHive::LocalMachine;
  std::vector<std::string> parts_;  // key path below the file's root
  std::string path_;
  bool open_ = false;
};

// Deletes a key tree from a hive; RegFileNotFound when it does not exist.
RegStatus RegDeleteTree(RegHive hive, std::string_view path);

}  // namespace plat
