/*
 * Sends station images to outside workstations and takes their commands. Init() reads the
 * settings, opens the socket thread and tells the command road which stations are served. Poll()
 * builds a 'PD' message for stations that changed or whose deadline has come and posts it to the
 * thread; CommandCheck() takes one received 'PU' message per call and executes or relays it. The
 * thread shares its message queues and the restart flag with the link, so it is stopped before the
 * link goes away.
 */
#include "ExtIo/ExtYugLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ExtIo/ExtScatter.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Tu/ActiveStations.h"
#include "Tu/TuDecode.h"
#include "Tu/TuExecute.h"
#include "Tu/TuSystem.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/CommandRouting.h"
#include "Uart/IoManager.h"
#include "engine/CommandRoad.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

const char kSection[] = "Обмен с внешними АРМ";
// The records a command code may select.
constexpr size_t kYugCommandRecords = 5;

// Searches the stations for the code and returns 0 for an unknown one. Callers treat 0 as no
// station.
int32_t NumberOf(int32_t code) {
  if (code <= 0) return 0;
  for (int32_t n = 1; n <= StationCount(); ++n)
    if (StationCode(n) == code) return n;
  return 0;
}

// Gives the station's first and last object index, both inclusive. The check against the model's
// size is what lets BuildData() index model memory without further tests; on failure the outputs
// are untouched.
bool Slice(int32_t number, uint32_t& first, uint32_t& last) {
  const StationRecord* s = StationRecordByIndex(number);
  if (!s || s->FirstIndex <= 0 || s->LastIndex < s->FirstIndex) return false;
  if (static_cast<uint32_t>(s->LastIndex) >= ModelMemory::Instance().Count()) return false;
  first = static_cast<uint32_t>(s->FirstIndex);
  last = static_cast<uint32_t>(s->LastIndex);
  return true;
}

// Low byte first: 0x1234 in two bytes goes out as 34 12.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Bits count from the low end of each byte, so bit 10 is mask 0x04 in byte 1.
void SetBit(uint8_t* image, size_t bit) { image[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8)); }

// The program's handling of a command: the stations' command tables
// decode it, the decoded records run on the game's command road with the
// outside link as their caller (the road admits it only on the stations
// the link serves, where this workstation controls them), the raw code
// goes to the channel serving the station.
class ProgramCommands final : public ExtYugCommands {
 public:
  bool Decode(int32_t station, uint32_t code, std::string& message) override {
    // Emptied first, so that after a failed decode Execute() has nothing left over from the
    // command before.
    records_.clear();
    stations_.clear();
    TuSystem& system = TheTuSystem();
    if (!system.ready || system.kind == TuKind::None) {
      message = "телеуправление не включено";
      return false;
    }
    const char* text = nullptr;
    std::vector<TuCommand> records;
    std::vector<int32_t> stations;
    kind_ = 10;
    const size_t found = DecodeTuCommand(system, code, kYugCommandRecords, text, records, stations, kind_, station);
    // Bounded by the shortest of the three counts. Records and stations are kept or skipped
    // together, so equal indices go on belonging together.
    for (size_t i = 0; i < found && i < records.size() && i < stations.size(); ++i) {
      if (stations[i] == 0) continue;  // a record without key objects names no station
      records_.push_back(records[i]);
      stations_.push_back(stations[i]);
    }
    if (records_.empty()) message = text ? text : "Команда в базе не найдена";
    return !records_.empty();
  }
  void Execute(const std::string& client) override {
    // Runs what the last Decode() kept, so it must follow a successful one for the same command.
    ExecuteTuCommands(GameCommandRoad(), records_, stations_, kind_, RoadCaller::OutsideLinkAt(client));
  }
  void Relay(int32_t station, uint32_t code) override {
    const uint8_t bytes[4] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                              static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)};
    UartSendToChannel(station, bytes, 4);
  }

 private:
  // Parallel to stations_: entry i of one belongs to entry i of the other.
  std::vector<TuCommand> records_;
  std::vector<int32_t> stations_;
  int kind_ = 10;
};

}  // namespace

