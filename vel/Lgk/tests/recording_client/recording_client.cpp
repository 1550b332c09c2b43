// A logic-fault database client for the tests: it stores nothing and
// writes each call it gets, one line each, to the file named by its
// connection path with ".calls" appended. A record whose object name is
// "hold" keeps its Send until a file of that path with ".release" appended
// exists (at most 30 s), so that a test can push while a send is under way.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "com/LogicFaultDb.h"
#include "com/com.h"
#include "com/server.h"

namespace {

// Acts as a COM server whose single class turns each incoming call into a line of text that a test
// can read back. Connect has to come first, because the path it converts to UTF-8 gives the names
// of both the call file and the release file. Send can be held up by the test through that release
// file, while the other calls return at once. The exported functions at the end create the class
// and enter it in or remove it from the registry.
std::string Utf8Of(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    uint32_t c = *text;
    // A surrogate pair is joined into one code point, and the extra step consumes its second half:
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++text - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For example 0x42F becomes the bytes D0 AF.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class RecordingClient final : public com::ComObject<ILogicFaultDbClient> {
 public:
  HRESULT Connect(BSTR path) override {
    // Set before Write, which builds its file name from it.
    base_ = Utf8Of(reinterpret_cast<const char16_t*>(path));
    Write("Connect " + base_);
    return base_.empty() ? E_FAIL : S_OK;
  }
  HRESULT Reserved() override { return E_NOTIMPL; }
  HRESULT Send(LgkEventRecord record) override {
    // The length is bounded by the field, so a name that fills it without a zero byte is still
    // read correctly.
    const std::string object(record.objectName, strnlen(record.objectName, sizeof record.objectName));
    if (object == "hold") {
      // Written before the wait, so a test can see that the send is under way. After a release or
      // the deadline alike, the record is logged and S_OK returned.
      Write("Holding");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!std::filesystem::exists(base_ + ".release") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Write("Send kind=" + std::to_string(record.kind) + " fault=" + std::to_string(record.faultType) +
          " time=" + std::to_string(record.eventTime) + " object=" + object);
    return S_OK;
  }
  HRESULT Register(LgkRegistrationRecord r, int32_t* clientId) override {
    // The station list's line feeds are written as '|'.
    std::string stations(r.stationList ? r.stationList : "", static_cast<size_t>(r.stationListLength));
    // A raw line feed would split the call over several lines of the file.
    for (char& c : stations)
      if (c == '\n') c = '|';
    Write(std::string("Register name=") + (r.compositionName ? r.compositionName : "") +
          " size=" + std::to_string(r.compositionSize) + " crc=" + std::to_string(r.compositionCrc) +
          " module=" + (r.moduleName ? r.moduleName : "") +
          " stations=" + stations +
          " time=" + std::to_string(r.writeTimeHigh) + ":" + std::to_string(r.writeTimeLow));
    // Each registration gets the same id, so a test can expect a known value; the caller may pass
    // null.
    if (clientId) *clientId = 7;
    return S_OK;
  }
  HRESULT Clear(int32_t now, int32_t span, int32_t flag) override {
    Write("Clear " + std::to_string(now) + " " + std::to_string(span) + " " + std::to_string(flag));
    return S_OK;
  }

 private:
  // The file is opened in append mode and closed again for each line, so the line can be read as
  // soon as the call returns. The lock keeps lines from different threads whole.
  void Write(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock_);
    std::ofstream(base_ + ".calls", std::ios::app) << line << "\n";
  }
  std::mutex lock_;
  std::string base_;
};

const com::ServerClass kRecordingClass{CLSID_LogicFaultDbClient, "", "Записывающий клиент ЛГК"};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_LogicFaultDbClient) return com::CreateClassFactory<RecordingClient>(riid, ppv);
  // The out pointer is cleared on failure, so the caller is not left with a stale one.
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllRegisterServer() { return com::RegisterServerClass(kRecordingClass, COM_THIS_LIBRARY); }
COM_EXPORT HRESULT DllUnregisterServer() { return com::UnregisterServerClass(kRecordingClass); }
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
