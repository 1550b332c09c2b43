// The hardware control panels on the sample polygon: a panel description
// beside the settings, a Tarnix panel behind a panel-table channel whose far
// end (a pseudo-terminal) the test plays as the input and output modules,
// and a Brisal panel behind a LocoNet channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <cstring>
#include <ctime>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "Layout/LayoutBinding.h"
#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutModel.h"
#include "Layout/LocoNet.h"
#include "Layout/PanelDevices.h"
#include "Layout/PanelElements.h"
#include "Layout/PanelZones.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/TimedCommandQueue.h"
#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcLoconet.h"
#include "Uart/DcPult.h"
#include "frame/ModelHooks.h"
#include "platform/codepage.h"
#include "testsupport/pty_line.h"
#include "testsupport/wait.h"
#include "track_fixture.h"
#include "wl/testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives byte strings a readable form for failure messages, and lets the Brisal lamp test compare
// what was heard with what was expected as text.
std::string Hex(const Bytes& b) { return testsupport::HexBytes(b); }

// Takes the frame without its checksum, which Build appends: the three bytes of a short answer
// become four on the line. The result is a copy, so it outlives the PanelFrame.
Bytes Frame(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> v(bytes);
  const PanelFrame f = PanelFrame::Build(v.data(), static_cast<int>(v.size()));
  return Bytes(f.data, f.data + f.length);
}

// The far end of a channel's line.
using Line = testsupport::PtyLine;

// The Tarnix modules on the line: every request frame is taken and
// answered (an output frame with the 4-byte answer, a poll with the input
// module's 20-byte image), and the frames are kept in order.
struct Modules {
  // Held by reference, so the line must outlive the modules, and whatever Pump takes out of its
  // `heard` buffer is gone for the test as well.
  Line& line;
  // Grows for the whole life of the object. Tests remember an index into it to tell a new frame
  // from an equal one heard earlier.
  std::vector<Bytes> frames;
  // Input module address -> its 16 image bytes (all released at first).
  std::map<uint8_t, Bytes> inputs;
  explicit Modules(Line& l) : line(l) {}
  // One round of the far end: takes what has arrived, answers each complete request, then runs the
  // program's exchange step. It does not wait, so an answer may reach the devices only on a later
  // round; callers repeat it until the effect shows.
  void Pump() {
    line.Drain();
    while (line.heard.size() >= 2) {
      // Byte 1 counts the bytes after itself, checksum included, so the whole frame is two longer:
      // a poll carrying 2 there is 4 bytes, a lamp image carrying 18 is 20.
      const size_t length = static_cast<size_t>(line.heard[1]) + 2;
      // The beginning of a frame stays in `heard` until a later round brings the rest.
      if (line.heard.size() < length) break;
      const Bytes f(line.heard.begin(), line.heard.begin() + static_cast<long>(length));
      line.heard.erase(line.heard.begin(), line.heard.begin() + static_cast<long>(length));
      frames.push_back(f);
      if (f[2] == kPanelPoll) {
        // A pressed button is a 0 bit, so an address with no entry in `inputs` answers as a module
        // with nothing pressed.
        Bytes image = inputs.count(f[0]) ? inputs[f[0]] : Bytes(16, 0xFF);
        // Three leading bytes and the 16 of the image make 19; with the checksum the frame is 20
        // long, which is why its length byte is 18.
        Bytes answer{f[0], 18, kPanelAnswer};
        answer.insert(answer.end(), image.begin(), image.end());
        const PanelFrame a = PanelFrame::Build(answer.data(), static_cast<int>(answer.size()));
        line.Say(Bytes(a.data, a.data + a.length));
      } else {
        line.Say(Frame({f[0], 2, kPanelAnswer}));
      }
    }
    // The answers reach the modules through the exchange step.
    UartPostStep(ModelMemory::Instance().Live().data());
  }
  // Waits, answering, until a frame satisfies `wanted`; the frames heard
  // so far are left in `frames`.
  bool WaitFor(const std::function<bool(const Bytes&)>& wanted, const std::string& what, size_t from = 0) {
    // Frames from index `from` on are looked at again on each round, so one that was heard before
    // the call also satisfies it. Pass the count of frames heard so far to insist on a new one. On
    // a timeout the message shows the last frame heard.
    return testsupport::WaitUntil(
        [&] {
          Pump();
          for (size_t i = from; i < frames.size(); ++i)
            if (wanted(frames[i])) return true;
          return false;
        },
        what, [&] { return frames.empty() ? std::string("nothing") : Hex(frames.back()); });
  }
};

// A panel element stand-in that counts its device's changes.
class Listener : public CElement {
 public:
  // The panel kind is merely what the base class asks for; the tests read nothing but the count.
  Listener() : CElement(kPanelKindBrisal) {}
  void InputChanged() override { ++told; }
  int told = 0;
};

// Each text is followed by a bar, the last one too, so a single box "x" gives "x|" and an empty
// log gives an empty string. Comparing the whole result therefore also checks how many boxes there
// were.
std::string Boxes() {
  std::string out;
  for (const auto& b : wl::testing::BoxLog()) out += plat::FromUtf8(b.text) + "|";
  return out;
}

// Steps one character past each hit, so overlapping matches count: "aa" is found twice in "aaa".
// The part must not be empty, since an empty one matches at each position.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Reads the first item of the text by the rules of the given panel kind. A text that does not
// parse fails the test without stopping it, and the item is returned as the parser left it.
PanelItem Item(const std::string& text, int32_t kind) {
  PanelItem item;
  size_t at = 0;
  EXPECT_TRUE(NextPanelItem(text, at, kind, item)) << text;
  return item;
}

// The game time of today's hh:mm:ss in local time.
int32_t LocalTime(int h, int m, int s) {
  // The date is today's because the clock is given a full time, from which it has to work out
  // local hours and minutes again. With tm_isdst at -1 mktime decides itself whether summer time
  // applies, so the hour survives the round trip.
  const time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return static_cast<int32_t>(std::mktime(&t));
}

