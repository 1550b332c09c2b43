/*
 * Builds numbered binary frames of station object states and hands them to a socket thread that
 * sends them to connected clients. Init reads the own address and the station list from the
 * profile, opens the listening socket and starts the thread. StationChanged marks a station, and
 * Poll builds and posts a frame for each station that is marked or whose refresh time has come.
 * The functions for packing, receipts and scanning keep no state of the link. Stop traces the
 * status, joins the thread and empties the station list.
 */
#include "ExtIo/ExtIoLink.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "Uart/ChannelTicks.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

const char kSection[] = "Обмен с внешними АРМ";

// Low byte first: 0x1234 in 2 bytes goes out as 34 12.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The station number of an ESR code in the composition, 0 when none.
int32_t CompositionNumberOf(int32_t code) {
  if (code <= 0) return 0;
  for (int32_t n = 1; n <= StationCount(); ++n)
    if (StationCode(n) == code) return n;
  return 0;
}

// The station's model-memory slice as the memory holds it; false when the
// station has none (or one the memory does not hold).
bool StationSlice(int32_t number, uint32_t& first, uint32_t& last) {
  const StationRecord* s = StationRecordByIndex(number);
  if (!s || s->FirstIndex <= 0 || s->LastIndex < s->FirstIndex) return false;
  if (static_cast<uint32_t>(s->LastIndex) >= ModelMemory::Instance().Count()) return false;
  first = static_cast<uint32_t>(s->FirstIndex);
  last = static_cast<uint32_t>(s->LastIndex);
  return true;
}

}  // namespace

// The sum wraps at 256, and an empty block gives 0.
uint8_t ExtIoSum(const uint8_t* data, size_t size) {
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

bool ExtIoParseStationList(const std::string& text, std::vector<int32_t>& out) {
  out.clear();
  size_t i = 0;
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '.'; };
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    if (text[j] == '-' || text[j] == '+') ++j;
    const size_t digits = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // A sign without digits fails here. The limit of 10 digits keeps the value inside 64 bits, so
    // the range test below sees the true number.
    if (j == digits || j - digits > 10) return false;
    const long long value = std::strtoll(text.substr(i, j - i).c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out.push_back(static_cast<int32_t>(value));
    i = j;
    // A number must end at a separator or at the end of the text: "12,34" gives two numbers, while
    // "12a" or "12-34" rejects the whole list.
    if (i < text.size() && !separator(text[i])) return false;
  }
  return true;
}

// Packs the states as 2-bit slots, the first slot in the top bits of a byte. The image has one
// byte per object however few the slots fill, and unused bytes stay zero. A width 2 object in
// state 0x01 followed by a width 1 object in state 0x80 puts 0, 1 and 3, so the first byte is
// 0x1C.
std::vector<uint8_t> ExtIoPackImage(const uint8_t* states, const uint8_t* widths, size_t count) {
  std::vector<uint8_t> image(count, 0);
  size_t slot = 0;
  const auto put = [&](uint8_t value) {
    // Two objects per byte at most: the image always has room.
    image[slot / 4] |= static_cast<uint8_t>((value & 3) << (6 - 2 * (slot % 4)));
    ++slot;
  };
  for (size_t i = 0; i < count; ++i) {
    const uint8_t state = states[i] & 0x83;
    if (widths[i] == 2) {
      switch (state) {
        case 0x00: put(0), put(0); break;
        case 0x01: put(0), put(1); break;
        case 0x02: put(1), put(0); break;
        case 0x81: put(0), put(2); break;
        case 0x82: put(2), put(0); break;
        default: put(3), put(3); break;  // 0x03, 0x80, 0x83
      }
    } else if (widths[i] == 1) {
      if (state & 2) continue;  // no slot: the following objects move up
      put(state == 0x00 ? 0 : state == 0x01 ? 1 : state == 0x80 ? 3 : 2);
    }
  }
  return image;
}

