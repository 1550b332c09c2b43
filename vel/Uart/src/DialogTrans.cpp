#include "Uart/DialogTrans.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcDialog.h"
#include "platform/tick.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/crc.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"

namespace {
constexpr const char* kSection = "Диалог-Транс";
constexpr const char* kCirclePrefix = "Круг_";
constexpr uint16_t kNoBit = 0xF0F9;

std::unique_ptr<DialogTransSender>& Held() {
  static std::unique_ptr<DialogTransSender> sender;
  return sender;
}

// The prefix compared without regard to case: the Cyrillic letters of the
// settings' code page as well as the Latin ones.
char Lower1251(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0xC0 && u <= 0xDF) return static_cast<char>(u + 0x20);
  if (u == 0xA8) return static_cast<char>(0xB8);
  return static_cast<char>(std::tolower(u));
}
bool IsCircleKey(const std::string& name) {
  const size_t n = std::strlen(kCirclePrefix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower1251(name[i]) != Lower1251(kCirclePrefix[i])) return false;
  return true;
}

void Put16(std::vector<uint8_t>& p, uint32_t v) {
  p.push_back(static_cast<uint8_t>(v));
  p.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& p, uint32_t v) {
  Put16(p, v);
  Put16(p, v >> 16);
}
}  // namespace

bool DialogTransConfigured() {
  for (const std::string& name : ProfileListNames(kSection))
    if (IsCircleKey(name)) return true;
  char channel[100] = {};
  ProfileReadString(kSection, "ПоездныеПосылки", "", channel, sizeof channel);
  return channel[0] != 0;
}

DialogTransSender::DialogTransSender() { UartParamParse(); }

DialogTransSender& DialogTransSender::Instance() {
  std::unique_ptr<DialogTransSender>& s = Held();
  if (!s) s.reset(new DialogTransSender());
  return *s;
}

bool DialogTransSender::Exists() { return Held() != nullptr; }
void DialogTransSender::Shutdown() { Held().reset(); }

void DialogTransSender::UartParamParse() {
  circles_.clear();
  for (const std::string& key : ProfileListNames(kSection)) {
    if (!IsCircleKey(key)) continue;
    char value[256] = {};
    ProfileReadString(kSection, key.c_str(), "?", value, sizeof value);
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = value;; ++p) {
      if (*p == ',' || *p == 0) {
        if (fields.size() < 5) fields.push_back(field);
        field.clear();
        if (*p == 0) break;
      } else {
        field += *p;
      }
    }
    DialogTransCircle c{};
    const bool enough = fields.size() >= 3;
    if (enough) {
      c.key = static_cast<uint16_t>(std::atoi(fields[0].c_str()));
      c.subscriberBase = std::atoi(fields[1].c_str());
    }
    if (!enough || std::atoi(fields[0].c_str()) == 0 || c.subscriberBase == 0) {
      char text[512];
      std::snprintf(text, sizeof text, "Не удалось разобрать параметр\n[%s]\n%s=%s\nПараметр игнорируется.", kSection,
                    key.c_str(), value);
      wl::MessageBox(wl::kNoHandle, text, "Предупреждение", 0x00040000u /* MB_TOPMOST */);
      continue;
    }
    std::snprintf(c.name, sizeof c.name, "%.99s", fields[2].c_str());
    if (fields.size() >= 5) {
      c.startCode = std::atoi(fields[3].c_str());
      c.endCode = std::atoi(fields[4].c_str());
    }
    circles_.push_back(c);
  }
  char channel[100] = {};
  ProfileReadString(kSection, "ПоездныеПосылки", "", channel, sizeof channel);
  channel_ = channel;
}

bool DialogTransSender::DialogTransFindCircle(uint32_t key, int32_t& subscriberBase) const {
  for (const DialogTransCircle& c : circles_)
    if (c.key == key) {
      subscriberBase = c.subscriberBase;
      return true;
    }
  return false;
}

int32_t DialogOccupancySignal(uint16_t subscriber, uint16_t bit) {
  if (bit == kNoBit) return 0;
  const int32_t s = static_cast<int32_t>(subscriber) - 1;
  // The remainder keeps the sign of s - 1, as C's does.
  return (bit % 64) + 60 * (bit / 64) + 460 * (s % 4) - 459;
}

DialogTransEntry DialogTransEntryOf(const DialogTrainUnit& u) {
  DialogTransEntry e{};
  e.id = u.id;
  e.systemNumber = static_cast<uint16_t>(u.address * 2 + (u.parity != 2 ? 1 : 0));
  e.actualNumber = static_cast<uint16_t>(u.trainNumber);
  e.stationCode = u.stationCode;
  e.occupancy = DialogOccupancySignal(u.tsSubscriber, u.tsBit);
  if (u.sectionKind != 1)
    e.objectType = 0;
  else if (u.hasRecord20000)
    e.objectType = 1;
  else if (u.sectionSubKind == 1)
    e.objectType = 4;
  else
    e.objectType = u.linkedRecordTest ? 2 : 3;
  // Five characters over the name and the field after it, which is 0 again.
  char name[6] = {};
  std::strncpy(name, u.sectionName.c_str(), 5);
  std::memcpy(e.objectName, name, 4);
  e.zero = 0;
  return e;
}