// Lines of 1СП's section that are each wrong, and the detail of each
// one's box.
const struct {
  const char* line;
  // What stands between the quotes in the second line of the box; the first line of the box
  // repeats the faulty description line.
  const char* detail;
} kZoneErrors[] = {
    {"ABCDEFGHIJKLMNOPQRST+=желтый:13.4.0", "неверное имя объекта\"ABCDEFGHIJKLMNOPQRST\""},
    {"9+=желтый:13.4.1", "нет в композиции объекта\"9\""},
    {"1+1-=желтый:13.4.2", "стрелка \"1\" должна быть один раз указана в наборе"},
    {"1=желтый:13.4.3", "не указано состояние стрелки \"1\""},
    {"2-=лампа:13.4.4", "неверно описана лампа на пульте"},
    {"1-=желтый:13.4.5, желтый:13.4.5", "неверно указана лампа на пульте"},
    {"1-2+=желтый:13.1.0", "Повторно описана лампа на пульте."},
    {"2-1+=красный:13.4.6", "попытка вставить набор стрелок окончилась неудачей"},
};

// Puts the faulty lines into the section in table order. The order matters for "1-2+", which is an
// error because its lamp 13.1.0 was already taken by the valid "1+2-" line above them.
std::string ZoneErrorLines() {
  std::string out;
  for (const auto& e : kZoneErrors) out += std::string(e.line) + "\r\n";
  return out;
}

// Березино's panel: module 10 (address 8) and 11 (9), 12 (10), 13 (11)
// for lamps, 30 (24) and 31 (25) for the clock, 20 (16) and 21 (17) for
// buttons.
std::string TarnixPanel() {
  // Builds 28 segment lines, A1=лампа:30.0.0 to G4=лампа:30.3.6: the digit picks the byte and the
  // segment letter the bit. The clock test reads the segments back by the same layout.
  std::string clock = "[1:часы]\r\n";
  for (int d = 1; d <= 4; ++d)
    for (int s = 0; s < 7; ++s)
      clock += std::string(1, static_cast<char>('A' + s)) + std::to_string(d) + "=лампа:30." + std::to_string(d - 1) +
               "." + std::to_string(s) + "\r\n";
  clock += "точка_верх=лампа:31.0.0\r\nточка_низ=лампа:31.0.1\r\n";
  return "[пульт1]\r\n"
         "Ч=зеленый:10.0.0, красный:10.0.1\r\n"
         "ПН=желтый:11.0.0, красный:11.0.1\r\n"
         "IIП=желтый:12.0.0, красный:12.0.1\r\n"
         "IП=лампа:12.1.0\r\n"
         "___СУ_=кнопка:21.0\r\n"
         "+1=кнопка:20.0.0, лампа:10.2.0\r\n"
         "-1=кнопка:20.0.1, лампа:10.2.1\r\n"
         "!1=кнопка:20.0.2\r\n"
         "+2=кнопка:20.1.0\r\n"
         "+3=кнопка:20.1.1\r\n"
         "!3=кнопка:20.1.2\r\n"
         "+4=кнопка:20.1.3\r\n"
         "-4=кнопка:20.1.4\r\n"
         "подсветка_стрелок=кнопка:20.0.3\r\n"
         "ooc_bell=лампа:10.4.0\r\n"
         "ЗвонокОповещения=лампа:10.4.1\r\n"
         "[1:1СП]\r\n"
         "1СП=желтый:13.0.0, красный:13.0.1 // the track's own lamps\r\n"
         "1+2-=желтый:13.1.0\r\n"
         "Ч+=желтый:13.2.0\r\n"
         "2+=красный:13.3.0\r\n" +
         ZoneErrorLines() +
         "[1:амперметр]\r\n"
         "норма=лампа:11.2.0\r\n"
         "фрикция=лампа:11.2.1\r\n" +
         clock;
}

// Each test calls Start once with a panel kind and a description, then drives cells, ticks and
// sensor inputs by hand and looks at the module images, the panel model or the bytes on the line.
class PanelTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    InstallModelHooks();
    // The hook answers each message box with 1, so no test stops for a user. The log is cleared
    // after the base set-up, so that it holds just the boxes of the test itself.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    // The layout model goes first because its elements refer to panel devices, which are cleared
    // after it. These objects are shared by the whole process, so anything left here would show up
    // in the next test.
    TheLayoutModel().Clear();
    kPanelModelSlot->Clear();
    kPanelDevicesSlot->Clear();
    kTimedCommandQueueSlot->Clear();
    UART_ChannelSet::Shutdown();
    TrackFixture::TearDown();
  }
  // The settings with the panel's channel and the panel description, and
  // the start-up's channels and layout model. The test runs the devices'
  // ticks itself.
  void Start(int32_t kind, const std::string& body) {
    // Contains fatal assertions, which leave this function but not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const bool tarnix = kind == kPanelKindTarnix;
    // The pseudo-terminal's slave end gets the port's name in the test directory, and must have it
    // before the channel options are read below. A second call in one test would throw, since the
    // link already exists.
    std::filesystem::create_symlink(line_.slaveName, dir_ / (tarnix ? "COM4" : "COM3"));
    // Written before the settings because they carry its path. The panel's type is put in front of
    // the body, so a body begins with its own section header.
    const std::string panel =
        dir_.Write("panel.ini", std::string("[настройка]\r\nпульт=") + (tarnix ? "Тарникс" : "Брисал") + "\r\n" + body);
    UseSettings(StoreSettings() + "[настройка]\r\n" +
                (tarnix ? "ЛК_1=COM4 9600 N 8 1 IRQ4 pultTable\r\n" : "ЛК_1=COM3 57600 N 8 1 IRQ4 loconet\r\n") +
                "[Файлы]\r\nописание_пульта=" + panel + "\r\n");
    UartReadChannelOptions(0);
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << Serious();
    // A check that the description was read as the intended kind; otherwise the later failures
    // would point to devices rather than to the settings.
    ASSERT_EQ(layout_hardware_kind(kLayoutQueryPanel), kind) << Serious();
    BuildLayoutModel();
    // With the timer stopped, a module changes its `changed` flag and the counters only through
    // calls the test makes, which is what lets the tests compare them exactly.
    TarnixStopTimer();
  }
  // The object's position, which serves both as the key of the layout model and as the index of
  // its cell in the model memory.
  static int32_t Index(const std::string& base) { return o_base(A(base)).HARD_POS; }
  template <typename T>
  static T* ElementOf(const std::string& base) {
    // Null means either no object at that position or no element of the wanted type. The cast also
    // accepts derived types, so asking for CElementPult finds out whether the object has a panel
    // element at all.
    LayoutObject* o = TheLayoutModel().ObjectAt(Index(base));
    if (!o) return nullptr;
    for (const auto& e : o->Elements())
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }
  static TarnixModule& Out(uint32_t number) {
    // Takes the module number as written in the description, not the address on the line: 11 here
    // is address 9 in a frame. An unknown module fails the test but yields a placeholder, so the
    // caller can go on without a null check.
    TarnixModule* m = kPanelDevicesSlot->Output(static_cast<uint8_t>(TarnixModuleAddress(number)));
    EXPECT_NE(m, nullptr) << number;
    static TarnixModule none(0, 0);
    return m ? *m : none;
  }
  // A lamp is lit while its bit is 0; it blinks while its blink bit is 1.
  static bool Lit(uint32_t module, int byteIndex, int bit) { return !((Out(module).image[byteIndex] >> bit) & 1); }
  // Says nothing about whether the lamp is lit: a dark lamp with a clear blink bit is steady too,
  // so Lit has to be asked as well.
  static bool Steady(uint32_t module, int byteIndex, int bit) { return !((Out(module).blink[byteIndex] >> bit) & 1); }
  // Changes the cell as the track would. Bit 0x80 on a state asks for blinking: 0x81 is state 1
  // blinking, 0x82 state 2 blinking.
  static void Set(const std::string& base, uint8_t state) { LayoutBinding(Index(base)).SetState(state); }
  Line line_;
};