std::vector<uint8_t> ExtIoReceipt(uint32_t number) {
  std::vector<uint8_t> tk{'T', 'K'};
  PutLe(tk, number, 4);
  PutLe(tk, 0, 4);
  return tk;
}

// Returns how many bytes to drop before the first possible frame start. A frame still incomplete
// also counts as a start, so that the caller keeps its bytes and waits for more.
size_t ExtIoScanFrame(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] != 'T') continue;
    if (data[i + 1] == 'K') return i;
    if (data[i + 1] != 'S') continue;
    const size_t left = size - i;
    if (left < kTsHeaderSize) return i;
    // The header sum is tested before the length is used, so that a chance TS in noise seldom
    // makes the caller wait for a false length.
    if (ExtIoSum(data + i, 21) != data[i + 21]) continue;
    const size_t n = data[i + 19] | (static_cast<size_t>(data[i + 20]) << 8);
    // A full frame is a 22-byte header, n data bytes and one sum byte. With n = 100 the data sum
    // is tested once 123 bytes are there, and a wrong sum moves the search on.
    if (left < n + 23 || ExtIoSum(data + i + 22, n) == data[i + 22 + n]) return i;
  }
  // The last byte stays because it may be a T whose second letter has not come. Longer input still
  // shrinks, so the loop in ParseInput goes forward.
  return size == 0 ? 0 : size - 1;
}

// ---- The link ----

ExtIoLink::ExtIoLink(ExtIoTicks ticks) : ticks_(ticks ? std::move(ticks) : ExtIoTicks(&plat::GetTickCount)) {}

ExtIoLink::~ExtIoLink() { Stop(); }

// Returns false when there is no own address, the station list is malformed or the address cannot
// be opened. A list that leaves no stations still succeeds, with the link active but no thread.
bool ExtIoLink::Init() {
  char address[100] = {};
  ProfileReadString(kSection, "СобственныйАдрес", "", address, sizeof address);
  if (!address[0]) return false;
  std::vector<char> listText(3072, 0);
  ProfileReadString(kSection, "СписокПередачи", "", listText.data(), static_cast<int>(listText.size()));
  std::vector<int32_t> codes;
  if (!ExtIoParseStationList(listText.data(), codes)) return false;
  // Sorting brings equal codes together, as unique removes only neighbours. A code listed twice
  // would otherwise get two entries.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  stations_.clear();
  for (int32_t code : codes) {
    if (code > 0 && CompositionNumberOf(code) != 0)
      stations_.push_back(ExtIoStationEntry{0, code, 0, 0});
    else
      DebugTrace().PrintFmt(" Таблица соответствия ТС для станции (код ЕСР %d) - нет такой станции в композиции ",
                            code);
  }
  if (!stations_.empty()) {
    auto thread = std::make_unique<ExtIo_Thread>(address, ticks_);
    // An address that cannot be bound leaves the link inactive (logged by
    // Open), so the next link of the chain may start.
    if (!thread->Open()) {
      stations_.clear();
      return false;
    }
    // Open has to come before Start, because Run returns at once without a listening socket.
    thread->Start();
    thread_ = std::move(thread);
  }
  if (ProfileReadBool(kSection, "Распечатка", false)) {
    for (const ExtIoStationEntry& e : stations_) TsTablePrint(e.station);
    DebugTrace().Flush();
  }
  active_ = true;
  return true;
}

void ExtIoLink::StationChanged(int32_t code) {
  if (code == lastNoticed_) return;
  for (ExtIoStationEntry& e : stations_)
    if (e.station == code) e.changed = 1;
  lastNoticed_ = code;
}

