// A shift protocol file read by the shift report: the report of its bytes
// over the whole time range, and the same file found as "p0001.s_m" in a
// protocols folder and shown in a list box. The report never holds a
// carriage return (the shown text would end there), grows by at most a
// fixed amount per record over the file's own bytes, and a list never gets
// more lines than the report has line feeds.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Info/ShiftReport.h"
#include "Info/TextHelpers.h"
#include "fuzz_support.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

struct Shown {
  Shown() {
    LoadLanguage(25);
    window.Attr.W = 400;
    window.Attr.H = 300;
    list = new wl::TListBox(&window, 10, 0, 0, 400, 300);
    if (!window.Create()) std::abort();
  }
  wl::TWindow window{nullptr, "shift report"};
  wl::TListBox* list;
};

Shown& TheWindow() {
  static Shown* shown = new Shown;  // lives for the whole run
  return *shown;
}

// The texts of one record's lines that do not come from the file.
constexpr size_t kRecordTextLimit = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Shown& s = TheWindow();
  const std::string bytes = fuzz_support::Text(data, size);
  ShiftFilter filter;
  filter.from = 1;
  filter.to = INT32_MAX;
  filter.shiftKind = static_cast<int32_t>(size % 3);
  const std::string report = ShiftReportText(bytes, filter);
  FUZZ_CHECK(report.find('\r') == std::string::npos);
  FUZZ_CHECK(report.size() <= size + (size / kShiftHeaderSize + 1) * kRecordTextLimit);

  const std::filesystem::path folder = fuzz_support::FreshFolder("protocols");
  fuzz_support::WriteInput(folder / "p0001.s_m", data, size);
  ShowShiftReport(folder, filter, kTextListBox, s.list);
  FUZZ_CHECK(s.list->GetCount() <= static_cast<int>(std::count(report.begin(), report.end(), '\n')));
  s.list->ClearList();
  return 0;
}
