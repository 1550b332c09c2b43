// The relay board table from the reports' bytes.
#include "Uart/RelayBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both ends count, hence the extra one: from 3 to 10 gives eight cells.
std::vector<int32_t> Cells(const RelayBoardTable& t, int row, int from, int to) {
  return std::vector<int32_t>(t.cells[row] + from, t.cells[row] + to + 1);
}

TEST(RelayBoard, OutputBytesAndTheMainInputFillTheirRows) {
  // Byte 0 is the total length, bytes 1 and 2 the fitted and working masks; 0x41 picks rows 0 and
  // 6. The data starts at byte 5, where row 0 takes 0x05 and row 6 takes 0x81.
  const Bytes report = {8, 0x41, 0x41, 0, 0, 0x05, 0x81, 0};
  RelayBoardTable t;
  EXPECT_TRUE(RelayBoardStatusTable(report.data(), static_cast<int>(report.size()), t));
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(t.cells[r][0], 1) << r;
    EXPECT_EQ(t.cells[r][1], (1 << r) & 0x41) << r;
    EXPECT_EQ(t.cells[r][2], (1 << r) & 0x41) << r;
    EXPECT_EQ(std::string(RelayBoardName(t.cells[r][13])).size(), 16u) << r;
  }
  EXPECT_STREQ(RelayBoardName(t.cells[0][13]), "Вывод младш.осн.");
  EXPECT_STREQ(RelayBoardName(t.cells[6][13]), "Ввод основной   ");
  // A set bit shows its own number, counted from 1, in column 3 plus the bit: 0x05 has bits 0 and
  // 2, so columns 3 and 5 hold 1 and 3.
  EXPECT_EQ(Cells(t, 0, 3, 10), (std::vector<int32_t>{1, 0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Cells(t, 6, 3, 12), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 8, 0, 0}));
  EXPECT_EQ(Cells(t, 1, 3, 12), std::vector<int32_t>(10, 0)) << "an unfitted board takes no byte";
  for (int r = 8; r < kRelayBoardRows; ++r) EXPECT_EQ(Cells(t, r, 0, 15), std::vector<int32_t>(16, 0)) << r;
}

TEST(RelayBoard, MasksAndBoardsThatDoNotWork) {
  // Board 0 fitted but not working takes no byte: the next fitted and
  // working output (board 2) takes the first.
  const Bytes report = {9, 0x07, 0x06, 0x81, 0x02, 0xFF, 0x03, 0, 0};
  RelayBoardTable t;
  RelayBoardStatusTable(report.data(), static_cast<int>(report.size()), t);
  EXPECT_EQ(t.cells[0][1], 1);
  EXPECT_EQ(t.cells[0][2], 0);
  EXPECT_EQ(Cells(t, 0, 3, 10), std::vector<int32_t>(8, 0));
  // Rows 1 and 2 take bytes 5 and 6 in turn: 0xFF fills all eight positions, 0x03 the first two.
  EXPECT_EQ(Cells(t, 1, 3, 10), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Cells(t, 2, 3, 10), (std::vector<int32_t>{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.cells[3][2], 0) << "working but not fitted";
  // Bytes 3 and 4 go bit by bit into columns 14 and 15: 0x81 leaves 1 in row 0 and 0x80 in row 7.
  EXPECT_EQ(t.cells[0][14], 1);
  EXPECT_EQ(t.cells[7][14], 0x80);
  EXPECT_EQ(t.cells[1][15], 2);
}

TEST(RelayBoard, BothInputsShareTheBytesAndTheReserveMovesBelowTheMain) {
  // Both inputs work: 6 input bytes, 3 each, 24 bits: 3 rows per input.
  Bytes report = {12, 0xC0, 0xC0, 0, 0, 0x01, 0, 0x80, 0x02, 0, 0};
  // The list above holds eleven bytes, one fewer than byte 0 claims.
  report.resize(12, 0);
  RelayBoardTable t;
  EXPECT_TRUE(RelayBoardStatusTable(report.data(), static_cast<int>(report.size()), t));
  const int numbers[] = {1, 2, 3, 1, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.cells[6 + i][0], numbers[i]) << 6 + i;
  EXPECT_STREQ(RelayBoardName(t.cells[9][13]), "Ввод резервный  ") << "the reserve's row moved to row 9";
  EXPECT_EQ(t.cells[9][1], 0x80);
  EXPECT_EQ(t.cells[7][13], 0) << "row 7 holds the main input's second row";
  EXPECT_EQ(t.cells[6][3], 1) << "main bit 0";
  // A row holds ten positions, so bit 23 lands two rows below row 6 at offset 3, which is column
  // 6.
  EXPECT_EQ(t.cells[8][6], 4) << "main bit 23: row 8, position 4";
  EXPECT_EQ(t.cells[9][4], 2) << "reserve bit 1";
  EXPECT_EQ(t.cells[12][0], 0);

  // No input bytes at all: each input keeps its own row.
  const Bytes none = {6, 0xC0, 0xC0, 0, 0};
  RelayBoardStatusTable(none.data(), static_cast<int>(none.size()), t);
  EXPECT_STREQ(RelayBoardName(t.cells[6][13]), "Ввод основной   ");
  EXPECT_STREQ(RelayBoardName(t.cells[7][13]), "Ввод резервный  ");
}

TEST(RelayBoard, InputsPastTheTableAreCutAndTheReportIsReadOnlyWhereItHolds) {
  testsupport::TempFolder dir;
  SetErrorFolder(dir.path().string());
  // 20 input bytes on the main input: 160 bits need 16 rows from row 6.
  Bytes report = {26, 0x40, 0x40, 0, 0};
  // Every data bit is set, so a row that was reached shows all its numbers.
  report.resize(26, 0xFF);
  RelayBoardTable t;
  EXPECT_FALSE(RelayBoardStatusTable(report.data(), static_cast<int>(report.size()), t));
  // Sixteen rows would end at row 21; row 17 is the twelfth and still complete.
  EXPECT_EQ(t.cells[17][0], 12);
  EXPECT_EQ(Cells(t, 17, 3, 12), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_NE(testsupport::ReadFile(dir.path() / "serious.err").find("Таблица плат реле"), std::string::npos);

  // A total length that claims more bytes than the report holds.
  const Bytes shortReport = {200, 0x41, 0x41, 0, 0, 0x01};
  // A length beyond the real size is no failure: the output board gets the one byte present and
  // the input's cells stay zero.
  EXPECT_TRUE(RelayBoardStatusTable(shortReport.data(), static_cast<int>(shortReport.size()), t));
  EXPECT_EQ(t.cells[0][3], 1);
  EXPECT_EQ(Cells(t, 6, 3, 12), std::vector<int32_t>(10, 0));
  EXPECT_TRUE(RelayBoardStatusTable(shortReport.data(), 3, t)) << "no head";
  // Three bytes are less than the five before the data, so the table comes back empty.
  EXPECT_EQ(t.cells[0][0], 0);
  SetErrorFolder("");
}

}  // namespace