// Packs objects one after another into two images in one buffer: state in the first half, flash at
// offset half. The buffer must hold 2 * half zeroed bytes, as bits are set but not cleared.
// Returns the number of bytes reached in each half, zero bits included.
size_t ExtYugPackImages(const uint8_t* states, const uint8_t* widths, const uint8_t* exported,
                        const uint32_t* aliases, size_t count, uint8_t* buffer, size_t half) {
  uint8_t* state = buffer;
  uint8_t* flash = buffer + half;
  size_t bit = 0, used = 0;
  const auto put = [&](bool s, bool f) {
    // Once a half is full, further bits are dropped instead of running into the flash image or
    // past the buffer.
    if (bit / 8 >= half) return;
    if (s) SetBit(state, bit);
    if (f) SetBit(flash, bit);
    used = bit / 8 + 1;
    ++bit;
  };
  for (size_t i = 0; i < count; ++i) {
    // Repeaters and objects not exported take no position, so the objects after them move up.
    if (aliases[i] > 0 || !(exported[i] & 1)) continue;
    const uint8_t s = states[i] & 0x83;
    const bool blinking = (s & 0x80) != 0;
    if (widths[i] == 2) {
      // Two-bit objects put bit 1 before bit 0. State 0x82 gives state bits 1,0 and flash bits
      // 1,0: a bit flashes if it is itself set.
      put((s & 2) != 0, blinking && (s & 2));
      put((s & 1) != 0, blinking && (s & 1));
    } else if (widths[i] == 1 && !(s & 2)) {
      put((s & 1) != 0, blinking && (s & 1));
    }
  }
  return used;
}

// ---- The link ----

ExtYugLink::ExtYugLink(ExtIoTicks ticks)
    : ticks_(ticks ? std::move(ticks) : ExtIoTicks(&plat::GetTickCount)),
      program_(std::make_unique<ProgramCommands>()) {}

ExtYugLink::~ExtYugLink() { StopThread(); }

// Returns false when the protocol is off, the address or station list is missing, or the address
// cannot be opened. The caller may then try another link.
bool ExtYugLink::Init() {
  if (!ProfileReadBool(kSection, "ПротоколЮг", false)) return false;
  UART_ChannelSet::Instance().bitReversal = 1;
  char address[100] = {};
  ProfileReadString(kSection, "СобственныйАдрес", "", address, sizeof address);
  if (!address[0]) return false;
  std::vector<char> listText(3072, 0);
  ProfileReadString(kSection, "СписокПередачи", "", listText.data(), static_cast<int>(listText.size()));
  std::vector<int32_t> codes;
  if (!ExtIoParseStationList(listText.data(), codes) || codes.empty()) return false;
  // Sorted because unique() removes adjacent duplicates; a station listed twice would otherwise
  // get two entries and be sent twice.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  trainer_ = ProfileReadBool("настройка", "ЛК.ВнешнийТренажер", false);
  period_ = trainer_ ? kYugTrainerPeriodMs : kYugPeriodMs;
  stations_.clear();
  for (int32_t code : codes) {
    // Codes of unknown stations are left out. The thread is opened at the first known one, so a
    // list without any known station opens no socket.
    if (code == 0 || NumberOf(code) == 0) continue;
    if (!thread_) {
      // The thread keeps a pointer to restart_, so the link must outlive it; the destructor stops
      // the thread for that reason.
      auto thread = std::make_unique<ExtYug_Thread>(address, ticks_, &restart_);
      // An address that cannot be bound leaves the link inactive (logged),
      // so the next link of the chain may start.
      if (!thread->Open()) return false;
      thread->Start();
      thread_ = std::move(thread);
    }
    stations_.push_back(ExtYugStationEntry{0, 1, code, 0, 0});
  }
  // Makes the first Poll() deal out fresh deadlines.
  restart_ = 1;
  active_ = true;
  // The road admits the link's commands on these stations only.
  std::vector<int32_t> served;
  // Entries hold station codes, while the road is given station numbers.
  for (const ExtYugStationEntry& e : stations_) served.push_back(NumberOf(e.station));
  SetOutsideLinkStations(std::move(served));
  return true;
}

// Notices often repeat for one station, so the last code is remembered and skipped. Poll() resets
// it; without that, a later change of the same station would go unseen.
void ExtYugLink::StationChanged(int32_t code) {
  if (code == lastNoticed_) return;
  for (ExtYugStationEntry& e : stations_)
    if (e.station == code) e.changed = 1;
  lastNoticed_ = code;
}