void ExtIoLink::Poll() {
  // Cleared on each pass so that the same station can be marked again. Otherwise its next change
  // would be skipped until another station had reported.
  lastNoticed_ = 0;
  const uint32_t now = ticks_();
  for (ExtIoStationEntry& e : stations_) {
    const uint32_t deadline = e.deadline;
    if (!e.changed && !ExtIoDue(deadline, now)) continue;
    const std::vector<uint8_t> frame = BuildTsFrame(e.station);
    // Flag and deadline are renewed before the empty check, so a station whose frame cannot be
    // built is logged per change or refresh period, not on every poll.
    e.changed = 0;
    e.deadline = UartDeadline(now, kExtIoRefreshMs);
    if (frame.empty()) {
      // The station file gave the station no slice the memory holds: its
      // frame cannot be built, which the station's data, not the program,
      // is at fault for.
      LogError("Передача ТС: у станции (код ЕСР %d) нет объектов в памяти модели", static_cast<int>(e.station));
      continue;
    }
    ThreadPost(frame);
  }
}

void ExtIoLink::Stop() {
  // The status is read while thread_ is still set, since StatusText shows zero receipts and losses
  // without a thread.
  if (thread_ && !stations_.empty()) {
    // What the link did, into the trace for the run's summary.
    std::string text = StatusText();
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) {
      DebugTrace().Print(text.substr(0, at));
      text.erase(0, at + 2);
    }
    DebugTrace().Flush();
  }
  std::unique_ptr<ExtIo_Thread> thread = std::move(thread_);
  if (thread) {
    thread->RequestStop();
    thread->Join();
  }
  stations_.clear();
  active_ = false;
}

// counter_ holds the number of the next frame, hence the minus one. The receipt number comes from
// the first connected client, while the losses are summed over the clients connected at the
// thread's last update.
std::string ExtIoLink::StatusText() const {
  char text[400];
  std::snprintf(text, sizeof text,
                "Передача в ГИД Урал : \r\nпоследнее переданное сообщение за № %d \r\n"
                "последняя  квитанция получена  на № %d \r\nпотеряно неподтвержденных всего %d \r\n",
                static_cast<int>(counter_ - 1), thread_ ? static_cast<int>(thread_->FirstClientConfirmed()) : 0,
                thread_ ? static_cast<int>(thread_->LostTotal()) : 0);
  return text;
}

// Each frame built uses up one number of a counter that all stations share; an empty result uses
// none. The thread reads this number at byte 2 to find the frame that a receipt confirms.
std::vector<uint8_t> ExtIoLink::BuildTsFrame(int32_t code) {
  const int32_t number = CompositionNumberOf(code);
  uint32_t first = 0, last = 0;
  if (number == 0 || !StationSlice(number, first, last)) return {};
  ModelMemory& memory = ModelMemory::Instance();
  const size_t n = last - first + 1;
  std::vector<uint8_t> states(n), widths(n);
  for (size_t i = 0; i < n; ++i) {
    states[i] = memory.StateOf(static_cast<uint32_t>(first + i));
    widths[i] = memory.BitCounts()[first + i];
  }
  const std::vector<uint8_t> image = ExtIoPackImage(states.data(), widths.data(), n);
  if (image.size() > 0xFFFF) return {};  // the length field holds 16 bits

  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);

  std::vector<uint8_t> frame{'T', 'S'};
  frame.reserve(image.size() + 23);
  PutLe(frame, counter_, 4);
  PutLe(frame, static_cast<uint32_t>(code), 4);
  frame.push_back(static_cast<uint8_t>(local.tm_mday));
  frame.push_back(static_cast<uint8_t>(local.tm_mon + 1));
  PutLe(frame, static_cast<uint32_t>(local.tm_year + 1900), 2);
  frame.push_back(static_cast<uint8_t>(local.tm_hour));
  frame.push_back(static_cast<uint8_t>(local.tm_min));
  frame.push_back(static_cast<uint8_t>(local.tm_sec));
  PutLe(frame, static_cast<uint32_t>(ms), 2);
  PutLe(frame, static_cast<uint32_t>(image.size()), 2);
  // By now 21 bytes are in: 2 letters, 4 of number, 4 of code, 7 of date and time, 2 of
  // milliseconds and 2 of length. ExtIoScanFrame reads the length at byte 19 and this sum at byte
  // 21, so the layouts must change together.
  frame.push_back(ExtIoSum(frame.data(), 21));
  frame.insert(frame.end(), image.begin(), image.end());
  frame.push_back(ExtIoSum(image.data(), image.size()));
  ++counter_;
  return frame;
}

