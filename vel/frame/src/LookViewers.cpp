/*
 * Lets the user replay past work in a second process of the program, from the local black box, a
 * piece of the server's black box or a stored archive. The network dialogs first exchange request
 * and answer files through a shared folder, polling from a countdown box. TLookCopy then makes a
 * separate settings file, points the replay's folders to subfolders, empties those and starts the
 * program with that file. The order Make, Prepare, Redirect and Set, EmptyFolders, StartReplay
 * matters, since later steps use the file, folder list and failure flag left by earlier ones.
 */
#include "frame/LookViewers.h"

#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BlackBox/BlackBoxFile.h"
#include "BlackBox/BlackBoxMain.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/DateTime.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoAnswer = "В разделяемом каталоге отсутствует файл ответа от сервера!";
constexpr const char* kErrorCaption = "Ошибка!";
constexpr size_t kPathLimit = 512;

fs::path Disk(const std::string& narrow) { return fs::path(plat::ToUtf8(narrow)); }

void Box(const std::string& text, const char* caption, unsigned style = wl::MB_OK | wl::MB_ICONSTOP) {
  wl::MessageBox(wl::kNoHandle, text.c_str(), caption, style);
}

// A function-local static is built on first use, whatever the order of static construction. While
// it is empty, StartReplay starts the process itself.
std::function<bool(const std::vector<std::string>&, std::string&)>& Starter() {
  static std::function<bool(const std::vector<std::string>&, std::string&)> starter;
  return starter;
}


// A local moment of a picker, and back.
time_t PickerTime(const wl::TDateTimePicker& picker) {
  SYSTEMTIME st{};
  picker.GetTime(st);
  return SystemTimeToTimeT(st);
}
void SetPickerTime(wl::TDateTimePicker& picker, time_t t) { picker.SetTime(SystemTimeFromTimeT(t)); }

// An answer file, at most kLookAnswerLimit bytes of it.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(Disk(path), std::ios::binary);
  if (!in) return false;
  // The buffer gets the full limit first and is then cut to what was read, so a longer file is
  // truncated, not refused.
  bytes.assign(kLookAnswerLimit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}



}  // namespace

void SetReplayStarter(std::function<bool(const std::vector<std::string>& argv, std::string& why)> starter) {
  Starter() = std::move(starter);
}

// ---- the look copy ----

TLookCopy::TLookCopy() {
  const std::string main = ProfileFilePath();
  const size_t slash = main.rfind('/');
  const size_t dot = main.rfind('.');
  // The dot counts when it belongs to the file name: "/a/vel.ini" gives "/a/vel_look.ini", while
  // "/a.b/vel" gives "/a.b/vel_look".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    path_ = main.substr(0, dot) + "_look" + main.substr(dot);
  else
    path_ = main + "_look";
  // With an empty path Load, Save and Make return false, and Prepare sets failed_, so StartReplay
  // refuses.
  if (path_.size() > 260) path_.clear();
}

bool TLookCopy::Load() { return !path_.empty() && ini_.Load(Disk(path_)); }
bool TLookCopy::Save() { return !path_.empty() && ini_.Save(Disk(path_)); }

bool TLookCopy::Make() {
  if (path_.empty()) return false;
  std::error_code error;
  // Removing first matters when an old copy is read-only: deleting needs write access to the
  // folder, not to the file.
  fs::remove(Disk(path_), error);
  error.clear();
  fs::copy_file(Disk(ProfileFilePath()), Disk(path_), fs::copy_options::overwrite_existing, error);
  if (error) {
    LogError("Копия настроек \"%s\" не создана: %s", path_.c_str(), error.message().c_str());
    // The dialogs go on without testing Make's result; StartReplay looks at this flag instead.
    failed_ = true;
    return false;
  }
  return Load();
}