void ExtYugLink::Poll() {
  const uint32_t now = ticks_();
  // Reads and clears the flag in one step, so a client accepted meanwhile by the socket thread is
  // not missed.
  if (restart_.exchange(0)) {
    // Fresh deadlines spread over one period: a new client gets every
    // station within it.
    const uint32_t n = static_cast<uint32_t>(stations_.size());
    // With 3 stations and a period of 3000 the deadlines fall about 1000, 2000 and 3000 ms ahead.
    // The product is formed in 64 bits so that it cannot overflow, and setting the low bit keeps a
    // deadline from being zero.
    for (uint32_t i = 0; i < n; ++i)
      stations_[i].deadline = (now + static_cast<uint32_t>((uint64_t{i + 1} * period_) / n)) | 1u;
  }
  lastNoticed_ = 0;
  for (ExtYugStationEntry& e : stations_) {
    const uint32_t deadline = e.deadline;
    // A changed station goes at once, and its deadline then starts anew. The deadline moves even
    // if no message results.
    if (!e.changed && !ExtIoDue(deadline, now)) continue;
    e.changed = 0;
    e.deadline = UartDeadline(now, period_);
    const std::vector<uint8_t> message = BuildData(e.station);
    if (!message.empty()) ExtYugPost(thread_.get(), message);
  }
}

