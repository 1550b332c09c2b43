// The logic-fault database client: the in-process component that the
// logic-fault control's synchroniser and its periodic clearing create, over
// MySQL++ and the MariaDB client. Every value reaches the server as a
// quoted, escaped literal of the connection's own character set (cp1251, the
// records' code page), so no text of a record can change a statement.
#include <mysql++/mysql++.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "LgkDbClient/ConnectionFile.h"
#include "com/LogicFaultDb.h"
#include "com/com.h"
#include "com/server.h"
#include "platform/codepage.h"

namespace {

// What went wrong, on the standard error as the other components report:
// the library has no window and no log of the program's own.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "LgkDbClient: %s\n", plat::ToUtf8(text).c_str());
}

// A fixed text field of a record, up to its terminator or its width.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }
template <size_t N>
std::string Field(const char (&text)[N]) {
  return Field(text, N);
}

class LogicFaultDbClient final : public com::ComObject<ILogicFaultDbClient> {
 public:
  ~LogicFaultDbClient() override {
    std::lock_guard<std::mutex> guard(lock_);
    if (connection_) connection_->disconnect();
  }

  HRESULT Connect(BSTR path) override {
    std::lock_guard<std::mutex> guard(lock_);
    const std::u16string wide = path ? std::u16string(reinterpret_cast<const char16_t*>(path), SysStringLen(path))
                                     : std::u16string();
    lgkdb::ConnectionParameters p;
    std::string why;
    if (!lgkdb::ReadConnectionParameters(plat::FromUtf16(wide), p, why)) {
      Report("%s", why.c_str());
      return E_FAIL;
    }
    auto connection = std::make_unique<mysqlpp::Connection>(false);
    connection->set_option(new mysqlpp::SetCharsetNameOption("cp1251"));
    if (!connection->connect(p.database.c_str(), p.host.c_str(), p.user.c_str(), p.password.c_str(), p.port)) {
      // The server's text names the account and whether a password was
      // used, never the password.
      Report("no connection to %s:%u/%s as %s: %s", p.host.c_str(), p.port, p.database.c_str(),
               p.user.c_str(), connection->error());
      return E_FAIL;
    }
    connection_ = std::move(connection);
    clientId_ = 0;
    mnsId_ = 0;
    return S_OK;
  }

  HRESULT Reserved() override { return E_NOTIMPL; }