void TLookCopy::Prepare() {
  std::error_code error;
  // copy_file carries the permissions over, so a copy of read-only settings would refuse the later
  // saves without this.
  fs::permissions(Disk(path_), fs::perms::owner_write, fs::perm_options::add, error);
  if (error || ::access(Disk(path_).c_str(), W_OK) != 0) failed_ = true;
  DeleteSection("dbLGK");
  Redirect("пути", "ВремФайлы");
  Redirect("пути", "Протоколы");
  Redirect("настройка", "каталог_АП70");
  DeleteSection("СвязьГИД");
  Set("настройка", "Время", "клавиша");
  DeleteKey("настройка", "ЛК.рассылка");
}

// The base folder comes from the running program's settings, not from the copy, so a second call
// for the same key gives the same folder and does not nest. With "/v/log" as Протоколы, that key
// becomes "/v/log/$", and каталог_АП70, which takes the same base, becomes "/v/log/Asoup".
void TLookCopy::Redirect(const char* section, const char* key) {
  const bool asoup = std::strcmp(section, "настройка") == 0 && std::strcmp(key, "каталог_АП70") == 0;
  char value[kPathLimit + 1] = {};
  if (asoup)
    ProfileReadPath("пути", "Протоколы", "", value, sizeof value, true);
  else
    ProfileReadPath(section, key, "", value, sizeof value, true);
  std::string folder = value;
  // An empty ВремФайлы falls back to the system's temporary folder. Another empty setting leaves a
  // relative name, which EmptyFolders refuses.
  if (folder.empty() && std::strcmp(section, "пути") == 0 && std::strcmp(key, "ВремФайлы") == 0) {
    std::error_code error;
    folder = plat::FromUtf8(fs::temp_directory_path(error).string());
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += asoup ? "Asoup" : "$";
  Set(section, key, folder);
  // A folder listed here is later deleted with its contents, so it must be a subfolder formed
  // above and not the setting's own folder.
  folders_.push_back(folder);
}

// The change goes to disk at once, so the file is up to date when the replay is started.
bool TLookCopy::Set(const char* section, const char* key, const std::string& value) {
  return ini_.Set(section, key, value) && Save();
}
bool TLookCopy::DeleteKey(const char* section, const char* key) { return ini_.DeleteKey(section, key) && Save(); }
bool TLookCopy::DeleteSection(const char* section) { return ini_.DeleteSection(section) && Save(); }
std::optional<std::string> TLookCopy::Value(const char* section, const char* key) const {
  return ini_.Value(section, key);
}

bool TLookCopy::EmptyFolders() {
  // Only folders this copy formed, absolute and below the root, are
  // emptied: a setting that names nothing must not empty the working
  // folder or the whole disk.
  for (const std::string& folder : folders_) {
    // The length tests refuse a subfolder directly under the root: "/$" has 2 bytes and "/Asoup"
    // has 6, and a name must be longer than that.
    const bool formed = (folder.size() > 2 && folder.compare(folder.size() - 2, 2, "/$") == 0) ||
                        (folder.size() > 6 && folder.compare(folder.size() - 6, 6, "/Asoup") == 0);
    if (folder.empty() || folder[0] != '/' || folder == "/" || !formed || folder.find("/../") != std::string::npos) {
      LogError("Каталог \"%s\" для просмотра не очищается: он не из настроек", folder.c_str());
      return false;
    }
  }
  // Deleting starts after the whole list has passed the checks, so one refused name leaves the
  // disk as it was.
  for (const std::string& folder : folders_) {
    std::error_code error;
    fs::remove_all(Disk(folder), error);
    // A failed removal is not reported; the log line below is about the creation alone.
    error.clear();
    fs::create_directories(Disk(folder), error);
    if (error) LogError("Каталог \"%s\" не создан: %s", folder.c_str(), error.message().c_str());
  }
  folders_.clear();
  return true;
}

// The program's own path comes first, then the argument, then the copy's path after "/I:",
// converted to UTF-8 for the new process.
std::vector<std::string> TLookCopy::ReplayArguments(const std::string& argument) const {
  return {plat::ToUtf8(ProgramFilePath()), plat::ToUtf8(argument), "/I:" + plat::ToUtf8(path_)};
}

bool TLookCopy::StartReplay(const std::string& argument) {
  if (failed_) {
    char text[800];
    std::snprintf(text, sizeof text,
                  "Ошибка при создании (изменении) вспомогательного файла %s. Просмотр ЧЯ невозможен.",
                  path_.c_str());
    Box(text, kErrorCaption);
    return false;
  }
  const std::vector<std::string> argv = ReplayArguments(argument);
  std::string why;
  bool started = false;
  if (Starter()) {
    started = Starter()(argv, why);
  } else {
    const plat::StartedProcess p = plat::StartProcess(argv);
    started = static_cast<bool>(p);
    if (!started) why = std::strerror(p.error);
  }
  if (!started) Box("Просмотр не запущен: " + plat::FromUtf8(why), kErrorCaption);
  return started;
}

void TLookCopy::Remove() {
  std::error_code error;
  if (!path_.empty()) fs::remove(Disk(path_), error);
}

std::string LookOwnAddress() {
  char host[256] = {};
  // One byte less than the buffer is offered, so the name stays terminated even if gethostname
  // cuts it short.
  if (::gethostname(host, sizeof host - 1) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
      char text[INET_ADDRSTRLEN] = {};
      // The AF_INET hint makes this cast valid. The first address found is taken.
      const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
      const bool ok = ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
      ::freeaddrinfo(found);
      if (ok) return text;
    }
  }
  // Reached when the host name gives no IPv4 address, so that a request can still be named.
  return "127.0.0.1";
}

