#include "Uart/RelayBoard.h"

#include <algorithm>
#include <atomic>

#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {
const char* const kNames[8] = {"Вывод младш.осн.", "Вывод младш.рез.", "Вывод старш.осн.", "Вывод старш.рез.",
                               "Отв.вывод осн.  ", "Отв.вывод рез.  ", "Ввод основной   ", "Ввод резервный  "};
constexpr int kMainInput = 6;
constexpr int kReserveInput = 7;

// A report too long for the table is told once in a game, however often the
// board sends it.
struct RelayBoardGameLog {
  std::atomic<bool> cut{false};
};
constinit const GameSlot<RelayBoardGameLog> kRelayBoardGameLogSlot("relay board log");

// The bits of the next `count` data bytes, ten to a row from row `start`;
// rows after the first are numbered 2, 3, ... Stops where the report ends.
// False when a row past the table was needed.
bool FillInputs(RelayBoardTable& t, qz::ByteReader& r, int count, int start) {
  bool fits = true;
  for (int b = 0; b < count && r.Has(1); ++b) {
    const uint8_t byte = r.U8();
    for (int k = 0; k < 8; ++k) {
      const int p = 8 * b + k;
      const int row = start + p / 10;
      if (row >= kRelayBoardRows) {
        fits = false;
        continue;
      }
      if (row > start) t.cells[row][0] = row - start + 1;
      t.cells[row][3 + p % 10] = (byte >> k) & 1 ? p % 10 + 1 : 0;
    }
  }
  return fits;
}
}  // namespace

const char* RelayBoardName(int32_t cell) { return cell >= 1 && cell <= 8 ? kNames[cell - 1] : ""; }

bool RelayBoardStatusTable(const uint8_t* report, int size, RelayBoardTable& t) {
  t = RelayBoardTable{};
  qz::ByteReader r(report, size > 0 ? static_cast<size_t>(size) : 0);
  const int total = r.U8();
  const uint8_t fitted = r.U8(), working = r.U8(), maskA = r.U8(), maskB = r.U8();
  if (!r.ok()) return true;
  int taken = 0;
  for (int b = 0; b < 8; ++b) {
    const uint8_t mask = static_cast<uint8_t>(1u << b);
    int32_t* row = t.cells[b];
    row[0] = 1;
    row[1] = mask & fitted;
    row[2] = (mask & fitted) ? (mask & working) : 0;
    row[13] = b + 1;
    row[14] = mask & maskA;
    row[15] = mask & maskB;
    // The output boards take one byte each (zero past the report's end);
    // the inputs come after them.
    if (b < kMainInput && (fitted & mask) && (working & mask)) {
      const uint8_t byte = r.Has(1) ? r.U8() : 0;
      ++taken;
      for (int k = 0; k < 8; ++k) row[3 + k] = (byte >> k) & 1 ? k + 1 : 0;
    }
  }
  int length = std::clamp(total - taken - 6, 0, 236);
  const auto works = [&](int b) { return (fitted >> b & 1) && (working >> b & 1); };
  int reserveStart = kReserveInput;
  bool fits = true;
  if (works(kMainInput) && works(kReserveInput)) {
    length /= 2;
    // At least one row each: with no input bytes the reserve's row would
    // otherwise be moved onto the main input's.
    const int rows = std::max(1, (8 * length + 9) / 10);
    reserveStart = kMainInput + rows;
    if (rows != 1 && reserveStart < kRelayBoardRows) {
      std::copy(std::begin(t.cells[kReserveInput]), std::end(t.cells[kReserveInput]), t.cells[reserveStart]);
      if (kReserveInput + rows < kRelayBoardRows)
        std::copy(std::begin(t.cells[kReserveInput + rows]), std::end(t.cells[kReserveInput + rows]),
                  t.cells[kReserveInput]);
      else
        std::fill(std::begin(t.cells[kReserveInput]), std::end(t.cells[kReserveInput]), 0);
    }
    for (int i = 0; i < rows; ++i) {
      for (int row : {kMainInput + i, reserveStart + i}) {
        if (row < kRelayBoardRows)
          t.cells[row][0] = i + 1;
        else
          fits = false;
      }
    }
  }
  if (works(kMainInput)) fits = FillInputs(t, r, length, kMainInput) && fits;
  if (works(kReserveInput)) fits = FillInputs(t, r, length, reserveStart) && fits;
  if (!fits) {
    if (!kRelayBoardGameLogSlot->cut.exchange(true))
      LogError("Таблица плат реле: входы не умещаются в %d строк, показаны умещающиеся", kRelayBoardRows);
  }
  return fits;
}
