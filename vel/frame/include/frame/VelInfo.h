#pragma once
// The information dialog `CVelInfo` (template 69): which program and
// component files the workstation runs with, one row a file (name, version
// or date, size, value, full path), printable through the list-printing
// component (button 122).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "wl/ctrlresize.h"
#include "wl/rpcdialog.h"

namespace wl { class TListView; }

// One record of the program's list of file records: the file's name, its
// size, a value of the filler's own and its last-write time as a file time
// (100 ns since 1601; 0 none).
struct VelFileRecord {
  std::string name;  // 1251, at most 259 characters
  uint32_t size = 0;
  uint32_t value = 0;
  uint64_t writeTime = 0;
};
// The process's list; other parts of the program fill it.
std::vector<VelFileRecord>& VelFileRecords();

// One row of the dialog, its five columns (1251 texts).
struct VelInfoRow {
  std::string name, date, size, value, path;
};
inline constexpr const char* kVelVersionText = "5.2 build 1214";
// The COM classes whose in-process server files are listed.
extern const char* const kVelInfoClasses[3];

// "dd/mm/yyyy  hh:mm" in local time; empty for 0.
std::string VelInfoTime(time_t when);
// A file's row: its name, date and size from the file system, its path; a
// missing file only its name and path.
VelInfoRow VelInfoFileRow(const std::string& path);
// The rows in the dialog's order: the program (its version in column 2),
// "hooks.dll" beside it, the settings file, each registered class's server
// file, the composition file when set, and with it and right 31 the file
// records.
std::vector<VelInfoRow> VelInfoRows();

class CVelInfo : public TRpcDialog {
 public:
  static constexpr int kDialog = 69, kList = 101, kOk = 1, kPrint = 122;
  explicit CVelInfo(wl::TWindow* parent, int templateId = kDialog, wl::TModule* module = nullptr);
  ~CVelInfo() override;

  DECLARE_RESPONSE_TABLE(CVelInfo)
 public:
  void SetupWindow() override;
  wl::TListView& List() const { return *list_; }

 private:
  void CmPrint();
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  wl::TListView* list_;
  wl::CCtrlResize resize_;
};

// The main window's information command: the dialog, modal.
void RunVelInfo(wl::TWindow* parent);