// ---- the countdown box ----

TBBXTimeMessageBox::TBBXTimeMessageBox(const std::string& answerPath, bool waitForFile, TLookNetDialog* parent,
                                       const char* text, const char* caption, int style, int seconds,
                                       int defaultAnswer, const wl::TResId& templateId)
    : TTimeMessageBox(parent, text, caption, style, seconds, defaultAnswer, 0, templateId),
      answer_(answerPath),
      waitForFile_(waitForFile),
      dialog_(parent) {}

void TBBXTimeMessageBox::EvTimer(unsigned timerId) {
  TTimeMessageBox::EvTimer(timerId);
  // The base class may have closed the box on this tick, and then there is nothing left to poll
  // for.
  if (!IsWindow()) return;
  std::error_code error;
  // With waitForFile_ the file's existence is enough. Otherwise the dialog must manage to read it,
  // and ReadAnswer stores what it finds, so polling fills the dialog as well.
  if (waitForFile_ ? fs::exists(Disk(answer_), error) : (dialog_ && dialog_->ReadAnswer())) Destroy(2);
}

// ---- the local black box ----

DEFINE_RESPONSE_TABLE1(TLookBBXDialog, TRpcDialog, wl::EvCommand(TLookBBXDialog::kOk, &TLookBBXDialog::CmOk));

TLookBBXDialog::TLookBBXDialog(wl::TWindow* parent, int templateId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(templateId), module), picker_(new wl::TDateTimePicker(this, kPicker, module)) {}

void TLookBBXDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  picker_->SetFormat(ResourceText(kTextWarnStartFormat).narrow);
  int32_t oldest = 0, newest = 0;
  BlackBox* box = MainBlackBox();
  const bool known = box && box->TimeRange(&oldest, &newest);
  first_ = oldest;
  last_ = newest;
  struct tm tm {};
  // Both ends must convert to local time before they are shown as captions.
  if (!known || !localtime_r(&first_, &tm) || !localtime_r(&last_, &tm)) {
    Box(ResourceText(kTextBbxNoTimeRange).narrow, "Ошибка", wl::MB_OK | wl::MB_ICONSTOP | wl::MB_TOPMOST);
    // The cancel is posted, so it is handled after SetupWindow has returned and not in the middle
    // of it.
    PostMessage(wl::WM_COMMAND, wl::IDCANCEL);
    return;
  }
  if (wl::TWindow* begin = ChildWithId(kBegin)) begin->SetCaption(("Начало:       " + LookStampText(first_)).c_str());
  if (wl::TWindow* end = ChildWithId(kEnd)) end->SetCaption(("Окончание: " + LookStampText(last_)).c_str());
  // The picker starts 3600 seconds, one hour, before the game clock's present time.
  SetPickerTime(*picker_, GameClock::Instance().Now() - 3600);
}

