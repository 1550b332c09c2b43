// The object's life and its link to the results database.
#include "ReportsDBManager.h"
#include "sql_text.h"
#include "Tallyhold/settings.h"

#include <mysql.h>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tallyhold {

namespace {

// Guards the settings, the log account and their two flags; the marking interval is atomic and
// needs no lock.
std::mutex settingsMutex;
ConnectionSettings settings;
// Tells settings given by the program from the defaults; until it is set, GetConnectionSettings
// reads the registry on each call.
bool settingsGiven = false;
LogAccount logAccount;
bool logAccountGiven = false;
std::atomic<int32_t> initialMarkingInterval{10000};

// Reports objects alive in the process; the MySQL client library is ended
// when the last one goes, not while another still holds a connection.
std::atomic<int> liveManagers{0};

// The session's character set: the code page of the program's texts. It is
// set once, when the connection is made, and never switched by a statement.
const char* SessionCharset(plat::CodePage cp) { return cp == plat::CodePage::Cp1257 ? "cp1257" : "cp1251"; }

// The first variable that is set and not empty decides alone: with LC_ALL "en_US" and LANG "lv_LV"
// the answer is false.
bool SystemLanguageIsLatvian() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::strncmp(value, "lv", 2) == 0;
  }
  return false;
}

}  // namespace

void SetConnectionSettings(const ConnectionSettings& s) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  settings = s;
  settingsGiven = true;
}

ConnectionSettings GetConnectionSettings() {
  {
    // The inner block releases the lock before the registry is read, so a slow read holds up no
    // other caller.
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (settingsGiven) return settings;
  }
  return ConnectionSettingsFromRegistry();
}

void SetLogAccount(const LogAccount& account) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  logAccount = account;
  logAccountGiven = true;
}

LogAccount GetLogAccount() {
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (logAccountGiven) return logAccount;
  }
  return LogAccountFromRegistry();
}

// Each value is taken on its own: a missing or empty text, or a port outside 1 to 65535 such as
// 70000, leaves that field at its default while the others still apply.
ConnectionSettings ConnectionSettingsFromRegistry() {
  ConnectionSettings s;
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kSettingsKey, key) != plat::RegOk) return s;
  std::string text;
  if (key.GetString("Database", text) == plat::RegOk && !text.empty()) s.database = text;
  if (key.GetString("User", text) == plat::RegOk && !text.empty()) s.user = text;
  uint32_t port = 0;
  if (key.GetDword("Port", port) == plat::RegOk && port > 0 && port <= 65535) s.port = port;
  return s;
}

// User and password are filled in together or not at all; a failure at any step returns the
// default account.
LogAccount LogAccountFromRegistry() {
  LogAccount account;
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kSettingsKey, key) != plat::RegOk) return account;
  std::string user;
  if (key.GetString("LogUser", user) != plat::RegOk || user.empty()) return account;
  // The account's password is kept out of the registry: the first line of
  // a file of the user's own configuration folder.
  std::ifstream in(plat::UserConfigFolder() / kLogPasswordFile, std::ios::binary);
  std::string password;
  // getline fails for a missing or empty file, but a file holding just a line break gives an empty
  // password, which is accepted.
  if (!std::getline(in, password)) return account;  // no password: the system's own account
  // The file is opened in binary mode, so a line ending of CR LF leaves the CR behind.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  account.user = user;
  account.password = std::move(password);
  return account;
}

// A language value in the registry decides even when it is not Latvian; the environment is asked
// only when the key or the value cannot be read.
unsigned TextCodePageFromRegistry() {
  plat::RegKey key;
  uint32_t language = 0;
  const bool named = plat::RegKey::Open(plat::RegHive::LocalMachine, kSettingsKey, key) == plat::RegOk &&
                     key.GetDword(kLanguageValue, language) == plat::RegOk;
  const bool latvian = named ? language == kLatvianLanguage : SystemLanguageIsLatvian();
  return latvian ? 1257 : 1251;
}

// Zero and negative values fall back to 10000. Each reports object copies the interval in its
// constructor, so a change reaches only objects made later.
void SetInitialMarkingInterval(int32_t msec) { initialMarkingInterval = msec > 0 ? msec : 10000; }
int32_t GetInitialMarkingInterval() { return initialMarkingInterval; }

ReportsDBManager::ReportsDBManager() : marking_interval_(initialMarkingInterval) { ++liveManagers; }

