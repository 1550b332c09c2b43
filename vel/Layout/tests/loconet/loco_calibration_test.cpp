// The locomotive calibration on the sample polygon: a LocoNet channel on a
// pseudo-terminal whose far end the test plays as the command station,
// sending the sensor reports of a locomotive running over IIП's three
// sensors and reading the speed and direction commands; the waits after
// the central sensor is freed are run by the test, on a test clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutModel.h"
#include "Layout/LayoutShell.h"
#include "Layout/LocoDialogs.h"
#include "Layout/LocoNet.h"
#include "Simulate/TimedCommandQueue.h"
#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcLoconet.h"
#include "frame/ModelHooks.h"
#include "platform/codepage.h"
#include "qzlib/trace.h"
#include "testsupport/pty_line.h"
#include "testsupport/wait.h"
#include "track_fixture.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& b) { return testsupport::HexBytes(b); }

// The length of the LocoNet message that begins with the opcode and its
// second byte.
size_t MessageLength(const Bytes& b, size_t at) {
  // Bits 5 and 6 of the opcode give the length: 0xA0 & 0x60 is 0x20, so a speed command has 4
  // bytes. 0xE7 & 0x60 is 0x60, so its length is the second byte, 0x0E or 14.
  switch (b[at] & 0x60) {
    case 0x00: return 2;
    case 0x20: return 4;
    case 0x40: return 6;
    // Zero means that the count byte has not arrived yet; Next() then waits instead of cutting a
    // message.
    default: return at + 1 < b.size() ? b[at + 1] : 0;
  }
}

// The command station's end of the line: it hears whole messages.
struct CommandStation : testsupport::PtyLine {
  // Waits for the next message of that opcode, dropping the others before
  // it, and takes it.
  Bytes Next(uint8_t opcode) {
    Bytes found;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          // What is heard stays in the buffer between the polls, so a message that arrives in two
          // pieces is put together here.
          Drain();
          while (!heard.empty()) {
            const size_t length = MessageLength(heard, 0);
            // An incomplete message is left in place for the next poll; cutting it now would run
            // past the end of the buffer and lose the message border.
            if (length == 0 || heard.size() < length) return false;
            const Bytes m(heard.begin(), heard.begin() + static_cast<long>(length));
            heard.erase(heard.begin(), heard.begin() + static_cast<long>(length));
            // Messages of other opcodes are already erased here, so the order of the calls
            // matters: asking for 0xA1 throws away an 0xA0 that came before it.
            if (m[0] == opcode) {
              found = m;
              return true;
            }
          }
          return false;
        },
        "a message " + Hex({opcode}) + "from the program", [&] { return Hex(heard); }));
    return found;
  }
};

// The 0xB2 report of a sensor (board and input from 1, sixteen inputs a
// board).
Bytes SensorReport(int board, int input, bool occupied) {
  // The report numbers the inputs in one row from 0. For 2:5, n is 16 + 4 = 20: in1 is 10, and
  // occupied in2 is 0x50. For 2:6, n is 21: in1 is again 10, and the odd input sets 0x20, giving
  // 0x70.
  const int n = (board - 1) * 16 + (input - 1);
  const uint8_t in1 = static_cast<uint8_t>((n >> 1) & 0x7F);
  const uint8_t in2 = static_cast<uint8_t>(0x40 | ((n >> 8) & 0x0F) | (n & 1 ? 0x20 : 0) | (occupied ? 0x10 : 0));
  const LocoNetMessage m = LocoNetMessage::Build({0xB2, in1, in2});
  return Bytes(m.data, m.data + m.length);
}

// The clock moves only where a test adds to it, so passage times are exact. It is not set back
// between tests, so they may rely on differences only.
uint32_t g_now = 50000;
uint32_t TestTicks() { return g_now; }

// The message bar's texts in the order they came; SetUp() empties the list, since it outlives a
// test.
std::vector<std::string> g_bar;
void KeepBar(const std::string& text) { g_bar.push_back(text); }

// IIП's sensors: 2:4 towards 4СП, the central 2:5 over 40 units, 2:6.
const char* const kTrack = "[сенсоры1]\r\nIIП=2:4-30,2:5-40,2:6-30,2:4=4СП\r\n";