void TLookBBXDialog::CmOk() {
  const time_t picked = PickerTime(*picker_);
  if (picked < first_) {
    Box("Недопустимое значение времени!", "Ошибка");
    return;
  }
  copy_.Make();
  copy_.Prepare();
  // The black box folder is not redirected here, so the copy goes on naming the one from the
  // settings and EmptyFolders does not touch it.
  copy_.Redirect("настройка", "каталог_АП70");
  copy_.Set("настройка", "ЛК", "повтор");
  copy_.Set("настройка", "Начало", LookSecondText(picked));
  // A refused folder means no replay, since its folders were not prepared.
  if (copy_.EmptyFolders()) copy_.StartReplay(MncFolder());
  Destroy(wl::IDOK);
}

// ---- the network viewers ----

TLookNetDialog::TLookNetDialog(wl::TWindow* parent, int templateId, const char* rangeName, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(templateId), module), rangeName_(rangeName) {}

bool TLookNetDialog::FindSharedFolder() {
  char folder[kPathLimit + 1] = {};
  ProfileReadPath("пути", "ЧерныйЯщик_сеть_инфо", "", folder, sizeof folder, true);
  shared_ = folder;
  // WriteRequest joins file names straight onto this path, so it must end in a slash.
  if (!shared_.empty() && shared_.back() != '/') shared_ += '/';
  if (shared_.empty()) {
    Box("В конфигурационном файле не указан путь к разделяемому каталогу!", kErrorCaption);
    return false;
  }
  return true;
}

// The station's address in the name keeps requests from different stations apart: "bbx" gives
// "bbx.", the address and ".req", with ".ans" for the answer. An archive comes back under its own
// file name, which is what answerName is for.
void TLookNetDialog::WriteRequest(const std::string& name, const std::string& text, const std::string& answerName) {
  const std::string base = shared_ + name + "." + LookOwnAddress();
  request_ = base + ".req";
  answer_ = answerName.empty() ? base + ".ans" : shared_ + answerName;
  // The stream closes when the method returns, so the request is written out before Wait starts
  // polling.
  std::ofstream out(Disk(request_), std::ios::binary | std::ios::trunc);
  out << text;
}

// Runs the countdown box for up to 60 seconds. Its timer polls answer_, so WriteRequest must have
// set that path first. How the box ended is not passed on; callers look for the answer themselves.
void TLookNetDialog::Wait(bool waitForFile) {
  TBBXTimeMessageBox box(answer_, waitForFile, this, "Ожидание ответа от сервера. Прервать?", "Информация",
                         wl::MB_OK | wl::MB_ICONINFORMATION | wl::MB_TASKMODAL | wl::MB_TOPMOST, 60, 1);
  box.Execute();
}

void TLookNetDialog::RemoveRequest() {
  std::error_code error;
  fs::remove(Disk(request_), error);
  fs::remove(Disk(answer_), error);
}

bool TLookNetDialog::AskRange(const char* kind) {
  WriteRequest(rangeName_, RangeRequestText(kind));
  Wait(false);
  // Reading once more catches an answer that came after the last tick. It must precede
  // RemoveRequest, which deletes the file.
  const bool read = ReadAnswer();
  RemoveRequest();
  return read;
}

