/*
 * Gathers facts about the program's files and shows them in a resizable dialog with a list that
 * can be printed. VelInfoRows builds the rows afresh when the dialog is set up: the program, its
 * hook library and profile, the registered servers, then the composition folder and, given the
 * right, the recorded files. The rows keep their text in the program's narrow encoding, and it is
 * turned into UTF-8 only on the way to the list, the registry of columns or the file system.
 * VelFileRecords is the one shared list, read at that moment, so records added later do not reach
 * an open dialog.
 */
#include "frame/VelInfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "Lgk/ListPrint.h"
#include "Net/NetShell.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/buttonborl.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "vel/CommandIds.h"

namespace {

constexpr uint32_t kRightFileRecords = 31;
// Must agree with the widths and the item texts set in SetupWindow; printing uses the same count.
constexpr int kColumns = 5;
// Seconds between the file-time epoch (1601) and the Unix one.
constexpr uint64_t kFileTimeEpochSeconds = 11644473600ULL;

std::string U(const std::string& text) { return plat::ToUtf8(text); }

// Takes both kinds of separator: "C:\vel\hooks.dll" gives "hooks.dll". A path without one is
// returned whole.
std::string NameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Zero stands for an unknown size, so an empty file also shows a blank.
std::string SizeText(uint64_t size) { return size == 0 ? std::string() : std::to_string(size); }

// The in-process server file of a class: the default value of its
// "InprocServer32" key under the classes root, at most 260 characters.
bool ServerFileOf(const char* clsid, std::string& path) {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::ClassesRoot, std::string("CLSID\\") + clsid + "\\InprocServer32", key) !=
      plat::RegOk)
    return false;
  if (key.GetString("", path) != plat::RegOk || path.empty()) return false;
  if (path.size() > 260) path.resize(260);
  return true;
}

}  // namespace

const char* const kVelInfoClasses[3] = {"{53ED3C6E-EE14-11D4-A9CB-00304F02DCAD}",
                                        "{CFF40C53-F25C-46E8-A13A-92AB69EB32A0}",
                                        "{272D1312-2A47-4CC3-9039-997DAFFD7C0A}"};

// The list is created at the first call and returned by reference, so callers fill and read the
// same one.
std::vector<VelFileRecord>& VelFileRecords() {
  static std::vector<VelFileRecord> records;
  return records;
}

