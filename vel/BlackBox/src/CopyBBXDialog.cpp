// The black box's copy dialog: the range and the target, the questions
// before a copy, and the copy of one block per step in idle time.
#include "BlackBox/CopyBBXDialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "BlackBox/BlackBoxMain.h"
#include "platform/codepage.h"
#include "platform/local_fields.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/shade.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kDlgCopyBlackBox = 136;
constexpr int kFromPicker = 103;
constexpr int kToPicker = 104;
constexpr int kGaugePlace = 105;
constexpr int kTargetEdit = 106;
constexpr int kBrowse = 110;
constexpr int kOldestText = 270;
constexpr int kNewestText = 280;
constexpr unsigned kPathLimit = 260;

constexpr int32_t kShortestRange = 60;
// The recorder may overwrite the oldest half hour while the copy runs.
constexpr int32_t kOverwriteMargin = 1800;
constexpr auto kIdleSlice = std::chrono::milliseconds(10);

constexpr const char* kSection = "Файлы";
constexpr const char* kKey = "Копия_ЧЯ";

void (*g_heartbeat)() = nullptr;

fs::path DiskPath(const std::string& narrow) { return fs::path(plat::ToUtf8(narrow)); }

bool LocalText(int32_t stamp, std::string& out) {
  const time_t t = stamp;
  std::tm fields{};
  if (!localtime_r(&t, &fields)) return false;
  char text[64];
  std::strftime(text, sizeof text, "%H:%M %d.%m.%y\n", &fields);
  out = text;
  return true;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TCopyBBXDialog, TRpcDialog,
  wl::EvCommand(kBrowse, &TCopyBBXDialog::CmBrowse),
  wl::EvCommand(wl::IDOK, &TCopyBBXDialog::CmStart),
  wl::EvCommand(wl::IDCANCEL, &TCopyBBXDialog::CmStop))

TCopyBBXDialog::TCopyBBXDialog(wl::TWindow* parent, BlackBox* source, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kDlgCopyBlackBox), module), source_(source ? source : MainBlackBox()) {
  from_ = new wl::TDateTimePicker(this, kFromPicker);
  to_ = new wl::TDateTimePicker(this, kToPicker);
  oldestText_ = new wl::TStatic(this, kOldestText, 50);
  newestText_ = new wl::TStatic(this, kNewestText, 50);
  placeholder_ = new wl::TStatic(this, kGaugePlace);
  path_ = new wl::TEdit(this, kTargetEdit, kPathLimit);
}

TCopyBBXDialog::~TCopyBBXDialog() = default;

bool TCopyBBXDialog::Modal() const { return IsModal(); }

int TCopyBBXDialog::Ask(uint32_t text, unsigned type) {
  return wl::MessageBox(GetHandle(), ResourceText(text).narrow, ResourceText(kTextBbxCopyCaption).narrow,
                        type | wl::MB_TOPMOST);
}

void TCopyBBXDialog::Refuse(uint32_t text, unsigned icon) {
  wl::MessageBox(GetHandle(), ResourceText(text).narrow, "", icon | wl::MB_TOPMOST);
}

void TCopyBBXDialog::SetRange(int32_t from, int32_t to, const std::string& target) {
  rangeGiven_ = true;
  givenFrom_ = from;
  givenTo_ = to;
  givenPath_ = target;
  if (!IsWindow()) return;
  from_->SetTime(plat::LocalFields(from));
  to_->SetTime(plat::LocalFields(to));
  path_->SetText(target.c_str());
}

bool TCopyBBXDialog::SourceRange(int32_t& oldest, int32_t& newest) {
  if (!source_ || !source_->TimeRange(&oldest, &newest)) return false;
  if (source_->Recording() && newest - oldest > kOverwriteMargin) oldest += kOverwriteMargin;
  return true;
}

void TCopyBBXDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The gauge takes the placeholder's place.
  for (const wl::TDialogItem& item : Template().items) {
    if (static_cast<int>(item.id) != kGaugePlace) continue;
    const wl::TRect r = MapDialogRect(wl::TRect(item.x, item.y, item.x + item.cx, item.y + item.cy));
    gauge_ = new wl::TShadeGauge(this, "", kGaugePlace + 1000, r.left, r.top, r.Width(), r.Height());
    gauge_->SetRange(0, 100);
    gauge_->SetColor(wl::Rgb(0, 0, 0x80));
    gauge_->SetLed(1);
    gauge_->Create();
    placeholder_->Show(wl::SW_HIDE);
  }
  ShowProgress(0, "");
  from_->SetFormat(ResourceText(kTextWarnStartFormat).narrow);
  to_->SetFormat(ResourceText(kTextWarnEndFormat).narrow);

  int32_t oldest = 0, newest = 0;
  std::string oldestText, newestText;
  if (!SourceRange(oldest, newest) || !LocalText(oldest, oldestText) || !LocalText(newest, newestText)) {
    Refuse(kTextBbxNoTimeRange, wl::MB_ICONERROR);
    PostMessage(wl::WM_COMMAND, wl::IDCANCEL);
    return;
  }
  oldestText_->SetText(oldestText.c_str());
  newestText_->SetText(newestText.c_str());
  from_->SetTime(plat::LocalFields(oldest));
  to_->SetTime(plat::LocalFields(newest));
  char remembered[kPathLimit] = {};
  ProfileReadPath(kSection, kKey, "", remembered, sizeof remembered, false);
  path_->SetText(remembered[0] ? remembered : "system.bbx");
  if (rangeGiven_) SetRange(givenFrom_, givenTo_, givenPath_);
}

