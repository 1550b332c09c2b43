// The network black-box requests: a ".req" file of the network folder is
// moved into the local black-box folder as ".ans", read, answered there and
// moved back. Nothing of it stops the program: a failed read or move is a
// message line, a file name is taken as a plain name only.
#include "BlackBox/NetBlackBox.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "BlackBox/BlackBoxMain.h"
#include "BlackBox/CopyBBXDialog.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace fs = std::filesystem;

namespace {
constexpr size_t kRequestHead = 500;
constexpr size_t kValueLimit = 512;
constexpr size_t kRangeRequestLimit = 64 * 1024;

struct NetService {
  std::string networkFolder;
  std::string localFolder;
  std::string requestMask;
  std::string answerMask;
  bool busy = false;
  // The hidden copy dialog of a range request; deleted at the next turn
  // once it has finished (not from inside its own call).
  TCopyBBXDialog* copy = nullptr;
};

NetService& Service() {
  static NetService service;
  return service;
}

// Replaces `target` by `source` (moved, or copied); a failure is said on
// the message line with both names.
bool MoveOrCopy(const fs::path& source, const fs::path& target, bool move) {
  std::error_code error;
  fs::remove(target, error);
  error.clear();
  if (move) {
    fs::rename(source, target, error);
    if (error) {
      // Another file system: copy, then remove the source.
      error.clear();
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
      if (!error) fs::remove(source, error);
    }
  } else {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  }
  if (error) {
    Mprintf("Не удалось %s \"%s\" в \"%s\": %s", move ? "перенести" : "скопировать", source.c_str(), target.c_str(),
            error.message().c_str());
    return false;
  }
  return true;
}

std::string FormatStamp(int32_t stamp) {
  const time_t t = stamp;
  struct tm parts {};
  localtime_r(&t, &parts);
  char text[50] = {};
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M:%S", &parts);
  return text;
}

// The text after the first "=" behind `key`, up to the line's end; none
// without a line end or for a value of 512 characters or more.
bool LineValue(const std::string& text, const char* key, std::string& value) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return false;
  const size_t equals = text.find('=', at + std::strlen(key));
  if (equals == std::string::npos) return false;
  const size_t end = text.find_first_of("\r\n", equals + 1);
  if (end == std::string::npos || text.find('\n', equals + 1) == std::string::npos) return false;
  if (end - equals - 1 >= kValueLimit) return false;
  value = text.substr(equals + 1, end - equals - 1);
  return true;
}

// A plain file name: no separator, no drive, no "..", not empty.
bool PlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

bool WriteAnswer(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) Mprintf("Не записать ответ \"%s\"", path.c_str());
  return static_cast<bool>(out);
}

// The first request of the network folder that is not empty; false with
// `unreachable` when the folder cannot be listed.
bool FindRequest(const NetService& s, fs::path& found, bool& unreachable) {
  std::error_code error;
  unreachable = false;
  fs::directory_iterator it(s.networkFolder, error);
  if (error) {
    unreachable = true;
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return false;
    const fs::directory_entry& entry = *it;
    std::error_code e;
    if (entry.path().extension() != ".req" || !entry.is_regular_file(e) || entry.file_size(e) == 0 || e) continue;
    found = entry.path();
    return true;
  }
  return false;
}

void AnswerInformation(const NetService& s, const fs::path& answer, const fs::path& request) {
  BlackBox* box = MainBlackBox();
  int32_t oldest = 0, newest = 0;
  if (!box || !box->TimeRange(&oldest, &newest)) return;
  // A recording workstation keeps the oldest half hour away from the head
  // that overwrites it next.
  if (box->Recording() && static_cast<int64_t>(newest) - oldest > 1800) oldest += 1800;
  std::string text = "Begin=" + FormatStamp(oldest) + "\r\nEnd=" + FormatStamp(newest) + "\r\n";
  if (text.size() > 511) text.resize(511);
  if (WriteAnswer(answer, text)) MoveOrCopy(answer, fs::path(s.networkFolder) / request.filename().replace_extension(".ans"), true);
}

void AnswerFileList(const NetService& s, const fs::path& answer, const fs::path& request) {
  std::string list;
  std::error_code error;
  for (fs::directory_iterator it(s.localFolder.empty() ? "." : s.localFolder, error), end; !error && it != end;
       it.increment(error))
    if (it->path().extension() == ".hem") list += it->path().filename().string() + "\n";
  if (list.empty()) return;
  if (WriteAnswer(answer, list)) MoveOrCopy(answer, fs::path(s.networkFolder) / request.filename().replace_extension(".ans"), true);
}

void AnswerOneFile(const NetService& s, const std::string& text) {
  std::string name;
  if (!LineValue(text, "File", name) || !PlainName(name)) {
    if (!name.empty()) Mprintf("Запрос ЧЯ: имя файла \"%.64s\" отклонено", name.c_str());
    return;
  }
  MoveOrCopy(fs::path(s.localFolder.empty() ? "." : s.localFolder) / name, fs::path(s.networkFolder) / name, false);
}

