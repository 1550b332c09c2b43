/*
 * Turns the connection file into checked parameters and adds the password from a separate file.
 * Reading checks the size, loads the bytes and hands them to the parser, which decodes them, looks
 * for the section and validates its values. The parser fills a local copy and assigns it only at
 * the end, so a false return from either function leaves the caller's parameters as they were.
 * Each failure puts its reason in the text passed along.
 */
#include "LgkDbClient/ConnectionFile.h"

#include <charconv>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/IniText.h"
#include "qzlib/profile.h"

namespace lgkdb {

namespace {

// A settings file is a few lines; anything larger is no connection file.
constexpr size_t kMostBytes = 1 << 20;
constexpr size_t kMostValue = 255;

// A missing or empty key is no error: `out` keeps what it held, so "host=" still gives 127.0.0.1.
// Only a value over kMostValue fails.
bool Value(const qz_ini::IniText& ini, const char* key, std::string& out, std::string& why) {
  const std::optional<std::string> value = ini.Value(kSection, key);
  if (!value) return true;
  if (value->size() > kMostValue) {
    why = std::string("the value of \"") + key + "\" is longer than " + std::to_string(kMostValue) + " characters";
    return false;
  }
  if (!value->empty()) out = *value;
  return true;
}

}  // namespace

bool ParseConnectionParameters(std::string_view bytes, ConnectionParameters& out, std::string& why) {
  if (bytes.size() > kMostBytes) {
    why = "the file is larger than " + std::to_string(kMostBytes) + " bytes";
    return false;
  }
  const SettingsText text = DecodeSettingsText(bytes);
  if (!text.problem.empty()) {
    why = text.problem;
    return false;
  }
  const qz_ini::IniText ini(text.text);
  if (!ini.HasSection(kSection)) {
    why = std::string("the file has no section [") + kSection + "]";
    return false;
  }
  ConnectionParameters p;
  std::string port;
  // Stops at the first value that fails, so `why` describes that one.
  if (!Value(ini, "host", p.host, why) || !Value(ini, "database", p.database, why) || !Value(ini, "user", p.user, why) ||
      !Value(ini, "port", port, why))
    return false;
  if (!port.empty()) {
    unsigned n = 0;
    // The whole text must be a number: "3306x" leaves `end` at the x and is refused, "70000"
    // parses but is over 65535.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    if (ec != std::errc{} || end != port.data() + port.size() || n == 0 || n > 65535) {
      why = "the port \"" + port + "\" is no TCP port";
      return false;
    }
    p.port = n;
  }
  if (p.user.empty()) {
    why = std::string("the section [") + kSection + "] names no user";
    return false;
  }
  out = std::move(p);
  return true;
}

bool ReadConnectionParameters(const std::string& path, ConnectionParameters& out, std::string& why) {
  if (path.empty()) {
    why = "no connection-parameters file is set";
    return false;
  }
  const std::filesystem::path file(plat::ToUtf8(path));
  std::error_code ec;
  // The size is asked before reading, so an oversized file is never loaded; the error code form
  // reports a missing file without throwing.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    why = "cannot read " + file.string() + ": " + ec.message();
    return false;
  }
  if (size > kMostBytes) {
    why = file.string() + " is larger than " + std::to_string(kMostBytes) + " bytes";
    return false;
  }
  std::string bytes;
  if (!plat::ReadWholeFile(file, bytes)) {
    why = "cannot read " + file.string();
    return false;
  }
  if (!ParseConnectionParameters(bytes, out, why)) {
    why = file.string() + ": " + why;
    return false;
  }
  // The password: the first line of the user's own file; none is a valid
  // answer (an account without a password).
  std::string secret;
  if (plat::ReadWholeFile(plat::UserConfigFolder() / kLgkDbPasswordFile, secret)) {
    // Cuts at the first CR or LF, so a line end left by an editor does not become part of the
    // password.
    const size_t end = secret.find_first_of("\r\n");
    if (end != std::string::npos) secret.resize(end);
    if (secret.size() > kMostValue) secret.clear();
  }
  out.password = std::move(secret);
  return true;
}

}  // namespace lgkdb