void DialogTransSender::DialogTransRefresh() {
  entries_.clear();
  for (const DialogTrainUnit& u : UartPartners().TrainUnits())
    if (u.headSection != 0 && u.stationCode != 0) {
      DialogTransEntry e = DialogTransEntryOf(u);
      entries_.push_back(e);
    }
}

std::vector<uint8_t> DialogTransSender::Packet() const {
  std::vector<uint8_t> p;
  const DialogTransCircle* first = circles_.empty() ? nullptr : &circles_.front();
  Put16(p, 0xFE01);
  Put16(p, 0);
  Put32(p, first ? static_cast<uint32_t>(first->startCode) : 0);
  Put32(p, first ? static_cast<uint32_t>(first->endCode) : 0);
  p.insert(p.end(), 40, 0);
  const int count = std::min<int>(static_cast<int>(entries_.size()), kDialogMaxRecords);
  Put16(p, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    const DialogTransEntry& e = entries_[static_cast<size_t>(i)];
    Put16(p, e.systemNumber);
    Put16(p, e.actualNumber);
    Put16(p, 0);
    Put32(p, static_cast<uint32_t>(e.stationCode));
    Put32(p, static_cast<uint32_t>(e.occupancy));
    p.insert(p.end(), 6, 0);
    Put16(p, e.objectType);
    char name[14] = {};
    std::memcpy(name, e.objectName, 4);
    // The fifth character stood over the zero field of the entry.
    p.insert(p.end(), name, name + 14);
  }
  return p;
}

int DialogTransSender::DialogTransSendStep(uint32_t now) {
  if (now - lastSend_ <= kDialogSendPeriodMs && now >= lastSend_) return -1;
  lastSend_ = now;
  DialogTransRefresh();
  const std::vector<uint8_t> packet = Packet();
  if (ProfileReadBool(kSection, "отладка", false)) {
    D_Xprintf& trace = DebugTrace();
    for (const std::string& line :
         DialogPacketDump(packet.data(), static_cast<int>(packet.size()), static_cast<uint32_t>(GameClock::Instance().Now())))
      trace.Print(line);
  }
  const int channel = UartChannelIndexByName(channel_.c_str());
  UART_ChannelRecord* record = UART_ChannelSet::Instance().At(channel);
  if (!record) return 0;
  return UartChannelSend(*record, 0, 10, packet.data(), static_cast<int>(packet.size()));
}

void DialogTransPassStep() {
  if (!DialogTransSender::Exists()) return;
  DialogTransSender& s = DialogTransSender::Instance();
  if (!s.Circles().empty()) s.DialogTransSendStep(plat::GetTickCount());
}

int DialogFrameHandler(const IO_tstamp_buffer& m, UartImage image) {
  if (!DialogTransSender::Exists()) return 0;
  qz::ByteReader r(m.data, static_cast<size_t>(std::max(m.length, 0)));
  r.Skip(2);
  const int count = r.U8();
  const uint8_t type = r.U8();
  r.Skip(64);
  const uint32_t key = r.U32();
  int32_t base = 0;
  if (!r.ok() || !DialogTransSender::Instance().DialogTransFindCircle(key, base)) return 0;
  const int subscriber = base + 1;
  // The words are read only as far as the message holds them, whatever
  // their count says.
  if (type == 4) {
    for (int i = 0; i < count && r.Has(4); ++i) {
      const uint32_t w = r.U32();
      if ((w & 0x700u) != 0x700u || !(w & 0x80000000u)) continue;
      const uint32_t v = (w >> 11) & 0xFFFFF;
      const uint32_t g = static_cast<uint32_t>(i % 23 + 1);
      const uint32_t e = static_cast<uint32_t>((subscriber & 0xFF) + i / 23 - 1) & 0xFF;
      const uint32_t word = v | g << 20 | ((e >> 4) & 7) << 25 | (e & 15) << 28;
      IO_tstamp_buffer n;
      n.fill(4, &word, 4, m.timeStamp);
      UartDecodeNeva(n, image);
    }
  } else if (type == 2) {
    for (int n = 0; n < count && r.Has(2); ++n) {
      const uint8_t first = r.U8(), second = r.U8();
      if (n < 5) continue;
      const uint8_t bytes[2] = {BitReverse8(first), BitReverse8(second)};
      UartTsRequest q;
      q.first = 16 * n;
      q.end = 16 * n + 16;
      q.data = bytes;
      q.dataBytes = 2;
      UartApplyTsBits(static_cast<uint16_t>(subscriber), 16 * n, q, image);
      ++UartTs().applications;
      ++UART_ChannelSet::Instance().telesignalsApplied;
    }
  }
  return 1;
}