// Start() comes first in a test: it opens the channel and the dialog that the other helpers use.
// Helpers with ASSERTs only return from themselves on failure, hence the ASSERT_NO_FATAL_FAILURE
// around calls whose failure must end the test.
class LocoCalibrationTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    InstallModelHooks();
    LoadLanguage(25);
    // The link gives the pseudo-terminal the port name that Start() writes into the settings, so
    // it has to exist before the channel options are read.
    std::filesystem::create_symlink(station_.slaveName, dir_ / "COM3");
    // Questions are answered Yes without an operator; a test that needs another answer sets its
    // own hook over this one.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDYES; });
    wl::testing::BoxLog().clear();
    CLocoCalibrationDlg::SetTickSource(TestTicks);
    g_bar.clear();
    SetMessageBarHook(KeepBar);
  }
  void TearDown() override {
    // The dialog goes first, while its clock, the layout model and the channel still exist; a test
    // that failed midway may leave it open with a run going.
    if (CLocoCalibrationDlg* d = OpenLocoCalibrationDlg()) d->Destroy(wl::IDCANCEL);
    wl::testing::Pump();
    SetMessageBarHook(nullptr);
    CLocoCalibrationDlg::SetTickSource(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    TheLayoutModel().Clear();
    kTimedCommandQueueSlot->Clear();
    UART_ChannelSet::Shutdown();
    TrackFixture::TearDown();
  }
  // Writes the description and the settings, opens the channel, builds the model and only then
  // opens the dialog. The path is kept in layout_ because the tests read the file back after a
  // save.
  void Start(const std::string& description) {
    layout_ = dir_.Write("layout.ini", description);
    UseSettings(StoreSettings() + "[настройка]\r\nЛК_1=COM3 57600 N 8 1 IRQ4 loconet\r\n[Файлы]\r\nописание_макета=" +
                layout_ + "\r\n");
    UartReadChannelOptions(0);
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << Serious();
    BuildLayoutModel();
    // The command station has given locomotive 3 slot 5.
    ASSERT_TRUE(LocoNetDispatch(LocoNetMessage::Build({0xE7, 0x0E, 0x05, 0x30, 0x03, 0, 0, 0, 0, 0, 0, 0, 0})));
    // Speed and direction commands carry the slot and not the locomotive's number, so locomotive 3
    // needs its slot before a run can command it.
    ASSERT_EQ(LocoNetSlotLoco(5), 3);
    RunLocoCalibrationDlg(nullptr);
    dialog_ = OpenLocoCalibrationDlg();
    ASSERT_NE(dialog_, nullptr);
  }
  // The edit cleared, then the text typed.
  void Type(int id, const std::string& text) {
    auto* edit = dynamic_cast<wl::TEdit*>(dialog_->ChildWithId(id));
    ASSERT_NE(edit, nullptr) << id;
    // Fill() is called repeatedly on one dialog; without clearing, the new text would join the
    // old. An empty text thus leaves the field empty.
    edit->SetText("");
    ASSERT_TRUE(wl::testing::TypeText(*dialog_, id, text));
  }
  // The run-out is typed in seconds: "2" becomes a wait of 2000 ms.
  void Fill(const std::string& loco, const std::string& step, const std::string& speed, const std::string& runOut,
            const std::string& one, const std::string& centre, const std::string& other) {
    Type(kCalibLoco, loco);
    Type(kCalibStep, step);
    Type(kCalibInitialSpeed, speed);
    Type(kCalibRunOut, runOut);
    Type(kCalibSensorOne, one);
    Type(kCalibSensorCentre, centre);
    Type(kCalibSensorOther, other);
  }
  // The report played by the command station and taken by the exchange step.
  void Report(int board, int input, bool occupied) {
    // The count is read before the report is sent, so that the wait ends only on a buffer taken
    // after it.
    const uint32_t before = UART_ChannelSet::Instance().buffersTaken;
    station_.Say(SensorReport(board, input, occupied));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          // The test runs the exchange step itself: this is how the report gets from the line to
          // the dialog, whose state the tests check right after Report() returns.
          UartPostStep(ModelMemory::Instance().Live().data());
          return UART_ChannelSet::Instance().buffersTaken > before;
        },
        "the exchange step to take the sensor report"));
  }
  // Takes one speed command per call, so successive calls check successive commands. The speed is
  // the third byte, after the opcode and the slot.
  int SentSpeed() { return station_.Next(0xA0)[2]; }
  // Next() drops speed commands on the way to the 0xA1, so read the direction first where the
  // program sends it first.
  bool SentForward() { return (station_.Next(0xA1)[2] & kLocoForward) != 0; }
  wl::TListView* list_() const { return dynamic_cast<wl::TListView*>(dialog_->ChildWithId(kCalibList)); }
  std::string layout_;
  CommandStation station_;
  CLocoCalibrationDlg* dialog_ = nullptr;
};