// Builds one message: 'P' 'D', counter (2 bytes), station number (1), game time (4), image size
// (2), state image, flash image and a sum byte. The result is empty for an unknown station, a bad
// object range, or an empty image when the settings suppress those.
std::vector<uint8_t> ExtYugLink::BuildData(int32_t code) {
  const int32_t number = NumberOf(code);
  uint32_t first = 0, last = 0;
  if (number == 0 || !Slice(number, first, last)) return {};
  // Two bits per object plus 128 spare bytes: 100 objects give 25 + 128 = 153 bytes for each half.
  const size_t half = (2 * static_cast<size_t>(last - first) + 2) / 8 + 128;
  std::vector<uint8_t> buffer(2 * half, 0);
  size_t used = 0;
  // An inactive station leaves both images empty, which may still go out as a message of length 0.
  if (IsStationActive(number)) {
    ModelMemory& memory = ModelMemory::Instance();
    const size_t n = last - first + 1;
    std::vector<uint8_t> states(n), widths(n), exported(n);
    std::vector<uint32_t> aliases(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t at = first + i;
      states[i] = memory.StateOf(static_cast<uint32_t>(at));
      widths[i] = memory.BitCounts()[at];
      // The flag arrays may be shorter than the model. An object past their end counts as not
      // exported and is skipped.
      exported[i] = at < memory.ExportFlags().size() ? memory.ExportFlags()[at] : 0;
      aliases[i] = at < memory.Repeaters().size() ? memory.Repeaters()[at] : 0;
    }
    // Without a distribution table the objects are packed in model order; with one, its records
    // place them.
    if (ExtScatterTableIsEmpty()) {
      used = ExtYugPackImages(states.data(), widths.data(), exported.data(), aliases.data(), n, buffer.data(), half);
    } else {
      for (const ExtScatterRecord& r : ExtScatterTableRecords()) {
        const int32_t station = r.station;
        if (station != code) continue;
        const int32_t object = r.object;
        if (object < static_cast<int32_t>(first) || object > static_cast<int32_t>(last)) continue;
        const size_t i = static_cast<size_t>(object) - first;
        if (aliases[i] > 0 || !(exported[i] & 1)) continue;
        const uint32_t position = r.position;
        // The low byte is a 32-bit word and the high byte a bit in it. Position 0x0302 is word 2,
        // bit 3, hence bit 34: mask 0x04 in byte 4.
        const uint32_t word = position & 0xFF, bitOfWord = (position >> 8) & 0xFF;
        if (word == 0 || bitOfWord == 0) continue;  // counted from 1: no such position
        const size_t bit = 32 * (word - 1) + (bitOfWord - 1);
        if (bit / 8 >= half) continue;
        const uint8_t s = states[i] & 0x83;
        const uint32_t mask = r.mask;
        if (s & mask) SetBit(buffer.data(), bit);
        if (s & 0x80) SetBit(buffer.data() + half, bit);
        used = std::max(used, bit / 8 + 1);
      }
    }
  }
  // Capped at half, so that copying the state image does not run into the flash image.
  size_t length = used == 0 ? 0 : std::min(ExtYugImageLength(used), half);
  if (length > kYugMaxImage) {
    // m is a signed 16-bit field: the bytes past it cannot be carried.
    if (!tooLong_) LogError("Связь Юг: станция %d дает %d байт ТС, передаются первые %d", static_cast<int>(number),
                            static_cast<int>(length), static_cast<int>(kYugMaxImage));
    tooLong_ = true;
    length = kYugMaxImage;
  }
  if (length == 0) {
    // A negative value means the setting has not been read yet; it is read once, at the first
    // empty image.
    if (emptyMessages_ < 0) emptyMessages_ = ProfileReadBool(kSection, "Сообщения_длины_0", true) ? 1 : 0;
    if (emptyMessages_ == 0) return {};
  }
  std::vector<uint8_t> message{'P', 'D'};
  message.reserve(2 * length + 12);
  PutLe(message, counter_, 2);
  message.push_back(static_cast<uint8_t>(number));
  PutLe(message, UartGameTime(), 4);
  // The size covers both images, so the whole message is 2 * length + 12 bytes.
  PutLe(message, static_cast<uint32_t>(2 * length), 2);
  message.insert(message.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
  message.insert(message.end(), buffer.begin() + static_cast<std::ptrdiff_t>(half),
                 buffer.begin() + static_cast<std::ptrdiff_t>(half + length));
  message.push_back(ExtIoSum(message.data(), message.size()));
  // Advances for messages actually built. Clients send this number back in their receipts.
  ++counter_;
  return message;
}

void ExtYugLink::CommandCheck() {
  if (stations_.empty() || !thread_) return;
  uint8_t m[kYugCommandSize];
  std::string client;
  if (!thread_->TakeReceived(m, &client)) return;
  // Clients may also send 'D' messages, which the thread queues alike; they end here. The sum in
  // byte 11 covers the 11 bytes before it.
  if (m[0] != 'P' || m[1] != 'U' || ExtIoSum(m, 11) != m[11]) return;
  const int32_t station = m[4];
  // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
  // sign bit.
  const uint32_t code = m[7] | (m[8] << 8) | (m[9] << 16) | (static_cast<uint32_t>(m[10]) << 24);
  // A handler set from outside takes precedence over the program's own.
  ExtYugCommands& commands = commands_ ? *commands_ : *program_;
  std::string text;
  const bool decoded = commands.Decode(station, code, text);
  if (!decoded) {
    // With the check on, an undecodable command is reported and goes no further. With it off, it
    // is relayed raw, except in trainer mode.
    if (ProfileReadBool("управление", "ПроверкаКомандИзвне", true)) {
      Mprintf("Ошибка в команде: %s (команда %X)", text.c_str(), code);
      return;
    }
    // A command that did not decode is never executed; toward the field
    // the raw code still goes to the station's channel.
    if (trainer_) return;
    RelayIfServed(commands, station, code, client);
    return;
  }
  // A trainer runs the decoded records in the model; otherwise the raw code goes to the station's
  // channel.
  if (trainer_)
    commands.Execute(client);
  else
    RelayIfServed(commands, station, code, client);
}

void ExtYugLink::RelayIfServed(ExtYugCommands& commands, int32_t station, uint32_t code, const std::string& client) {
  // The raw code passes no road: it goes only to a station the link
  // serves, as the road admits the link's executed commands.
  for (const ExtYugStationEntry& e : stations_)
    if (station != 0 && NumberOf(e.station) == station) {
      commands.Relay(station, code);
      return;
    }
  LogError("Команда внешнего АРМ %s отвергнута: нет прав", client.c_str());
}

void ExtYugLink::Stop() {
  StopThread();
  // The served list is cleared by a link that set it, not by one that never became active.
  if (active_) SetOutsideLinkStations({});
  stations_.clear();
  active_ = false;
}

void ExtYugLink::StopThread() {
  // Ownership leaves the member first, so a second call, for instance Stop() followed by the
  // destructor, finds nothing to do.
  std::unique_ptr<ExtYug_Thread> thread = std::move(thread_);
  if (thread) {
    thread->RequestStop();
    try {
      thread->Join();
      thread.reset();
    } catch (const std::exception&) {
      DebugTrace().PrintFmt("Исключение %s %d", "ExtYug_interface", 542);
    }
  }
}

// ---- The program's link ----

namespace {
const GameSlot<ExtYugLink> kExtYugLink("Yug link");
}  // namespace

ExtYugLink& TheExtYugLink() { return *kExtYugLink; }

bool ExtArmsLinkInit() { return TheExtYugLink().Init(); }
void ExtYugStationChanged(int32_t code) { TheExtYugLink().StationChanged(code); }
void ExtArmsLinkPoll() { TheExtYugLink().Poll(); }
void ExtArmsCommandCheck() { TheExtYugLink().CommandCheck(); }
void ExtArmsLinkStop() { TheExtYugLink().Stop(); }
std::vector<uint8_t> ExtYugBuildData(int32_t code) { return TheExtYugLink().BuildData(code); }
void ExtYugPost(ExtYug_Thread* thread, const std::vector<uint8_t>& message) {
  // There is no thread before Init() or when no listed station is known; the message is then
  // dropped.
  if (thread) thread->Post(message);
}
bool ExtYugTakeReceived(ExtYug_Thread* thread, uint8_t (&out)[kYugCommandSize]) {
  return thread && thread->TakeReceived(out);
}