// ---- Tarnix devices -----------------------------------------------------------

TEST_F(PanelTest, ATarnixItemMakesADeviceOnlyOnAModuleOfTheTableInsideItsSixteenBytes) {
  // The module number is read digit by digit in base eight to get the address: 33 is 3*8+3 = 27,
  // and 20 is 16. The number itself may be written as 0x0A or 012, both being ten. 4294967306 is
  // 2^32+10, so a reader that wrapped at 32 bits would wrongly take it for module 10.
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, "[пульт1]\r\n"));
  const struct {
    const char* item;
    int32_t kind;  // 0: no device
    int address;
  } cases[] = {
      {"лампа:10.0.0", kPultLamp, 8},       {"зеленый:33.15.7", kPultLamp, 27}, {"кнопка:20.0.0", kPultButton, 16},
      {"лампа:0x0A.1.1", kPultLamp, 8},     {"лампа:012.2.2", kPultLamp, 8},    {"лампа:14.0.0", 0, 0},
      {"лампа:10.16.0", 0, 0},              {"лампа:10.0.8", 0, 0},             {"кнопка:20.0", 0, 0},
      {"синий:10.0.0", 0, 0},               {"лампа:4294967306.0.0", 0, 0},     {"лампа:10.-1.0", 0, 0},
  };
  for (const auto& c : cases) {
    PultElement* d = CreatePanelDeviceElement(kPanelKindTarnix, "x", Item(c.item, kPanelKindTarnix), false);
    if (c.kind == 0) {
      EXPECT_EQ(d, nullptr) << c.item;
      continue;
    }
    ASSERT_NE(d, nullptr) << c.item;
    EXPECT_EQ(d->Kind(), c.kind) << c.item;
    // Lamps belong to output modules and buttons to input modules, which are kept apart, so the
    // kind decides where to look up the address.
    TarnixModule* m = c.kind == kPultLamp ? kPanelDevicesSlot->Output(static_cast<uint8_t>(c.address))
                                          : kPanelDevicesSlot->Input(static_cast<uint8_t>(c.address));
    ASSERT_NE(m, nullptr) << c.item;
    // The module's list is what links an image bit to its device, so a device created but not
    // listed would not take part.
    EXPECT_NE(std::find(m->elements.begin(), m->elements.end(), d), m->elements.end()) << c.item;
  }
}

// Follows one blinking lamp from the cell through the module's two images to the line. Blinking
// needs both frames: the lamp image with the bit at 0 for lit, and the blink image with the same
// bit at 1.
TEST_F(PanelTest, ABlinkingLampGoesOutOnTheNextTickAsItsModulesTwoFrames) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  Modules modules(line_);
  // ПН lit blinking on its yellow lamp (module 11, byte 0, bit 0).
  Set("ПН", 0x81);
  EXPECT_TRUE(Lit(11, 0, 0));
  EXPECT_FALSE(Steady(11, 0, 0));
  EXPECT_TRUE(Out(11).changed);
  TarnixTimerTick();
  // The tick takes the mark away once it has sent the module, so an unchanged module is not sent
  // again.
  EXPECT_FALSE(Out(11).changed);
  // The start-up's frames go first; the two frames of the tick come last
  // for address 9.
  const auto lampFrame = [](const Bytes& f) {
    // In a 20-byte frame the image starts at index 3, after address, length and command, so f[3]
    // is image byte 0 and its bit 0 is the lamp 11.0.0.
    return f.size() == 20 && f[0] == 9 && f[2] == kPanelLampBits && (f[3] & 1) == 0;
  };
  ASSERT_TRUE(modules.WaitFor(lampFrame, "module 9's lamp image with bit 0 clear"));
  // The place of the lamp frame is kept so that the search for the blink frame starts behind it,
  // which proves their order.
  const size_t at = static_cast<size_t>(std::find_if(modules.frames.begin(), modules.frames.end(), lampFrame) -
                                        modules.frames.begin());
  ASSERT_TRUE(modules.WaitFor(
      [](const Bytes& f) { return f.size() == 20 && f[0] == 9 && f[2] == kPanelBlinkBits && (f[3] & 1) == 1; },
      "module 9's blink image with bit 0 set", at + 1));
  // The checksum is the last byte, index 19, and covers the 19 before it.
  EXPECT_EQ(modules.frames[at][19], PanelChecksum(modules.frames[at].data(), 19));
}

// Output has precedence: with three modules sent a tick polls nothing, with two or none it polls
// each input module. The `sent` counter counts modules, although each one goes out as two frames.
TEST_F(PanelTest, ATickWithMoreThanTwoModulesSentPollsNoInputModule) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  PanelDevices& d = *kPanelDevicesSlot;
  // Gets the start-up's changes out of the way, otherwise they would be counted in the first case.
  TarnixSendChangedOutputs();
  const struct {
    std::vector<std::string> objects;
    uint32_t sent, polled;
  } cases[] = {
      {{"Ч", "ПН", "IIП"}, 3, 0},
      {{"Ч", "ПН"}, 2, static_cast<uint32_t>(d.inputs.size())},
      {{}, 0, static_cast<uint32_t>(d.inputs.size())},
  };
  ASSERT_EQ(d.inputs.size(), 1u);
  uint8_t state = 1;
  for (const auto& c : cases) {
    // Alternates between 2 and 1 so that each case really changes the objects set before; an equal
    // state would leave the module unmarked and nothing to send.
    state = state == 1 ? 2 : 1;
    for (const std::string& o : c.objects) Set(o, state);
    // The counters run on from the start, so each case is judged by the difference.
    const uint32_t sent = d.sent, polled = d.polled;
    TarnixTimerTick();
    EXPECT_EQ(d.sent - sent, c.sent) << c.objects.size();
    EXPECT_EQ(d.polled - polled, c.polled) << c.objects.size();
  }
}