  HRESULT Register(LgkRegistrationRecord r, int32_t* clientId) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (clientId) *clientId = 0;
    if (!connection_) return E_FAIL;
    const uint64_t writeTime = (static_cast<uint64_t>(r.writeTimeHigh) << 32) | r.writeTimeLow;
    mysqlpp::Query mns = connection_->query();
    mns << "INSERT INTO Mns (Name, Crc, Size, WriteTime) VALUES (" << mysqlpp::quote
        << std::string(r.compositionName ? r.compositionName : "").substr(0, 255) << ", " << r.compositionCrc << ", "
        << r.compositionSize << ", " << writeTime << ")";
    if (!Exec(mns)) return E_FAIL;
    const int32_t mnsId = static_cast<int32_t>(mns.insert_id());
    mysqlpp::Query client = connection_->query();
    client << "INSERT INTO Clients (MnsID, ModuleName) VALUES (" << mnsId << ", " << mysqlpp::quote
           << std::string(r.moduleName ? r.moduleName : "").substr(0, 512) << ")";
    if (!Exec(client)) return E_FAIL;
    const int32_t id = static_cast<int32_t>(client.insert_id());
    // The list: per station its code, a line feed, its name, a line feed.
    const std::string_view list(r.stationList ? r.stationList : "",
                                r.stationList && r.stationListLength > 0 ? static_cast<size_t>(r.stationListLength) : 0);
    size_t at = 0;
    while (at < list.size()) {
      const size_t codeEnd = list.find('\n', at);
      if (codeEnd == std::string_view::npos) break;
      const size_t nameEnd = std::min(list.find('\n', codeEnd + 1), list.size());
      const std::string code(list.substr(at, codeEnd - at));
      const std::string name(list.substr(codeEnd + 1, nameEnd - codeEnd - 1));
      at = nameEnd + 1;
      char* end = nullptr;
      const long value = std::strtol(code.c_str(), &end, 10);
      if (code.empty() || *end != '\0' || value <= 0 || value > INT32_MAX) continue;
      if (!StationRow(mnsId, static_cast<int32_t>(value), name)) return E_FAIL;
    }
    mnsId_ = mnsId;
    clientId_ = id;
    if (clientId) *clientId = id;
    return S_OK;
  }

  HRESULT Send(LgkEventRecord record) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!connection_ || clientId_ == 0) return E_FAIL;
    const std::string object = Field(record.objectName);
    std::optional<int32_t> location;
    if (!object.empty() && record.stationCode > 0) {
      const std::optional<int32_t> station = StationRow(mnsId_, record.stationCode, Field(record.stationName));
      if (!station) return E_FAIL;
      location = LocationRow(*station, object);
      if (!location) return E_FAIL;
    }
    mysqlpp::Query q = connection_->query();
    q << "INSERT INTO Faults (ClientID, LocationID, Kind, StationName, StationESR, SpanStationESR, ObjName, ObjClass,"
         " FaultType, PresetComment, EventTime, AlarmTime, SecondFlag, HasCommentFile, ConfirmationTime, ConfirmedBy,"
         " Position, Comment) VALUES ("
      << clientId_ << ", ";
    if (location)
      q << *location;
    else
      q << "NULL";
    q << ", " << record.kind << ", " << mysqlpp::quote << Field(record.stationName) << ", " << record.stationCode << ", "
      << record.spanStationCode << ", " << mysqlpp::quote << object << ", " << record.objectClass << ", "
      << record.faultType << ", " << mysqlpp::quote << Field(record.presetComment) << ", " << record.eventTime << ", "
      << record.alarmTime << ", " << record.secondFlag << ", " << record.hasCommentFile << ", "
      << record.confirmationTime << ", " << mysqlpp::quote << Field(record.confirmedBy) << ", " << mysqlpp::quote
      << Field(record.position) << ", " << mysqlpp::quote << Field(record.comment) << ")";
    return Exec(q) ? S_OK : E_FAIL;
  }

  // Removes the events whose time lies more than `span` seconds before
  // `now`, of every client: the database is the workstation's own.
  HRESULT Clear(int32_t now, int32_t span, int32_t /*flag*/) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!connection_) return E_FAIL;
    if (span < 0) return E_INVALIDARG;
    const int64_t before = static_cast<int64_t>(now) - span;
    mysqlpp::Query q = connection_->query();
    q << "DELETE FROM Faults WHERE EventTime < " << before;
    return Exec(q) ? S_OK : E_FAIL;
  }

 private:
  bool Exec(mysqlpp::Query& q) {
    if (q.exec()) return true;
    Report("%s", q.error());
    return false;
  }
  // The id of the station row of code `code` in the composition `mnsId`,
  // made when there is none.
  std::optional<int32_t> StationRow(int32_t mnsId, int32_t code, const std::string& name) {
    mysqlpp::Query q = connection_->query();
    q << "INSERT INTO Stations (MnsID, StationESR, Name) VALUES (" << mnsId << ", " << code << ", " << mysqlpp::quote
      << name.substr(0, 100) << ") ON DUPLICATE KEY UPDATE ID = LAST_INSERT_ID(ID)";
    if (!Exec(q)) return std::nullopt;
    return static_cast<int32_t>(q.insert_id());
  }
  std::optional<int32_t> LocationRow(int32_t station, const std::string& object) {
    mysqlpp::Query q = connection_->query();
    q << "INSERT INTO Locations (StationID, ObjName) VALUES (" << station << ", " << mysqlpp::quote << object
      << ") ON DUPLICATE KEY UPDATE ID = LAST_INSERT_ID(ID)";
    if (!Exec(q)) return std::nullopt;
    return static_cast<int32_t>(q.insert_id());
  }

  std::mutex lock_;
  std::unique_ptr<mysqlpp::Connection> connection_;
  int32_t clientId_ = 0;
  int32_t mnsId_ = 0;
};

const com::ServerClass kClientClass{CLSID_LogicFaultDbClient, "Vel.LogicFaultDbClient", "Клиент базы данных ЛГК"};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_LogicFaultDbClient) return com::CreateClassFactory<LogicFaultDbClient>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllRegisterServer() { return com::RegisterServerClass(kClientClass, COM_THIS_LIBRARY); }
COM_EXPORT HRESULT DllUnregisterServer() { return com::UnregisterServerClass(kClientClass); }
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
