#pragma once
// Train categories: ranges of train numbers with a name, a drawing, an
// accounting indicator and forecast parameters, read from and written to the
// train category file (vel/Hem/README.md has its format).
//
// Four tables, one per row section of the file, each sorted by the key
// low * 65536 + high. A row of the drawing, accounting or forecast sections
// may hold sub-categories with narrower ranges: their `parentKey` is the key
// of the row they were read under, and that row has kCategoryHasSubs.
//
// Paths are the program's narrow (1251) texts.
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
  kCategoryHasSubs = 0x01,
  kCategoryDisplayRow = 0x04,
  kCategoryIndicatorRow = 0x08,
  kCategoryCounted = 0x10,
  kCategoryForecastRow = 0x20,
};

struct TrainCategoryRow {
  int16_t low = 0;
  int16_t high = 0;
  uint32_t parentKey = 0;
  std::string name;
  int32_t flags = 0;
  // Drawing and forecast rows.
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  uint32_t pattern = 0;  // the 16 bits of the file in both halves
  uint8_t width = 0;
  uint16_t value = 0;  // forecast rows
  // Accounting rows: stop time, running time (seconds), length (metres).
  int32_t Ts = 0, Tm = 0, L = 0;
  std::string shortName;  // at most 12 characters
  double sectionalSpeed = 0, runningSpeed = 0, ratio = 0;

  uint32_t Key() const { return (uint32_t(uint16_t(low)) << 16) | uint16_t(high); }
  // Sets the three values and recomputes the speeds (km/h).
  void SetParams(int32_t ts, int32_t tm, int32_t l);
};

class TrainCategoryTable {
 public:
  std::vector<TrainCategoryRow> rows;

  bool Empty() const { return rows.empty(); }
  void Clear() { rows.clear(); }
  void Sort();
  // The index of the row with `key`, or -1.
  int32_t Find(uint32_t key) const;
  // The row of a train number: 0 gives the first row; else the rows whose
  // low is 0 at the front are passed over and the top-level ranges searched;
  // a row with sub-categories gives way to the innermost sub-category that
  // holds the number. -1 when none.
  int32_t FindByNumber(int32_t number) const;
  // Accounting: adds the values to the number's category and each of its
  // parents; false when the number has none.
  bool Add(int32_t number, int32_t ts, int32_t tm, int32_t l);
  // Moves the values from the old number's category to the new one's;
  // false when both fall into one category.
  bool Move(int32_t oldNumber, int32_t newNumber, int32_t ts, int32_t tm, int32_t l);
  void Reset();
  int32_t CountedRows() const;

 private:
  int32_t InnermostOf(int32_t index, int32_t number, int depth) const;
};

// The four tables of one category file.
struct TrainCategoryTables {
  TrainCategoryTable names, display, indicators, forecast;
  void Clear() {
    names.Clear();
    display.Clear();
    indicators.Clear();
    forecast.Clear();
  }
};

// The reader and writer of the category file. One object per game: the
// version box is shown once for it, whichever reader meets the old file
// first.
class TrainCategoryFile {
 public:
  static constexpr double kRequiredVersion = 4.0;

  // True when the information section holds "Версия=" of at least 4; the
  // value comes back in `version`. A file that cannot be opened: false,
  // silently; an old or missing version: false and the box.
  bool CheckVersion(const std::string& path, double& version);
  bool ReadNames(const std::string& path, TrainCategoryTable& out);
  bool ReadDisplay(const std::string& path, const TrainCategoryTable& names, TrainCategoryTable& out);
  bool ReadIndicators(const std::string& path, const TrainCategoryTable& names, TrainCategoryTable& out);
  bool ReadForecast(const std::string& path, const TrainCategoryTable& names, TrainCategoryTable& out);
  // All four in order, each only after the one before succeeded.
  bool ReadAll(const std::string& path, TrainCategoryTables& out);

  // The information section at the start of the file, which is rewritten
  // whole (the rest of the file follows it unchanged, after the old
  // information section).
  bool WriteInfo(const std::string& path);
  // The section rebuilt at the end of the file; an empty table writes
  // nothing and answers false (the old section stays).
  bool WriteNames(const std::string& path, const TrainCategoryTable& t);
  bool WriteDisplay(const std::string& path, const TrainCategoryTable& t);
  bool WriteIndicators(const std::string& path, const TrainCategoryTable& t);
  bool WriteForecast(const std::string& path, const TrainCategoryTable& t);
  // Removes the lines from the header's line through the next "*)" line.
  // The file is rebuilt in a temporary file beside it and renamed over it:
  // a failure leaves the old file as it was and answers false.
  bool RemoveSection(const std::string& path, const char* header);

  double Version() const { return version_; }
  bool VersionBoxShown() const { return versionBoxShown_; }

 private:
  enum class Kind { Display, Indicators, Forecast };
  bool ReadNested(const std::string& path, const char* header, Kind kind, const TrainCategoryTable& names,
                  TrainCategoryTable& out);
  bool WriteSection(const std::string& path, const char* header, const TrainCategoryTable& t, Kind* kind);
  void RefuseVersion(const std::string& path, int line);
  void BadRow(const std::string& path, int line);

  double version_ = kRequiredVersion;
  bool versionBoxShown_ = false;
};