// Takes a button from the poll to its effect: the tick sends the poll, Pump answers with the
// image, and the exchange step hands the image to the devices, which act on the bits that changed.
TEST_F(PanelTest, InputModulesArePolledAndTheirAnswersPressTheButtonsOnTheExchangeStep) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  Modules modules(line_);
  // Empties the list of changed outputs first, since a tick that has more than two modules to send
  // would skip the poll.
  TarnixSendChangedOutputs();
  TarnixTimerTick();
  // Address 0x10 is module 20, 02 is the count of bytes that follow, 03 is the poll, and the
  // checksum is their sum: 0x10+0x02+0x03 = 0x15.
  const Bytes poll = {0x10, 0x02, 0x03, 0x15};
  ASSERT_TRUE(modules.WaitFor([&](const Bytes& f) { return f == poll; }, "the poll 10 02 03 15"));
  // Switch 1 without position: the press shows it marked (2), the release
  // has its master drawn again.
  ModelMemory& m = ModelMemory::Instance();
  // The name is followed by the station's code byte, here 1. The split literal matters in general,
  // as a hex escape swallows any hex digits that follow it.
  const o_base sw("1\x01", true);
  const o_base master(sw.MasterAddress());
  ASSERT_NE(master.Address(), 0u);
  const auto i = static_cast<uint32_t>(sw.HARD_POS), k = static_cast<uint32_t>(master.HARD_POS);
  // Both cells are zeroed so that the marks found later can come from nothing but the button.
  m.Processed()[k] = 0;
  m.Display()[i] = 0;
  // The highlighting button (module 20, byte 0, bit 3) pressed: its bit 0.
  modules.inputs[16] = Bytes(16, 0xFF);
  // The complement of 0x08 is 0xF7: bit 3 at 0 is pressed, the other seven are released.
  modules.inputs[16][0] = static_cast<uint8_t>(~0x08);
  // Set before the answer comes in, because the press is recorded with the game second at which it
  // is handled.
  SimSecond() = 1030;
  const size_t from = modules.frames.size();
  TarnixTimerTick();
  PanelModel& panel = *kPanelModelSlot;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        modules.Pump();
        return !panel.highlights.empty();
      },
      "the highlighting button's press"));
  EXPECT_GT(modules.frames.size(), from);
  EXPECT_TRUE(panel.highlighted.count(0));
  EXPECT_TRUE(panel.highlights[0].pressed);
  EXPECT_EQ(panel.highlights[0].second, 1030);
  EXPECT_EQ(m.Display()[i], 2) << "switch 1 marked while the button is held";
  // The same image again changes nothing; a released bit releases it.
  TarnixTimerTick();
  modules.inputs[16][0] = 0xFF;
  SimSecond() = 1032;
  TarnixTimerTick();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        modules.Pump();
        return panel.highlights.size() >= 2;
      },
      "the highlighting button's release"));
  // The wait accepts two or more entries; this narrows it to one for the press and one for the
  // release, so repeated images have added none.
  EXPECT_EQ(panel.highlights.size(), 2u);
  EXPECT_FALSE(panel.highlights[1].pressed);
  EXPECT_EQ(panel.highlights[1].second, 1032);
  EXPECT_TRUE(panel.highlighted.empty());
  EXPECT_EQ(m.Processed()[k], kStateRedrawMark) << "switch 1's master drawn again on the release";
}