// Binary mode keeps the \r\n line ends that the expected texts contain; the path is turned into
// UTF-8 for the file system.
std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(plat::ToUtf8(path)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The id holds board - 1 in the high byte and input - 1 in the low byte: 17:12 gives 0x10 and
// 0x0B, so 0x100B. This differs from the row number in the sensor report, which counts sixteen
// inputs a board.
TEST(LocoCalibrationSensors, ASensorIsTypedAsBoardAndInput) {
  const struct {
    const char* text;
    bool ok;
    uint16_t id;
  } cases[] = {{"2:5", true, 0x0104}, {" 1:1 ", true, 0}, {"256:256", true, 0xFFFF}, {"17:12", true, 0x100B},
               {"2", false, 0},       {"0:5", false, 0},  {"2:0", false, 0},       {"257:1", false, 0},
               {"a:b", false, 0},     {"", false, 0},     {"2:5x", false, 0},      {"-1:3", false, 0}};
  for (const auto& c : cases) {
    // A start value that no case expects, so an id left unset shows up.
    uint16_t id = 0xABCD;
    EXPECT_EQ(ParseCalibrationSensor(c.text, id), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(id, c.id) << c.text;
  }
}

// Initial speed 120, step 10: 120 there and back, then 127 there and back,
// then the locomotive stops and the run ends; the waits come in their order
// and intervals, and sensor reports during them change nothing.
TEST_F(LocoCalibrationTest, EachStepIsMeasuredBothWaysUpTo127AndTheRunEndsWithSpeedZero) {
  ASSERT_NO_FATAL_FAILURE(Start(kTrack));
  Fill("3", "10", "120", "2", "2:4", "2:5", "2:6");
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStart));
  ASSERT_TRUE(dialog_->Running()) << Serious();
  EXPECT_FALSE(dialog_->ChildWithId(kCalibStart)->IsWindowEnabled());
  EXPECT_TRUE(dialog_->ChildWithId(kCalibStop)->IsWindowEnabled());
  // The length comes from the central sensor's entry in the track, 2:5-40.
  EXPECT_EQ(dialog_->PathLength(), 40);
  EXPECT_FALSE(SentForward());
  EXPECT_EQ(SentSpeed(), 120);

  // Runs 0 and 1 go there and back at 120, runs 2 and 3 at 127: 120 + 10 would be 130, over the
  // highest step.
  for (int run = 0; run < 4; ++run) {
    const bool back = run % 2 == 1;
    const int speed = run < 2 ? 120 : 127;
    ASSERT_EQ(dialog_->Speed(), speed);
    ASSERT_EQ(dialog_->Direction(), back ? 1 : 0);
    ASSERT_NO_FATAL_FAILURE(Report(2, 5, true));
    // After the centre the run waits for the side ahead: 2:6 (0x0105) on the way there, 2:4
    // (0x0103) on the way back.
    ASSERT_EQ(dialog_->ExpectedSensor(), back ? 0x0103 : 0x0105);
    // 1600 ms over 40 units makes the 25.00 checked below.
    g_now += 1600;
    // The end behind the locomotive is not the one expected: ignored.
    ASSERT_NO_FATAL_FAILURE(Report(2, back ? 6 : 4, true));
    ASSERT_NO_FATAL_FAILURE(Report(2, back ? 6 : 4, false));
    ASSERT_EQ(list_()->GetItemCount(), run);
    ASSERT_NO_FATAL_FAILURE(Report(2, back ? 4 : 6, true));
    ASSERT_EQ(list_()->GetItemCount(), run + 1);
    // The last passage ends the profile at the side sensor itself, with no run-out or reversal to
    // play.
    if (run == 3) break;
    // Freeing the centre starts the three waits: run-out, then stop; a pause, then reverse; a
    // short pause, then the next speed.
    ASSERT_NO_FATAL_FAILURE(Report(2, 5, false));
    ASSERT_EQ(dialog_->PendingStep(), CLocoCalibrationDlg::Pending::StopAfterRunOut);
    // A report while the locomotive runs out is not taken for the next run.
    ASSERT_NO_FATAL_FAILURE(Report(2, 5, true));
    ASSERT_EQ(dialog_->PendingStep(), CLocoCalibrationDlg::Pending::StopAfterRunOut);
    ASSERT_NO_FATAL_FAILURE(Report(2, 5, false));
    std::vector<unsigned> delays;
    delays.push_back(dialog_->PendingDelay());
    g_now += dialog_->PendingDelay();
    // The timer is called by hand, so the test does not sit through the two seconds.
    dialog_->EvTimer(CLocoCalibrationDlg::kStepTimer);
    EXPECT_EQ(SentSpeed(), 0) << "stopped after the run-out";
    delays.push_back(dialog_->PendingDelay());
    dialog_->EvTimer(CLocoCalibrationDlg::kStepTimer);
    // Direction 0 is sent without the forward bit and direction 1 with it, so after a run there
    // the bit must be set.
    EXPECT_EQ(SentForward(), !back) << "reversed after 100 ms";
    delays.push_back(dialog_->PendingDelay());
    dialog_->EvTimer(CLocoCalibrationDlg::kStepTimer);
    EXPECT_EQ(delays, (std::vector<unsigned>{2000, 100, 10}));
    // The speed rises only after both ways are measured: run 0 is followed by 120 again, run 1 by
    // 127.
    EXPECT_EQ(SentSpeed(), run < 1 ? 120 : 127) << "the next run after 10 ms";
    EXPECT_EQ(dialog_->PendingStep(), CLocoCalibrationDlg::Pending::None);
    // The end sensor is left as the locomotive comes back: not expected.
    ASSERT_NO_FATAL_FAILURE(Report(2, back ? 4 : 6, false));
    // State 1 means that the run still waits for the centre to become occupied.
    EXPECT_EQ(dialog_->ExpectedState(), 1);
  }
  EXPECT_EQ(SentSpeed(), 0) << "the end of the profile stops the locomotive";
  EXPECT_FALSE(dialog_->Running());
  EXPECT_EQ(ActiveLocoCalibration(), nullptr);

  for (int d = 0; d < 2; ++d) {
    ASSERT_EQ(dialog_->Profile(d).size(), 2u) << d;
    EXPECT_EQ(dialog_->Profile(d)[0].speed, 120);
    EXPECT_EQ(dialog_->Profile(d)[1].speed, 127);
    EXPECT_DOUBLE_EQ(dialog_->Profile(d)[0].velocity, 25.0);
  }
  wl::TListView* list = list_();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemText(1, 0), "120");
  EXPECT_EQ(list->GetItemText(1, 1), plat::ToUtf8("Обратно"));
  EXPECT_EQ(list->GetItemText(1, 2), "1.60");
  EXPECT_EQ(list->GetItemText(1, 3), "25.00");
  EXPECT_EQ(list->GetColumnHeader(2), plat::ToUtf8("Время прохождения"));
  EXPECT_TRUE(wl::testing::SaveScreenshot(
      *dialog_, (std::filesystem::temp_directory_path() / "loco_calibration.png").string()));

  // The three texts follow each other although the side sensor behind was reported between the
  // first two: an ignored report leaves no text. The number after "=" is the state awaited next, 1
  // occupied and 0 free.
  ASSERT_GE(g_bar.size(), 3u);
  EXPECT_EQ(g_bar[0], "Поезд наехал на ожидаемый ЦЕНТРАЛЬНЫЙ сенсор 2:5, следующий 2:6=1. Едем Туда");
  EXPECT_EQ(g_bar[1], "Поезд наехал на ожидаемый БОКОВОЙ сенсор 2:6, следующий 2:5=0. Едем Туда");
  EXPECT_EQ(g_bar[2], "Поезд освободил центральный сенсор 2:5, следующий 2:5=1. Едем Обратно");

  // The profile goes into the layout description with points.
  const char* locales[] = {"ru_RU.UTF-8", "de_DE.UTF-8", "lv_LV.UTF-8"};
  // Copied into a string, since the later setlocale calls may overwrite the returned text.
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // These locales write a decimal comma, which would show up in the saved file as 25,00. With none
  // of them installed, the check runs in the current locale.
  for (const char* l : locales)
    if (std::setlocale(LC_NUMERIC, l)) break;
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibSave));
  // Put back before the checks, so that a failing ASSERT cannot leave the locale to other tests.
  std::setlocale(LC_NUMERIC, before.c_str());
  const std::string file = ReadFile(layout_);
  EXPECT_NE(file.find("[поезда]\r\n3d=120:25.00;127:25.00;\r\n3r=120:25.00;127:25.00;\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find(kTrack), 0u) << "the rest of the file stays";
  ASSERT_FALSE(wl::testing::BoxLog().empty());
  EXPECT_EQ(wl::testing::BoxLog().back().text, plat::ToUtf8("Записать профиль скорости в память?"));
}

TEST_F(LocoCalibrationTest, AnExistingProfileIsOverwrittenOnlyWhenTheOperatorSaysYes) {
  const std::string old = std::string(kTrack) + "[поезда]\r\n3d=10:1.00;\r\n3r=10:2.00;\r\n";
  ASSERT_NO_FATAL_FAILURE(Start(old));
  Fill("3", "10", "127", "0", "2:4", "2:5", "2:6");
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStart));
  ASSERT_NO_FATAL_FAILURE(Report(2, 5, true));
  g_now += 2000;
  ASSERT_NO_FATAL_FAILURE(Report(2, 6, true));
  ASSERT_EQ(dialog_->Profile(0).size(), 1u);

  int asked = 0;
  // Only the overwrite question gets No; the others still get Yes, so that the save reaches it.
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& b) {
    if (b.text == plat::ToUtf8("Вы хотите перезаписать профиль скоростей для поезда?")) {
      ++asked;
      EXPECT_EQ(b.caption, plat::ToUtf8("Внимание"));
      EXPECT_EQ(b.type & wl::MB_ICONMASK, static_cast<unsigned>(wl::MB_ICONEXCLAMATION));
      return static_cast<int>(wl::IDNO);
    }
    return static_cast<int>(wl::IDYES);
  });
  const std::string file = ReadFile(layout_);
  // Equal text alone would not show a file rewritten with the same content, so its write time is
  // compared too.
  const auto written = std::filesystem::last_write_time(std::filesystem::u8path(plat::ToUtf8(layout_)));
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibSave));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadFile(layout_), file) << "No writes nothing";
  EXPECT_EQ(std::filesystem::last_write_time(std::filesystem::u8path(plat::ToUtf8(layout_))), written);

  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return static_cast<int>(wl::IDYES); });
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibSave));
  // One passage was made, there only: 40 units in 2 s is 20.00. The way back has no points, so its
  // line is written empty and the old 10:2.00 goes.
  EXPECT_NE(ReadFile(layout_).find("3d=127:20.00;\r\n3r=\r\n"), std::string::npos) << ReadFile(layout_);
}