void TCopyBBXDialog::CmBrowse() {
  const std::string chosen =
      wl::SaveFileDialog(GetHandle(), path_->GetText(), "*", ResourceText(kTextBbxCopyFilter).narrow,
                         wl::OFN_EXPLORER | wl::OFN_HIDEREADONLY | wl::OFN_PATHMUSTEXIST | wl::OFN_FILEMUSTEXIST);
  if (chosen.empty()) return;
  path_->SetText(chosen.c_str());
  ProfileWriteString(kSection, kKey, chosen.c_str());
}

bool TCopyBBXDialog::MakeTargetFolder(const std::string& path) {
  const fs::path folder = DiskPath(path).parent_path();
  std::error_code error;
  if (folder.empty() || fs::is_directory(folder, error)) return true;
  if (wl::MessageBoxUtf8(GetHandle(), "Каталог не найден. Создать?", "Предупреждение", wl::MB_YESNO) != wl::IDYES)
    return false;
  fs::create_directories(folder, error);
  if (fs::is_directory(folder, error)) return true;
  wl::MessageBoxUtf8(GetHandle(), "Каталог создать не удалось", "Ошибка", wl::MB_ICONERROR);
  return false;
}

void TCopyBBXDialog::CmStart() {
  if (Copying()) return;
  SYSTEMTIME st{};
  from_->GetTime(st);
  int64_t a = plat::MomentOfLocalFields(st);
  to_->GetTime(st);
  int64_t b = plat::MomentOfLocalFields(st);
  // A range given backwards is the same range.
  if (a > b) std::swap(a, b);
  if (b - a < kShortestRange) {
    if (Modal()) Ask(kTextBbxCopyTooShort, wl::MB_ICONWARNING);
    else FinishHidden();
    return;
  }
  int32_t oldest = 0, newest = 0;
  if (!SourceRange(oldest, newest)) {
    Refuse(kTextBbxNoTimeRange, wl::MB_ICONERROR);
    PostMessage(wl::WM_COMMAND, wl::IDCANCEL);
    return;
  }
  if (a > newest) {
    if (Modal()) Refuse(kTextBbxCopyAfterNewest, wl::MB_ICONERROR);
    else FinishHidden();
    return;
  }
  if (Modal()) {
    const unsigned question = wl::MB_YESNO | wl::MB_ICONWARNING;
    if (a < oldest && b > newest && Ask(kTextBbxCopyBothOutside, question) != wl::IDYES) return;
    if (a < oldest && Ask(kTextBbxCopyStartOutside, question) != wl::IDYES) return;
    if (b > newest && Ask(kTextBbxCopyEndOutside, question) != wl::IDYES) return;
  }
  a = std::max<int64_t>(a, oldest);
  b = std::min<int64_t>(b, newest);

  const std::string target = path_->GetText();
  if (target.empty()) ProfileDeleteKey(kSection, kKey);
  else ProfileWriteString(kSection, kKey, target.c_str());
  if (target.empty() || !MakeTargetFolder(target)) {
    if (!Modal()) FinishHidden();
    return;
  }
  std::error_code error;
  if (Modal() && fs::exists(DiskPath(target), error) &&
      Ask(kTextBbxCopyOverwrite, wl::MB_OKCANCEL | wl::MB_ICONWARNING) != wl::IDOK)
    return;

  // The blocks of both ends first: a range the ring cannot place is not
  // copied at all.
  int32_t lo = 0, hi = 0, s = -1, e = -1;
  const int32_t n = source_->File().BlockCount();
  const bool found = source_->RingBounds(lo, hi) &&
                     source_->FindBlock(lo, hi, static_cast<int32_t>(a), true, s) == 0 && s >= 0 &&
                     source_->FindBlock(lo, hi, static_cast<int32_t>(b), false, e) == 0 && e >= 0;
  // The recorder's open stops the program on failure: try the target first.
  const int probe = found ? ::open(DiskPath(target).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (probe >= 0) ::close(probe);
  if (!found || probe < 0) {
    if (Modal()) Refuse(kTextBbxCopyCannotStart, wl::MB_ICONERROR);
    else FinishHidden();
    return;
  }
  target_ = std::make_unique<BlackBox>(source_->StartText().c_str(), BlackBoxNotifications{}, source_->LengthRule());
  target_->OpenForWriting(plat::ToUtf8(target));
  targetPath_ = target;
  target_->Header().period = kBbxCopyPeriod;
  target_->SetWritePosition(0);
  target_->File().Truncate(1);
  next_ = s;
  // The end block is copied too: it holds the end of the range.
  total_ = count_ = ((n - s + e) % n + n) % n + 1;
  if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(false);
  CopyOneBlock();
}

void TCopyBBXDialog::ShowProgress(int value, const std::string& caption) {
  if (!gauge_) return;
  gauge_->SetValue(value);
  gauge_->SetCaption(caption.c_str());
}

void TCopyBBXDialog::EndProgress() {
  ShowProgress(0, ResourceText(kTextBbxCopyDone).narrow);
  if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(true);
}

bool TCopyBBXDialog::CopyOneBlock() {
  if (count_ <= 0 || !target_) return false;
  BbxSmartBlock block(source_->LengthRule());
  if (!source_->File().ReadBlock(next_, block)) {
    count_ = 0;
    target_->File().Close();
    ShowProgress(0, ResourceText(kTextBbxCopyReadFailed).narrow);
    if (wl::TWindow* ok = GetDlgItem(wl::IDOK)) ok->EnableWindow(true);
    if (!Modal()) FinishHidden();
    return false;
  }
  const int32_t n = source_->File().BlockCount();
  next_ = n > 0 ? (next_ + 1) % n : 0;
  --count_;
  BbxFile& file = target_->File();
  bool written = false;
  {
    std::lock_guard<std::recursive_mutex> g(file.lock);
    const int32_t position = target_->WritePosition();
    if (position == 0) target_->WriteHeaderAt(0);
    // A block whose check failed keeps its bad CRC: a good one computed
    // over damaged bytes would make them look sound.
    written = block.CrcValid() ? file.WriteBlock(position, block) : file.WriteBlockAsRead(position, block);
    if (written) {
      target_->Header().lastStamp = block.LastStamp();
      target_->SetWritePosition(position + 1);
      target_->WriteHeaderAt(position + 1);
    }
  }
  if (count_ > 0) {
    const int percent = static_cast<int>(static_cast<int64_t>(total_ - count_) * 100 / total_);
    char caption[100];
    std::snprintf(caption, sizeof caption, ResourceText(kTextBbxCopyProgress).narrow, percent);
    ShowProgress(percent, caption);
    return true;
  }
  EndProgress();
  file.Close();
  if (!Modal()) FinishHidden();
  return true;
}

bool TCopyBBXDialog::IdleAction(long idleCount) {
  const bool more = TRpcDialog::IdleAction(idleCount);
  if (g_heartbeat) g_heartbeat();
  const auto begun = std::chrono::steady_clock::now();
  while (count_ > 0 && CopyOneBlock() && std::chrono::steady_clock::now() - begun < kIdleSlice) {
  }
  return more || count_ > 0;
}

void TCopyBBXDialog::CmStop() {
  const bool running = count_ > 0;
  count_ = 0;
  if (!running) {
    if (Modal()) Destroy(wl::IDCANCEL);
    else FinishHidden();
    return;
  }
  // The blocks written so far stay a valid, shorter black box.
  if (target_) target_->File().Close();
  ShowProgress(0, ResourceText(kTextBbxCopyStopped).narrow);
  EndProgress();
  if (!Modal()) FinishHidden();
}

void TCopyBBXDialog::FinishHidden() {
  // A copy is handed on once, however many ways it ended.
  if (handedOn_) return;
  handedOn_ = true;
  const std::string target = targetPath_.empty() ? path_->GetText() : targetPath_;
  const bool copied = target_ && target_->WritePosition() > 0;
  if (target_) target_->File().Close();
  std::error_code error;
  const fs::path disk = DiskPath(target);
  // Nothing copied: the answer is "-", whatever the file held before.
  if (!target.empty() && (!copied || !fs::exists(disk, error) || fs::file_size(disk, error) == 0)) {
    std::ofstream marker(disk, std::ios::binary | std::ios::trunc);
    marker << '-';
  }
  PostMessage(wl::WM_CLOSE);
  if (finished_) finished_(target);
}

void RunCopyBBXDialog(wl::TWindow* parent) {
  TCopyBBXDialog dialog(parent);
  dialog.Execute();
}

void SetCopyBBXHeartbeat(void (*refresh)()) { g_heartbeat = refresh; }