TEST_F(PanelTest, AnAnswerFromAnAddressWithoutAnInputModuleIsLogged) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  // Address 9 is a module of this panel, but an output one, so it has no place among the inputs.
  // The frame goes straight to the handler, without the line.
  Bytes bytes{9, 18, kPanelAnswer};
  bytes.resize(19, 0);
  TarnixInputFrame(PanelFrame::Build(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_NE(Serious().find("Модуль №9 не описан, как модуль ввода, но с него получены данные."), std::string::npos)
      << Serious();
  // A short frame of a module that exists is not an answer of its image.
  const std::vector<uint8_t> before(Out(10).image, Out(10).image + 16);
  // Address 16 is a real input module, but the frame carries no image. Reading one from it would
  // be reading past its data, and zeros found there would look like pressed buttons.
  const uint8_t shortFrame[3] = {16, 2, kPanelAnswer};
  TarnixInputFrame(PanelFrame::Build(shortFrame, 3));
  EXPECT_TRUE(kPanelModelSlot->highlights.empty());
}

// The shut-down has to put the lamps out on the panel itself and not just in memory, so the proof
// is a dark frame among those heard by the time it returns.
TEST_F(PanelTest, TheShutDownSendsTheDarkFunctionLampsBeforeItReturns) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, "[пульт1]\r\nooc_bell=лампа:10.4.0\r\n"));
  Modules modules(line_);
  // Key 0 of station 1 is ooc_bell, on module 10, byte 4, bit 0. On the line that is address 8 and
  // index 3+4 = 7, as the predicates below read it.
  SetPanelFunctionLamp(1, 0, true);
  TarnixTimerTick();
  ASSERT_TRUE(modules.WaitFor(
      [](const Bytes& f) { return f.size() == 20 && f[0] == 8 && f[2] == kPanelLampBits && (f[7] & 1) == 0; },
      "the lit bell lamp's frame"));
  // Waiting for the blink frame as well means the lit lamp's pair has been taken off the line
  // before the thread starts to listen.
  ASSERT_TRUE(modules.WaitFor([](const Bytes& f) { return f.size() == 20 && f[0] == 8 && f[2] == kPanelBlinkBits; },
                              "its blink frame"));
  // The modules answer on their own while the shut-down waits.
  std::atomic<bool> stop{false};
  // Written by the answering thread alone and read by the test after the join, so it needs no
  // lock; just the stop flag is shared while both run.
  std::vector<Bytes> heard;
  // LayoutShutdown holds the test's own thread until it returns, so Pump cannot run meanwhile and
  // the requests have to be answered from a second thread.
  std::thread answering([&] {
    Bytes held;
    while (!stop) {
      uint8_t b[256];
      const ssize_t n = read(line_.master, b, sizeof b);
      if (n > 0) held.insert(held.end(), b, b + n);
      while (held.size() >= 2 && held.size() >= static_cast<size_t>(held[1]) + 2) {
        const size_t length = static_cast<size_t>(held[1]) + 2;
        heard.emplace_back(held.begin(), held.begin() + static_cast<long>(length));
        held.erase(held.begin(), held.begin() + static_cast<long>(length));
        const Bytes answer = Frame({heard.back()[0], 2, kPanelAnswer});
        if (write(line_.master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
      }
      if (n <= 0) std::this_thread::yield();
    }
  });
  LayoutShutdown();
  // Order matters: the flag is raised after the shut-down has returned, so answers keep coming as
  // long as it waits, and the join comes before `heard` is read.
  stop = true;
  answering.join();
  bool dark = false;
  for (const Bytes& f : heard) dark = dark || (f.size() == 20 && f[0] == 8 && f[2] == kPanelLampBits && (f[7] & 1) == 1);
  EXPECT_TRUE(dark) << heard.size() << " frames";
  EXPECT_TRUE(kPanelModelSlot->functionLamps.empty());
}

// ---- Brisal devices ------------------------------------------------------------

TEST_F(PanelTest, ABrisalButtonChangesOnlyWhenItsTwoInputsAgreeWithin750Ms) {
  // An input value of 0 is a press and gives state 1, a value of 1 is a release and gives 0.
  // Inputs 749 ms apart still count together, 750 ms apart no longer do. A button whose inputs
  // have not agreed keeps 0xAA and tells nobody.
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindBrisal, "[пульт1]\r\n"));
  const struct {
    uint32_t apart;
    uint8_t first, second;
    bool fixed;
    uint8_t state;
    int told;
  } cases[] = {
      {749, 0, 0, false, 1, 1}, {750, 0, 0, false, 0xAA, 0}, {0, 0, 1, false, 0xAA, 0},
      {100, 1, 1, false, 0, 1}, {100, 1, 1, true, 0, 1},     {100, 0, 0, true, 1, 1},
  };
  int board = 1;
  for (const auto& c : cases) {
    // A new board for each case, beginning with 2, gives each button sensors of its own, so the
    // readings of one case cannot complete the pair of another.
    ++board;
    const std::string text = "кнопка: " + std::to_string(board) + "-1 " + std::to_string(board) + "-2";
    auto* b = dynamic_cast<ButtonPultBrisal*>(
        CreatePanelDeviceElement(kPanelKindBrisal, "x", Item(text, kPanelKindBrisal), c.fixed));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(c.fixed, dynamic_cast<ButtonFixPultBrisal*>(b) != nullptr);
    Listener listener;
    AddPanelListener(b, &listener);
    // Added twice on purpose: the counts of 1 in the table show that a listener is still told once
    // per change.
    AddPanelListener(b, &listener);
    BrisalSensorInput(LayoutSensorId(board, 1), c.first, 5000);
    BrisalSensorInput(LayoutSensorId(board, 2), c.second, 5000 + c.apart);
    EXPECT_EQ(b->State(), c.state) << text << " apart " << c.apart;
    EXPECT_EQ(listener.told, c.told) << text << " apart " << c.apart;
  }
  EXPECT_TRUE(wl::testing::BoxLog().empty()) << Boxes();
}

// Even a wrong description yields a button, with id 0 for an input that was not accepted. A bad
// first input leaves the second one standing, while a wrong number of inputs, one or three, leaves
// both at 0.
TEST_F(PanelTest, AWrongBrisalButtonIsReportedAndStillMade) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindBrisal, "[пульт1]\r\n"));
  const struct {
    const char* item;
    uint16_t first, second;
    bool reported;
  } cases[] = {
      {"кнопка: 1-2 1-3", LayoutSensorId(1, 2), LayoutSensorId(1, 3), false},
      {"кнопка: 1-1 2-3", 0, LayoutSensorId(2, 3), true},
      {"кнопка: 257-1 2-3", 0, LayoutSensorId(2, 3), true},
      {"кнопка: 0-4 2-3", 0, LayoutSensorId(2, 3), true},
      {"кнопка: 2-3", 0, 0, true},
      {"кнопка: 1-2 1-3 1-4", 0, 0, true},
      {"кнопка: x-1 2-3", 0, LayoutSensorId(2, 3), true},
  };
  for (const auto& c : cases) {
    // Emptied for each case so that the size checked below is this item's own; one box is expected
    // even if both inputs are lost.
    wl::testing::BoxLog().clear();
    auto* b = dynamic_cast<ButtonPultBrisal*>(
        CreatePanelDeviceElement(kPanelKindBrisal, "ЗС", Item(c.item, kPanelKindBrisal), false));
    ASSERT_NE(b, nullptr) << c.item;
    EXPECT_EQ(b->inputs[0].id, c.first) << c.item;
    EXPECT_EQ(b->inputs[1].id, c.second) << c.item;
    EXPECT_EQ(wl::testing::BoxLog().size(), c.reported ? 1u : 0u) << c.item << Boxes();
  }
  wl::testing::BoxLog().clear();
  CreatePanelDeviceElement(kPanelKindBrisal, "ЗС", Item("кнопка: 1-1 2-3", kPanelKindBrisal), false);
  EXPECT_EQ(Boxes(), "неверное описание для кнопка 1-1 2-3 \n\"ЗС\"|");
}