void ExtIoLink::ThreadPost(const std::vector<uint8_t>& frame) {
  if (thread_) thread_->Post(frame);
}

void ExtIoLink::TsTablePrint(int32_t code) {
  const int32_t number = CompositionNumberOf(code);
  uint32_t first = 0, last = 0;
  if (number == 0 || !StationSlice(number, first, last)) return;
  D_Xprintf& trace = DebugTrace();
  char line[200];
  std::snprintf(line, sizeof line, " Таблица соответствия ТС для станции %s (код ЕСР %05d )",
                StationDisplayName(code).c_str(), static_cast<int>(code));
  const char* rule = " ---------------------------------------------------------- ";
  trace.Print(line);
  trace.Print(rule);
  trace.Print("      Объект       : Номер байта : Номера битов : Примечание ");
  trace.Print(rule);
  ModelMemory& memory = ModelMemory::Instance();
  int slot = 0;
  // Each call prints one slot. Slot 5 is byte 1, bits 5 and 4, numbered from the top bits as in
  // ExtIoPackImage.
  const auto print = [&](const std::string& name, const char* label) {
    std::snprintf(line, sizeof line, "%11s %-6s :     %3d     :     %d %d      : ", name.c_str(), label, slot / 4,
                  7 - 2 * (slot % 4), 6 - 2 * (slot % 4));
    trace.Print(line);
    ++slot;
  };
  for (uint32_t i = first; i <= last; ++i) {
    const uint8_t width = memory.BitCounts()[i];
    if (width == 0) continue;
    const uint32_t address = i < memory.RecordAddresses().size() ? memory.RecordAddresses()[i] : 0;
    std::string name;
    int nature = 0;
    if (address) {
      o_base element(address);
      name = element.BaseName();
      nature = static_cast<unsigned char>(element.OBJ_NATURE);
    }
    if (width == 1) {
      print(name, "");
      continue;
    }
    const char* one = "??";
    const char* two = "??";
    // The order of the tests decides when several bits are set: nature 5 takes the labels of value
    // 4, not those of 1.
    if (nature & 4) one = "+", two = "-";
    else if (nature & 1) one = "Б", two = "К";
    else if (nature & 2) one = "закр", two = "откр";
    // The first label belongs to the slot that ExtIoPackImage sets for state 0x02, the second to
    // the one for 0x01.
    print(name, one);
    print("", two);
  }
  trace.Print(rule);
  trace.Print(" ");
  trace.Print(" ");
}

// ---- The program's link ----

namespace {
// The game's link: it ends (its thread joined) with the game.
const GameSlot<ExtIoLink> kExtIoLink("TS/TK link");
}  // namespace

ExtIoLink& TheExtIoLink() { return *kExtIoLink; }

bool ExtIoInit() { return TheExtIoLink().Init(); }
void ExtIoStationChanged(int32_t code) { TheExtIoLink().StationChanged(code); }
void ExtIoPoll() { TheExtIoLink().Poll(); }
void ExtIoStop() { TheExtIoLink().Stop(); }
std::string ExtIoStatusText() { return TheExtIoLink().StatusText(); }
std::vector<uint8_t> ExtIoBuildTsFrame(int32_t code) { return TheExtIoLink().BuildTsFrame(code); }
void ExtIoTsTablePrint(int32_t code) { TheExtIoLink().TsTablePrint(code); }
void ExtIoThreadPost(const std::vector<uint8_t>& frame) { TheExtIoLink().ThreadPost(frame); }