std::string VelInfoTime(time_t when) {
  // Zero means no time is known and gives a blank cell.
  if (when == 0) return std::string();
  struct tm t {};
  if (!localtime_r(&when, &t)) return std::string();
  char text[48];
  // The month counts from 0 and the year from 1900, so month 2 and year 124 print as 03 and 2024,
  // as in "05/03/2024  07:09".
  std::snprintf(text, sizeof text, "%02d/%02d/%d  %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                t.tm_min);
  return text;
}

VelInfoRow VelInfoFileRow(const std::string& path) {
  VelInfoRow row;
  row.name = NameOfPath(path);
  row.path = path;
  struct stat st {};
  // A file that cannot be found still gets its row, with name and path but with date and size
  // blank.
  if (!path.empty() && ::stat(plat::ToUtf8(path).c_str(), &st) == 0) {
    row.date = VelInfoTime(st.st_mtime);
    row.size = SizeText(static_cast<uint64_t>(st.st_size));
  }
  return row;
}

std::vector<VelInfoRow> VelInfoRows() {
  std::vector<VelInfoRow> rows;
  const std::string program = ProgramFilePath();
  VelInfoRow own = VelInfoFileRow(program);
  // The program's own row carries the version text where the others have a date; SetupWindow
  // relies on this when it writes the trace.
  own.date = kVelVersionText;
  rows.push_back(own);
  rows.push_back(VelInfoFileRow(ProgramFolder(true) + "hooks.dll"));
  rows.push_back(VelInfoFileRow(ProfileFilePath()));
  for (const char* clsid : kVelInfoClasses) {
    std::string server;
    // A class that is not registered, or has an empty server path, adds no row.
    if (ServerFileOf(clsid, server)) rows.push_back(VelInfoFileRow(server));
  }
  const std::string composition = MncFolder();
  if (!composition.empty()) {
    rows.push_back(VelInfoFileRow(composition));
    if (HasRights(kRightFileRecords)) {
      for (const VelFileRecord& r : VelFileRecords()) {
        VelInfoRow row;
        row.name = r.name;
        if (r.writeTime != 0) {
          // The write time counts units of 100 nanoseconds since 1601. For example
          // 116444736600000000 gives 11644473660 seconds, and less the epoch that is 60 seconds
          // after the start of 1970. The test keeps an earlier time from wrapping round in the
          // unsigned subtraction.
          const uint64_t seconds = r.writeTime / 10000000ULL;
          if (seconds >= kFileTimeEpochSeconds) row.date = VelInfoTime(static_cast<time_t>(seconds - kFileTimeEpochSeconds));
        }
        row.size = SizeText(r.size);
        char value[16];
        std::snprintf(value, sizeof value, "%x", r.value);
        row.value = value;
        rows.push_back(row);
      }
    }
  }
  return rows;
}

DEFINE_RESPONSE_TABLE1(CVelInfo, TRpcDialog, wl::EvCommand(CVelInfo::kPrint, &CVelInfo::CmPrint), wl::EvSizeMsg());

CVelInfo::CVelInfo(wl::TWindow* parent, int templateId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(templateId), module), list_(new wl::TListView(this, kList, module)) {
  new wl::TButtonBorl(this, kOk, module);
  new wl::TButtonBorl(this, kPrint, module);
}

CVelInfo::~CVelInfo() = default;

void CVelInfo::SetupWindow() {
  TRpcDialog::SetupWindow();
  const int w = list_->GetWindowRect().Width();
  wl::TWindowDC dc(*list_);
  // Measured on a sample with the same layout as VelInfoTime's text, plus 10 pixels of margin.
  const int dateWidth = dc.GetTextExtent("00/00/0000  00:00").cx + 10;
  // With a list 500 pixels wide the columns get 100, the date width, 50, 100 and 150 - 20 = 130.
  const int widths[kColumns] = {w / 5, dateWidth, w / 10, w / 5, static_cast<int>(1.5 * w / 5) - 20};
  for (int i = 0; i < kColumns; ++i)
    list_->InsertColumn(i, U(ResourceText(kTextVelInfoColumnFirst + static_cast<uint32_t>(i)).narrow), widths[i]);
  int n = 0;
  // What the dialog lists, for the trace: the row count, the program's
  // version and each row's file name.
  std::string shown;
  for (const VelInfoRow& row : VelInfoRows()) {
    // The counter moves on only after a successful insert, so a row that fails leaves no gap in
    // the numbering.
    const int item = list_->InsertItem(n, U(row.name));
    if (item < 0) continue;
    shown += (n == 0 ? "" : ", ") + row.name + (n == 0 ? " " + row.date : std::string());
    list_->SetItemText(item, 1, U(row.date));
    list_->SetItemText(item, 2, U(row.size));
    list_->SetItemText(item, 3, U(row.value));
    list_->SetItemText(item, 4, U(row.path));
    ++n;
  }
  DebugTrace().Print("Информация о программе: строк " + std::to_string(n) + ": " + shown);
  resize_.SetWindow(this);
  resize_.AddControl(kList, wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays | wl::CCtrlResize::kRightFollows |
                                wl::CCtrlResize::kBottomFollows);
  // The buttons keep their size and travel with the lower right corner, while the list above
  // stretches with the dialog.
  for (int id : {kOk, kPrint}) resize_.AddControl(id, wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows);
  resize_.Remember();
}

void CVelInfo::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

void CVelInfo::CmPrint() {
  const std::string title = GetCaption();
  DebugTrace().Print("Информация о программе: печать \"" + title + "\"");
  PrintListWindow(*list_, kColumns, title.c_str(), nullptr);
}

void RunVelInfo(wl::TWindow* parent) { CVelInfo(parent).Execute(); }