TEST_F(PanelTest, ABrisalLampSendsTheCommandOfItsState) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindBrisal, "[пульт1]\r\n"));
  // Builds the expected LocoNet switch request. The address goes out counted from zero, low seven
  // bits first; 0x20 means closed and 0x10 output on. Address 5 thrown is B0 04 10 and then B0 04
  // 00, closed it is B0 04 30 and B0 04 20, each with its checksum.
  const auto command = [](int address, char direction) {
    const int a = address - 1;
    const uint8_t high = static_cast<uint8_t>(((a >> 7) & 0x0F) | (direction == 'c' ? 0x20 : 0));
    Bytes out;
    for (uint8_t on : {uint8_t(0x10), uint8_t(0)}) {
      const LocoNetMessage m = LocoNetMessage::Build({0xB0, static_cast<uint8_t>(a & 0x7F), uint8_t(high | on)});
      out.insert(out.end(), m.data, m.data + m.length);
    }
    return out;
  };
  // A plus in the item is a thrown command, a minus a closed one. The first is for lit and the
  // last for dark; with three, the middle one is for blinking. With two, a blinking lamp sends the
  // lit command. The item with a single command is checked for its state and not for bytes.
  const struct {
    const char* item;
    bool on, blink;
    Bytes sent;
  } cases[] = {
      {"лампа: 5+ 5-", true, false, command(5, 't')},  {"лампа: 5+ 5-", false, false, command(5, 'c')},
      {"лампа: 5+ 5-", true, true, command(5, 't')},   {"лампа: 5+ 6- 5-", false, true, command(6, 'c')},
      {"лампа: 5+ 6- 7-", false, false, command(7, 'c')}, {"лампа: 5+", true, false, {}},
  };
  for (const auto& c : cases) {
    auto* lamp = dynamic_cast<LampPultBrisal*>(
        CreatePanelDeviceElement(kPanelKindBrisal, "x", Item(c.item, kPanelKindBrisal), false));
    ASSERT_NE(lamp, nullptr) << c.item;
    // Discards what earlier cases left on the line, so that the comparison below starts with this
    // lamp's command.
    line_.Drain();
    line_.heard.clear();
    lamp->Update(c.on, c.blink);
    // Blinking wins over the on flag: off and blinking together still give 0x81.
    EXPECT_EQ(lamp->State(), c.blink ? 0x81 : (c.on ? 1 : 0)) << c.item;
    if (c.sent.empty()) continue;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          line_.Drain();
          return line_.heard.size() >= c.sent.size();
        },
        "the lamp's command", [&] { return Hex(line_.heard); }));
    EXPECT_EQ(Hex(line_.heard), Hex(c.sent)) << c.item;
  }
}

// ---- panel elements -----------------------------------------------------------

TEST_F(PanelTest, ObjectStatesLightTheirLamps) {
  // The cases run one after another on the same panel, so each also shows that the lamp lit by the
  // previous state goes out. For IIП the red lamp, bit 1, belongs to state 1 and the yellow, bit
  // 0, to state 2; state 3 leaves both dark.
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  ASSERT_NE(ElementOf<CLampPult>("ПН"), nullptr);
  ASSERT_NE(ElementOf<CSemaTwoPult>("Ч"), nullptr);
  ASSERT_NE(ElementOf<CRailTwoBitPult>("IIП"), nullptr);
  // object, state, then (module, byte, bit) of two lamps and what each
  // shows: 0 dark, 1 lit, 2 blinking.
  const struct {
    const char* object;
    uint8_t state;
    uint32_t module;
    int bitA, bitB;
    int a, b;
  } cases[] = {
      {"ПН", 1, 11, 0, 1, 1, 0},    {"ПН", 2, 11, 0, 1, 0, 1},    {"ПН", 0x81, 11, 0, 1, 2, 0},
      {"ПН", 0x82, 11, 0, 1, 0, 2}, {"ПН", 0, 11, 0, 1, 0, 0},    {"Ч", 1, 10, 0, 1, 1, 0},
      {"Ч", 2, 10, 0, 1, 0, 1},     {"Ч", 0x81, 10, 0, 1, 2, 0},  {"IIП", 1, 12, 1, 0, 1, 0},
      {"IIП", 2, 12, 1, 0, 0, 1},   {"IIП", 0x82, 12, 1, 0, 0, 2}, {"IIП", 3, 12, 1, 0, 0, 0},
  };
  // The blink bit counts just for a lit lamp; for a dark one it is ignored and the result is 0.
  const auto shows = [](uint32_t m, int bit) { return !Lit(m, 0, bit) ? 0 : (Steady(m, 0, bit) ? 1 : 2); };
  for (const auto& c : cases) {
    Set(c.object, c.state);
    EXPECT_EQ(shows(c.module, c.bitA), c.a) << c.object << " " << int(c.state);
    EXPECT_EQ(shows(c.module, c.bitB), c.b) << c.object << " " << int(c.state);
  }
}

// The sample description mixes valid lines with faulty ones. Each fault must give its own box the
// stated number of times, and the valid rest must still be built, so a reader that gave up at the
// first error would fail here.
TEST_F(PanelTest, DescriptionErrorsAreShownAndTheStartGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  const std::string boxes = Boxes();
  // A single plain lamp is not a two-bit track on a Tarnix panel.
  EXPECT_EQ(Count(boxes, "Неверное описание 2-х битового рельсового участка для пульта\n\"IП=лампа:12.1.0\""), 1u)
      << boxes;
  // A button item with two numbers.
  EXPECT_EQ(Count(boxes, "Неверное описание кнопки для пульта \n\"___СУ_=кнопка:21.0\""), 1u) << boxes;
  // The set naming a signal; the section's other lines stand.
  EXPECT_EQ(Count(boxes, "Ошибка описания Ч+=желтый:13.2.0\n\"объект \"Ч\" не является стрелкой\""), 1u) << boxes;
  for (const auto& e : kZoneErrors)
    EXPECT_EQ(Count(boxes, "Ошибка описания " + std::string(e.line) + "\n\"" + e.detail + "\""), 1u) << e.line << boxes;
  auto* zone = ElementOf<CRailSwitchPult>("1СП");
  ASSERT_NE(zone, nullptr);
  // The two sets are "1+2-" and "2+". The track's own lamp line is not a set, and the faulty lines
  // have added none.
  EXPECT_EQ(zone->sets.size(), 2u);
  // Switch buttons: 1 and 4 complete; 2 ("+" alone) and 3 ("+" and "!")
  // reported once per button.
  EXPECT_EQ(Count(boxes, "Неполный комплект для стрелки 2 в [пульт1].\n "), 1u) << boxes;
  // Two boxes because switch 3 has two buttons described, "+3" and "!3"; switch 2 has one button
  // and one box.
  EXPECT_EQ(Count(boxes, "Неполный комплект для стрелки 3 в [пульт1].\n "), 2u) << boxes;
  EXPECT_EQ(Count(boxes, "комплект для стрелки 1 "), 0u) << boxes;
  EXPECT_EQ(Count(boxes, "комплект для стрелки 4 "), 0u) << boxes;
  // Everything else was built.
  EXPECT_NE(ElementOf<CSemaTwoPult>("Ч"), nullptr);
  EXPECT_EQ(kPanelModelSlot->clocks.size(), 1u);
  EXPECT_EQ(kPanelModelSlot->ammeters.size(), 1u);
  EXPECT_EQ(kPanelModelSlot->functionLamps.size(), 2u);
  EXPECT_EQ(kPanelModelSlot->functionButtons.size(), 1u);
}