// A passage in no time by the clock gives no row and no division by zero.
TEST_F(LocoCalibrationTest, AZeroPassageTimeGivesNoRowAndIsLogged) {
  ASSERT_NO_FATAL_FAILURE(Start(kTrack));
  Fill("3", "5", "10", "1", "2:4", "2:5", "2:6");
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStart));
  // The clock is not moved between these two reports, which makes the passage time zero.
  ASSERT_NO_FATAL_FAILURE(Report(2, 5, true));
  ASSERT_NO_FATAL_FAILURE(Report(2, 6, true));
  EXPECT_TRUE(dialog_->Profile(0).empty());
  EXPECT_EQ(list_()->GetItemCount(), 0);
  EXPECT_NE(Serious().find("время прохождения 0"), std::string::npos) << Serious();
  // The run goes on: the central sensor freed starts the waits.
  EXPECT_EQ(dialog_->ExpectedSensor(), 0x0104);
  EXPECT_EQ(dialog_->ExpectedState(), 0);
  ASSERT_NO_FATAL_FAILURE(Report(2, 5, false));
  EXPECT_EQ(dialog_->PendingDelay(), 1000u);

  // Stop stops the locomotive, ends the run and its waits.
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStop));
  // The start's speed command has not been read yet, so it comes out before the stop's zero.
  EXPECT_EQ(SentSpeed(), 10);
  EXPECT_EQ(SentSpeed(), 0);
  EXPECT_FALSE(dialog_->Running());
  EXPECT_EQ(dialog_->PendingStep(), CLocoCalibrationDlg::Pending::None);
  EXPECT_TRUE(dialog_->ChildWithId(kCalibStart)->IsWindowEnabled());
  EXPECT_FALSE(dialog_->ChildWithId(kCalibStop)->IsWindowEnabled());

  // Closing a running calibration stops the locomotive and ends the run:
  // later reports reach no dialog.
  ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStart));
  EXPECT_EQ(SentSpeed(), 10);
  ASSERT_TRUE(dialog_->Running());
  ASSERT_TRUE(wl::testing::Click(*dialog_, wl::IDCANCEL));
  EXPECT_EQ(SentSpeed(), 0);
  EXPECT_EQ(ActiveLocoCalibration(), nullptr);
  EXPECT_EQ(OpenLocoCalibrationDlg(), nullptr);
  wl::testing::Pump();
  // The dialog is closed, so the pointer must not be used again; the report below has to be taken
  // with no calibration active.
  dialog_ = nullptr;
  ASSERT_NO_FATAL_FAILURE(Report(2, 5, true));
}