ReportsDBManager::~ReportsDBManager() {
  // Closed explicitly, because members are destroyed only after this body, when mysql_library_end
  // may already have run.
  connection_.reset();
  password_.assign(password_.size(), '\0');
  if (--liveManagers == 0) mysql_library_end();
}

std::unique_ptr<mysqlpp::Connection> ReportsDBManager::Connect(std::string& error) const {
  const ConnectionSettings s = GetConnectionSettings();
  // The false turns mysql++ exceptions off, so failures come back as return values, which the
  // callers here test.
  auto conn = std::make_unique<mysqlpp::Connection>(false);
  // Must be set before connect to take effect for the session; the connection takes ownership of
  // the option object.
  conn->set_option(new mysqlpp::SetCharsetNameOption(SessionCharset(code_page_)));
  if (!conn->connect(s.database.c_str(), host_, s.user.c_str(), password_.c_str(), s.port)) {
    error = conn->error();
    return nullptr;
  }
  return conn;
}

// Pings the server on each call and reconnects with the host, password and code page kept by Link.
// A failed attempt leaves linked_ set, so the next call tries again. After a reconnect the server
// session is new, and an open transaction of the old one is gone.
HRESULT ReportsDBManager::Ready() {
  if (!linked_) return E_FAIL;
  if (connection_ && connection_->ping()) return S_OK;
  std::string error;
  std::unique_ptr<mysqlpp::Connection> fresh = Connect(error);
  if (!fresh) return S_FALSE;
  connection_ = std::move(fresh);
  return S_OK;
}

bool ReportsDBManager::Store(mysqlpp::Query& query, mysqlpp::StoreQueryResult& rows) {
  rows = query.store();
  // True also for a query that matched no rows; callers check the row count themselves.
  return static_cast<bool>(rows);
}

bool ReportsDBManager::Insert(mysqlpp::Query& query, uint64_t* id) {
  mysqlpp::SimpleResult r = query.execute();
  if (!r) return false;
  *id = r.insert_id();
  return true;
}

bool ReportsDBManager::Statement(const char* sql) {
  mysqlpp::Query q = NewQuery();
  q << sql;
  return Execute(q);
}

bool ReportsDBManager::Execute(mysqlpp::Query& query, uint64_t* affected) {
  mysqlpp::SimpleResult r = query.execute();
  if (!r) return false;
  // A statement that changed no rows still succeeds; only this count shows it.
  if (affected) *affected = r.rows();
  return true;
}

// Reads the server's address from the four bytes at `result` in memory order, and the password up
// to its terminating zero. Returns S_FALSE when already linked, when the address is all zero or
// when connecting fails; linked_ is set only after a connection was made, since Ready relies on
// it.
HRESULT ReportsDBManager::Link(I4* result, UI1* pass, I4 /*len*/) {
  if (!result || !pass) return E_POINTER;
  Lock lock(mutex_);
  if (linked_) return S_FALSE;
  // Reached only when not linked, so a second Link leaves the current game and connection alone,
  // while a failed first one still clears the game.
  game_id_ = 0;
  connection_.reset();
  uint8_t address[4];
  std::memcpy(address, result, sizeof address);
  if ((address[0] | address[1] | address[2] | address[3]) == 0) return S_FALSE;
  // At most 15 characters and the zero, well within host_.
  std::snprintf(host_, sizeof host_, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  password_ = reinterpret_cast<const char*>(pass);
  // Chosen before Connect, which derives the session's character set from it.
  code_page_ = TextCodePageFromRegistry() == 1257 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251;
  std::string error;
  connection_ = Connect(error);
  if (!connection_) {
    password_.assign(password_.size(), '\0');
    password_.clear();
    return S_FALSE;
  }
  linked_ = true;
  return S_OK;
}

std::string ReportsDBManager::SessionText(const OLECHAR* text) const { return BstrToCodePage(text, code_page_); }

BSTR ReportsDBManager::SessionBstr(std::string_view text) const { return BstrFromCodePage(text, code_page_); }

// Reports whether Link succeeded, without asking the server; a lost connection still counts as
// linked.
HRESULT ReportsDBManager::IsLinked(I4* result) {
  if (!result) return E_POINTER;
  Lock lock(mutex_);
  *result = linked_ ? 1 : 0;
  return S_OK;
}

}  // namespace tallyhold