TEST_F(PanelTest, ASignalOfAnotherBitCountIsReportedAndGetsNoElement) {
  // М2 described with three bits.
  const char three = 3;
  // The record is changed before Start because the panel elements are chosen while the layout
  // model is built.
  ASSERT_EQ(recstore::SetCurrentRecord(A("М2")), 0);
  ASSERT_EQ(recstore::WriteField(recstore::HARD_BITS, &three, sizeof three), 0);
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, "[пульт1]\r\nМ1=зеленый:10.0.0\r\nМ2=зеленый:10.0.1\r\n"
                                                  "Ч2=зеленый:10.1.0, красный:10.1.1\r\n"));
  EXPECT_NE(ElementOf<CSemaOnePult>("М1"), nullptr);
  EXPECT_NE(ElementOf<CSemaTwoPult>("Ч2"), nullptr);
  EXPECT_EQ(ElementOf<CElementPult>("М2"), nullptr);
  EXPECT_EQ(Boxes(), "неизвестный тип светофора\n\"М2=зеленый:10.0.1\"|");
}

// The same track with a single plain lamp is an error on a Tarnix panel. A Brisal lamp has several
// commands of its own, so one device is enough here, and it counts as the red lamp.
TEST_F(PanelTest, ATwoBitTrackWithOnePlainLampIsCompleteOnABrisalPanel) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindBrisal, "[пульт1]\r\nIП=лампа: 5+ 5-\r\n"));
  auto* track = ElementOf<CRailTwoBitPult>("IП");
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->Devices().size(), 1u);
  EXPECT_EQ(dynamic_cast<LampPultElement*>(track->Devices()[0])->Colour(), kLampRed);
  EXPECT_TRUE(wl::testing::BoxLog().empty()) << Boxes();
}

// A press queues the command of its own button. A release queues the common button "!1", but not
// before both position buttons are up.
TEST_F(PanelTest, SwitchButtonsBecomeTimedCommandsAndAReleaseWhileTheOtherIsHeldQueuesNothing) {
  // The switch's common button "!1", which the sample's station lacks.
  recstore::ButtonRec record{};
  std::memcpy(record.BUTTON_NAME, "!1\x01", 3);
  ASSERT_EQ(recstore::CreateRecord(record), 0);
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  Modules modules(line_);
  TimedCommandQueue& queue = *kTimedCommandQueueSlot;
  // Drops whatever the start-up may have queued.
  queue.Clear();
  const uint32_t plus = FindStationButton("+1", StationCode(1));
  const uint32_t common = FindStationButton("!1", StationCode(1));
  ASSERT_NE(plus, 0u);
  ASSERT_NE(common, 0u);
  // Module 20's byte 0: bit 0 "+1", bit 1 "-1".
  const auto press = [&](uint8_t byte0) {
    modules.inputs[16] = Bytes(16, 0xFF);
    // The highlighting button (bit 3) is held throughout, so that the
    // first answer differs from the module's first image.
    modules.inputs[16][0] = static_cast<uint8_t>(byte0 & 0xF7);
    // Polls of earlier calls look the same, so the wait below must start behind them.
    const size_t before = modules.frames.size();
    // A tick that sends more than two modules polls none.
    TarnixSendChangedOutputs();
    TarnixTimerTick();
    ASSERT_TRUE(modules.WaitFor([](const Bytes& f) { return f.size() == 4 && f[0] == 16 && f[2] == kPanelPoll; },
                                "module 16's poll", before));
    // The answer's exchange step.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          // The poll having been heard does not mean its answer has been handled. These buttons
          // show 0 when pressed and 0xFF when released, and both must match before the queue is
          // examined.
          modules.Pump();
          return ElementOf<CSwitchButtonPult>("+1")->FirstButton()->State() == ((byte0 & 1) ? 0xFF : 0) &&
                 ElementOf<CSwitchButtonPult>("-1")->FirstButton()->State() == ((byte0 & 2) ? 0xFF : 0);
        },
        "the buttons to take the answer"));
  };
  // Empties the queue while reading it, so each check sees the commands since the previous one.
  const auto queued = [&] {
    std::vector<std::pair<TimedCommandKind, int32_t>> out;
    while (queue.Size() > 0) {
      const TimedCommand c = queue.PopFront();
      const TimedCommandKind kind = c.kind;
      const int32_t object = c.object;
      out.emplace_back(kind, object);
    }
    return out;
  };
  using V = std::vector<std::pair<TimedCommandKind, int32_t>>;
  const auto k43 = TimedCommandKind::ButtonPress;
  ASSERT_NO_FATAL_FAILURE(press(0xFF));
  EXPECT_TRUE(kPanelModelSlot->highlighted.count(0));
  // Called for its side effect: the commands of the first image are thrown away.
  queued();
  ASSERT_NO_FATAL_FAILURE(press(0xFC));  // "+1" and "-1" pressed
  EXPECT_EQ(queued(), (V{{k43, static_cast<int32_t>(plus)}, {k43, static_cast<int32_t>(FindStationButton("-1", StationCode(1)))}}));
  ASSERT_NO_FATAL_FAILURE(press(0xFD));  // "+1" released while "-1" is held
  EXPECT_EQ(queued(), V{});
  ASSERT_NO_FATAL_FAILURE(press(0xFF));  // "-1" released, "+1" is not held
  EXPECT_EQ(queued(), (V{{k43, static_cast<int32_t>(common)}}));
}