std::string TLookNetDialog::ReadAnswerBytes() const {
  std::string bytes;
  ReadFileBytes(answer_, bytes);
  return bytes;
}

DEFINE_RESPONSE_TABLE1(TLookNetBBXDialog, TRpcDialog,
                       wl::EvCommand(TLookNetBBXDialog::kOk, &TLookNetBBXDialog::CmOk));

TLookNetBBXDialog::TLookNetBBXDialog(wl::TWindow* parent, int templateId, wl::TModule* module)
    : TLookNetDialog(parent, templateId, "bounds", module),
      from_(new wl::TDateTimePicker(this, kFrom, module)),
      to_(new wl::TDateTimePicker(this, kTo, module)) {}

// True means that the file could be opened, even if its lines held no range; RequestRange tests
// the two moments for -1.
bool TLookNetBBXDialog::ReadAnswer() {
  std::string bytes;
  if (!ReadFileBytes(answer_, bytes)) return false;
  ReadRangeAnswer(bytes, first_, last_);
  return true;
}

bool TLookNetBBXDialog::RequestRange() {
  if (!FindSharedFolder()) return false;
  AskRange("GET_BBX");
  SetPickerTime(*from_, GameClock::Instance().Now() - 3600);
  if (first_ == -1 || last_ == -1) {
    Box(kNoAnswer, kErrorCaption);
    return false;
  }
  SetPickerTime(*to_, last_);
  if (wl::TWindow* begin = ChildWithId(kBegin)) begin->SetCaption(("Начало:       " + LookStampText(first_)).c_str());
  if (wl::TWindow* end = ChildWithId(kEnd)) end->SetCaption(("Окончание: " + LookStampText(last_)).c_str());
  return true;
}

void TLookNetBBXDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  from_->SetFormat(ResourceText(kTextWarnStartFormat).narrow);
  to_->SetFormat(ResourceText(kTextWarnEndFormat).narrow);
  if (!RequestRange()) PostMessage(wl::WM_COMMAND, wl::IDCANCEL);
}

void TLookNetBBXDialog::CmOk() {
  const time_t from = PickerTime(*from_), to = PickerTime(*to_);
  // With a reported range of 10:00 to 18:00, a start of 09:30 or an end of 18:05 is refused and
  // the dialog stays open.
  if (from < first_ || to > last_) {
    Box("Недопустимые значения времени!", "Ошибка");
    return;
  }
  WriteRequest("bbx", PieceRequestText(from, to));
  // The answer is the black box piece itself and is not parsed here, so its existence ends the
  // wait.
  Wait(true);
  copy_.Make();
  copy_.Prepare();
  // Unlike the local viewer, this one redirects the black box folder too: the fetched piece goes
  // to a "$" subfolder, and the program's own system.bbx is neither deleted nor overwritten.
  copy_.Redirect("пути", "ЧерныйЯщик");
  copy_.Redirect("настройка", "каталог_АП70");
  copy_.Set("настройка", "ЛК", "повтор");
  copy_.Set("настройка", "Начало", "<StartBbx>");
  // This must come before the copying below: it creates the folder and would delete a file already
  // put there.
  const bool emptied = copy_.EmptyFolders();
  std::string folder = copy_.Value("пути", "ЧерныйЯщик").value_or("");
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::error_code error;
  // One test covers a refused folder, an answer that did not come and a failed copy; the
  // error_code overload does not throw.
  const bool copied = emptied && !folder.empty() &&
                      fs::copy_file(Disk(answer_), Disk(folder + "system.bbx"), fs::copy_options::overwrite_existing, error);
  if (copied) {
    // The settings copy stays on disk here, because the started program is given its path. The
    // other branch removes it.
    copy_.StartReplay(MncFolder());
  } else {
    copy_.Remove();
    Box(kNoAnswer, kErrorCaption);
  }
  RemoveRequest();
  Destroy(wl::IDOK);
}