TEST_F(LocoCalibrationTest, MissingInputsAreNamedInTheirOrderAndStartNothing) {
  // The added line falls into the track's sensor section and gives 1:1 no length, for the last
  // case.
  ASSERT_NO_FATAL_FAILURE(Start(kTrack + std::string("Ч3П=1:1;1:2\r\n")));
  // Each row spoils one input and leaves the others good, so the text shows which check stopped
  // the start. 0:5 is no sensor at all, while 9:9 is a valid one that the track does not describe.
  const struct {
    const char* loco;
    const char* step;
    const char* speed;
    const char* runOut;
    const char* centre;
    const char* text;
  } cases[] = {
      {"", "10", "10", "1", "2:5", "Не ввёдён локомотив"},
      {"70000", "10", "10", "1", "2:5", "Не ввёдён локомотив"},
      {"3", "x", "10", "1", "2:5", "Не ввёдён шаг скорости локомотива"},
      {"3", "10", "", "1", "2:5", "Не ввёдёна начальная скорость локомотива"},
      {"3", "10", "200", "1", "2:5", "Не ввёдёна начальная скорость локомотива"},
      {"3", "10", "10", "", "2:5", "Не ввёдёно время выбега локомотива"},
      {"3", "10", "10", "1", "0:5", "Не ввёдён путь калибровки"},
      {"3", "10", "10", "1", "9:9", "Не найдена длинна пути калибровки"},
      {"3", "10", "10", "1", "1:1", "Не найдена длинна пути калибровки"},  // described without a length
  };
  for (const auto& c : cases) {
    // Emptied for each case, so that exactly one box can be demanded after the click.
    wl::testing::BoxLog().clear();
    Fill(c.loco, c.step, c.speed, c.runOut, "2:4", c.centre, "2:6");
    ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStart));
    ASSERT_EQ(wl::testing::BoxLog().size(), 1u) << c.text;
    EXPECT_EQ(wl::testing::BoxLog()[0].text, plat::ToUtf8(c.text));
    EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Ошибка"));
    EXPECT_FALSE(dialog_->Running()) << c.text;
    ASSERT_TRUE(wl::testing::Click(*dialog_, kCalibStop));
  }
  station_.Drain();
  station_.heard.clear();
  // The main window's command brings the open dialog forward: still one.
  RunLocoCalibrationDlg(nullptr);
  EXPECT_EQ(OpenLocoCalibrationDlg(), dialog_);
}

}  // namespace