// Runs without the fixture, since the kind follows from the four arguments. The table varies one
// at a time: "route_can" differs by panel, "ЗС" by type or button record, and "hill/" shows that a
// slash alone does not make a name one of the "wk" kind.
TEST(PanelLampKind, ByNameTypeAndButtonRecord) {
  const struct {
    const char* name;
    int type;
    bool button;
    int32_t panel;
    int kind;
  } cases[] = {
      {"wk12", 9, false, kPanelKindTarnix, 3},      {"wk1/2", 9, false, kPanelKindTarnix, 3},
      {"hill/", 9, false, kPanelKindTarnix, 0},      {"route_can", 9, false, kPanelKindBrisal, 4},
      {"route_can", 9, false, kPanelKindTarnix, 3},  {"РОЧ3", 9, false, kPanelKindTarnix, 3},
      {"nabor_can", 9, false, kPanelKindTarnix, 2},  {"nabor_can2", 9, false, kPanelKindTarnix, 2},
      {"Abc", 9, false, kPanelKindTarnix, 3},        {"ЗС", 22, false, kPanelKindTarnix, 3},
      {"ЗС", 9, true, kPanelKindTarnix, 2},          {"ПН", 9, false, kPanelKindTarnix, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PanelLampKindOf(c.name, c.type, c.button, c.panel), c.kind) << c.name << " " << c.panel;
}

// The bell's key goes dark by itself, while the other key stays lit until it is told otherwise.
// Lamps belong to a station, so a call for station 2 leaves these alone.
TEST_F(PanelTest, TheBellLampGoesOffAboutASecondAfterItWasLit) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  // ooc_bell on module 10 byte 4 bit 0, the bell (key 1) on bit 1.
  SetPanelFunctionLamp(1, 0, true);
  EXPECT_TRUE(Lit(10, 4, 0));
  EXPECT_FALSE(Lit(10, 4, 1));
  SetPanelFunctionLamp(2, 1, true);
  EXPECT_FALSE(Lit(10, 4, 1)) << "another station's lamps";
  // Taken before the lamp is lit, so the measured time cannot come out shorter than the real one.
  const auto lit = std::chrono::steady_clock::now();
  SetPanelFunctionLamp(1, 1, true);
  EXPECT_TRUE(Lit(10, 4, 1));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // No event loop runs in a test, so pending Qt events, timers among them, have to be
        // processed by hand while it waits.
        QCoreApplication::processEvents();
        return !Lit(10, 4, 1);
      },
      "the bell lamp to go off"));
  // The limit is a little below a second to leave room for an imprecise timer.
  EXPECT_GE(std::chrono::steady_clock::now() - lit, std::chrono::milliseconds(900));
  EXPECT_TRUE(Lit(10, 4, 0)) << "only the bell's key goes off";
  SetPanelFunctionLamp(1, 0, false);
  EXPECT_FALSE(Lit(10, 4, 0));
}

// ---- switch zones and instruments ---------------------------------------------

TEST_F(PanelTest, ASwitchSetLightsItsLampOnlyWhileItsSwitchesStandAsTheSetSays) {
  // Switch state 2 is plus and 1 is minus. The set "1+2-" therefore needs 1 at 2 and 2 at 1, and
  // its yellow lamp also needs track state 2; "2+" is red and needs track state 1. With 2, 2, 2
  // the switches suit the second set but the track does not, so both stay dark.
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  ASSERT_NE(ElementOf<CSwitchRailPult>("1"), nullptr);
  ASSERT_NE(ElementOf<CSwitchRailPult>("2"), nullptr);
  // "1+2-" yellow on module 13 byte 1 bit 0; "2+" red on byte 3 bit 0.
  const struct {
    uint8_t one, two, track;
    bool setLamp, otherLamp;
  } cases[] = {
      {2, 1, 2, true, false},  {2, 1, 1, false, false}, {1, 1, 2, false, false},
      {2, 2, 2, false, false}, {2, 2, 1, false, true},  {2, 1, 0x82, true, false},
  };
  for (const auto& c : cases) {
    Set("1", c.one);
    Set("2", c.two);
    Set("1СП", c.track);
    EXPECT_EQ(Lit(13, 1, 0), c.setLamp) << int(c.one) << int(c.two) << int(c.track);
    EXPECT_EQ(Lit(13, 3, 0), c.otherLamp) << int(c.one) << int(c.two) << int(c.track);
  }
  EXPECT_FALSE(Steady(13, 1, 0)) << "the track's blinking";
  // Throwing 2 takes the new position before the cell changes.
  Set("2", 1);
  Set("1СП", 2);
  ASSERT_TRUE(Lit(13, 1, 0));
  // Send orders the throw, where Set would write the cell. The lamp of "1+2-" goes out at once, as
  // 2 is no longer on its way to minus, and sending it back lights the lamp again.
  LayoutBinding(Index("2")).Send(2);
  EXPECT_FALSE(Lit(13, 1, 0));
  LayoutBinding(Index("2")).Send(1);
  EXPECT_TRUE(Lit(13, 1, 0));
}

// The two lamps together show a level: 1.0 lights the normal one, 2.0 the friction one, 3.0 both
// and 0.4 neither. Going from 1.0 to 0.9 stays within one level, so nothing is marked for sending.
TEST_F(PanelTest, TheAmmeterShowsTheLevelOfTheCurrentAndSendsOnlyChanges) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  const int32_t code = StationCode(1);
  const struct {
    double value;
    bool normal, friction, sends;
  } cases[] = {
      {1.0, true, false, true},  {1.0, true, false, false}, {0.9, true, false, false}, {2.0, false, true, true},
      {3.0, true, true, true},   {2.5, false, true, true},  {0.4, false, false, true},
  };
  for (const auto& c : cases) {
    // Cleared before each reading, so the flag tells whether this one call changed the module.
    Out(11).changed = false;
    ShowPanelAmmeter(code, c.value);
    EXPECT_EQ(Lit(11, 2, 0), c.normal) << c.value;
    EXPECT_EQ(Lit(11, 2, 1), c.friction) << c.value;
    EXPECT_EQ(Out(11).changed, c.sends) << c.value;
  }
  Out(11).changed = false;
  ShowPanelAmmeter(StationCode(2), 3.0);
  EXPECT_FALSE(Out(11).changed) << "another station's ammeter";
}

// The segments are read back as a seven-bit number with A as the highest bit, 64, and G as the
// lowest, 1. At 9:05 the digits are 0, 9, 0, 5: a zero is A to F, 126; a nine lacks E, 123; a five
// lacks B and E, 91.
TEST_F(PanelTest, TheClockShowsHoursAndMinutesOnItsSegmentsOncePerMinute) {
  ASSERT_NO_FATAL_FAILURE(Start(kPanelKindTarnix, TarnixPanel()));
  const auto code = [](int digit) {
    int c = 0;
    for (int s = 0; s < 7; ++s) c |= (Lit(30, digit, s) ? 1 : 0) << (6 - s);
    return c;
  };
  const struct {
    int h, m;
    int codes[4];
  } cases[] = {{9, 5, {126, 123, 126, 91}}, {23, 48, {109, 121, 51, 127}}, {10, 17, {48, 126, 48, 112}}};
  for (const auto& c : cases) {
    PanelClockElements(LocalTime(c.h, c.m, 0));
    for (int d = 0; d < 4; ++d) EXPECT_EQ(code(d), c.codes[d]) << c.h << ":" << c.m << " digit " << d + 1;
    EXPECT_TRUE(Lit(31, 0, 0));
    EXPECT_TRUE(Lit(31, 0, 1));
    Out(30).changed = false;
    // Second 59 of the same minute: no segment may be touched, so the module stays unmarked and
    // costs no frame.
    PanelClockElements(LocalTime(c.h, c.m, 59));
    EXPECT_FALSE(Out(30).changed) << "the same minute";
  }
}

}  // namespace