// A date-time value "%d.%m.%y %H:%M:%S" (a 2-digit year below 70 is
// 20xx) of digits, ':', '.' and blanks, as local time.
bool ParseStamp(const std::string& value, int32_t& stamp) {
  if (value.empty() || value.find_first_not_of("0123456789:. ") != std::string::npos) return false;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(value.c_str(), "%d.%d.%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second) != 6) return false;
  if (year < 100) year += year < 70 ? 2000 : 1900;
  if (day < 1 || day > 31 || month < 1 || month > 12 || year > 2037 || hour > 23 || minute > 59 || second > 59)
    return false;
  struct tm parts {};
  parts.tm_mday = day;
  parts.tm_mon = month - 1;
  parts.tm_year = year - 1900;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  const time_t t = std::mktime(&parts);
  if (t < 0 || t > INT32_MAX || parts.tm_mday != day) return false;
  stamp = static_cast<int32_t>(t);
  return true;
}

// A range copy: the hidden copy dialog copies the range into the answer
// file in idle time and hands it on when it ends; a copy that cannot be
// made answers "-", and the service is free again either way.
void AnswerRangeCopy(NetService& s, const fs::path& answer, const fs::path& request) {
  const fs::path reply = fs::path(s.networkFolder) / request.filename().replace_extension(".ans");
  std::string whole;
  {
    // The request is read whole, up to a bound far above any real one.
    std::ifstream in(answer, std::ios::binary);
    if (in) {
      whole.resize(kRangeRequestLimit);
      in.read(whole.data(), static_cast<std::streamsize>(whole.size()));
      whole.resize(static_cast<size_t>(in.gcount()));
    } else {
      Mprintf("ReadFile NetBBX %d", errno);
    }
  }
  int32_t from = 0, to = INT32_MAX;
  BlackBox* box = MainBlackBox();
  if (!NetBbxRange(whole, from, to) && !(box && box->TimeRange(&from, nullptr))) {
    if (WriteAnswer(answer, "-")) MoveOrCopy(answer, reply, true);
    return;
  }
  s.busy = true;
  auto* dialog = new TCopyBBXDialog(nullptr, box);
  dialog->Attr.Style &= ~wl::WS_VISIBLE;
  dialog->SetFinished([&s, reply](const std::string& target) {
    s.busy = false;
    MoveOrCopy(target, reply, true);
  });
  s.copy = dialog;
  dialog->SetRange(from, to, answer.string());
  if (!dialog->Create()) {
    s.busy = false;
    if (WriteAnswer(answer, "-")) MoveOrCopy(answer, reply, true);
    return;
  }
  dialog->CmStart();
}
}  // namespace

void ScanNetBlackBoxRequests() {
  NetService& s = Service();
  delete s.copy;
  s = NetService{};
  char folder[1024] = {};
  ProfileReadPath("пути", "ЧерныйЯщик_сеть", "", folder, sizeof folder, true);
  s.networkFolder = folder;
  s.localFolder = BlackBoxFolder();
  if (!s.networkFolder.empty() && s.networkFolder.size() + 5 <= 259) s.requestMask = s.networkFolder + "*.req";
  if (s.localFolder.size() + 5 <= 259) s.answerMask = s.localFolder + "*.ans";
}

bool NetBbxRange(const std::string& request, int32_t& from, int32_t& to) {
  std::string value;
  to = INT32_MAX;
  if (LineValue(request, "End", value) && !ParseStamp(value, to)) to = INT32_MAX;
  return LineValue(request, "Begin", value) && ParseStamp(value, from);
}

const std::string& NetBlackBoxRequestMask() { return Service().requestMask; }

void NetBBX_Refresh() {
  NetService& s = Service();
  if (s.copy && !s.busy) {
    delete s.copy;
    s.copy = nullptr;
  }
  if (s.requestMask.empty() || s.busy) return;
  fs::path request;
  bool unreachable = false;
  if (!FindRequest(s, request, unreachable)) {
    if (unreachable) {
      s.busy = true;
      const std::string text = "Файлы \"" + s.requestMask +
                               "\" недоступны т.к. недоступен сам каталог.\nПоследующие обращения к этому каталогу не "
                               "будут выполняться.\nОшибку нужно устранить перед повторным запуском программы.";
      wl::MessageBox(wl::kNoHandle, text.c_str(), "Ошибка", wl::MB_OK | wl::MB_ICONERROR | wl::MB_SYSTEMMODAL);
      s.busy = false;
      s.requestMask.clear();
    }
    return;
  }
  const fs::path answer = fs::path(s.localFolder.empty() ? "." : s.localFolder) /
                          request.filename().replace_extension(".ans");
  if (!MoveOrCopy(request, answer, true)) return;
  std::string text(kRequestHead, '\0');
  {
    std::ifstream in(answer, std::ios::binary);
    if (!in) {
      Mprintf("Запрос ЧЯ: не прочитать \"%s\"", answer.c_str());
      return;
    }
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
  }
  const size_t bbx = text.find("GET_BBX");
  const size_t hem = bbx == std::string::npos ? text.find("GET_HEM") : std::string::npos;
  const size_t keyword = bbx != std::string::npos ? bbx : hem;
  if (keyword == std::string::npos) return;
  const size_t slash = text.find('/', keyword + 7);
  if (slash == std::string::npos) return;
  const bool info = text.find("/I", slash) != std::string::npos;
  const bool part = !info && text.find("/P", slash) != std::string::npos;
  if (bbx != std::string::npos) {
    if (info) AnswerInformation(s, answer, request);
    else if (part) AnswerRangeCopy(s, answer, request);
    return;
  }
  if (info) AnswerFileList(s, answer, request);
  else AnswerOneFile(s, text);
}