DEFINE_RESPONSE_TABLE1(TLookHEMDialog, TRpcDialog, wl::EvCommand(TLookHEMDialog::kOk, &TLookHEMDialog::CmOk));

TLookHEMDialog::TLookHEMDialog(wl::TWindow* parent, int templateId, wl::TModule* module)
    : TLookNetDialog(parent, templateId, "bounds", module), list_(new wl::TListBox(this, kList, module)) {}

bool TLookHEMDialog::ReadAnswer() {
  std::string bytes;
  if (!ReadFileBytes(answer_, bytes)) return false;
  for (const std::string& name : ReadArchiveList(bytes)) {
    const std::optional<std::string> label = ArchiveLabel(name);
    if (!label) continue;
    // The same answer can be read on several ticks and again by AskRange. emplace refuses a label
    // already stored, so the list does not double; of two names with one label the first is kept.
    if (archives_.emplace(*label, name).second) list_->AddString(label->c_str());
  }
  // An answer without a usable name counts as none, and the countdown box goes on waiting.
  if (list_->GetCount() == 0) return false;
  list_->SetSelIndex(0);
  return true;
}

bool TLookHEMDialog::RequestRange() {
  if (!FindSharedFolder()) return false;
  AskRange("GET_HEM");
  if (list_->GetCount() == 0) {
    Box(kNoAnswer, kErrorCaption);
    return false;
  }
  return true;
}

void TLookHEMDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (!RequestRange()) PostMessage(wl::WM_COMMAND, wl::IDCANCEL);
}

void TLookHEMDialog::CmOk() {
  const int index = list_->GetSelIndex();
  if (index < 0) return;
  const std::string label = list_->GetString(index);
  // The list holds labels, so the map is needed to get back to the file name that the server
  // knows.
  const auto found = archives_.find(label);
  if (found == archives_.end()) return;
  WriteRequest("hem", ArchiveRequestText(found->second), found->second);
  Wait(true);
  copy_.Make();
  copy_.Prepare();
  copy_.Redirect("пути", "ЧерныйЯщик");
  copy_.Redirect("настройка", "каталог_АП70");
  // The names are listed from the running program's settings while the deletions go to the copy,
  // so the walk is not disturbed. Where the black box viewers set ЛК, this one drops the keys
  // whose names contain it.
  for (const std::string& key : ProfileListNames("настройка"))
    if (key.find("ЛК") != std::string::npos) copy_.DeleteKey("настройка", key.c_str());
  // The replay's Начало is the end of the archived shift: "(20-08) 05.03.24" gives "06.03.24
  // 08:00:00". A label that does not parse leaves the key as it was copied.
  if (const std::optional<time_t> end = ArchiveShiftEnd(label)) copy_.Set("настройка", "Начало", LookSecondText(*end));
  // The folders are emptied before worksave.hem is copied in, or the file would be deleted with
  // them.
  const bool emptied = copy_.EmptyFolders();
  std::string folder = copy_.Value("пути", "ЧерныйЯщик").value_or("");
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::error_code error;
  const bool copied = emptied && !folder.empty() &&
                      fs::copy_file(Disk(answer_), Disk(folder + "worksave.hem"), fs::copy_options::overwrite_existing, error);
  if (copied) {
    copy_.StartReplay("--.mnc");
  } else {
    copy_.Remove();
    Box(kNoAnswer, kErrorCaption);
  }
  // Also deletes the archive from the shared folder, so it must follow the copying.
  RemoveRequest();
  Destroy(wl::IDOK);
}

// Execute runs on a temporary, which lives until the call returns, so the dialog object outlasts
// its window's run.
void RunLookBBXDialog(wl::TWindow* parent) { TLookBBXDialog(parent).Execute(); }
void RunLookNetBBXDialog(wl::TWindow* parent) { TLookNetBBXDialog(parent).Execute(); }
void RunLookHEMDialog(wl::TWindow* parent) { TLookHEMDialog(parent).Execute(); }
