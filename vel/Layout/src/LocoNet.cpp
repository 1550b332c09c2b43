// The LocoNet opcode table, its dispatch and texts, the sends that take no
// slot and the sensor reports.
#include "Layout/LocoNet.h"

#include <cstdio>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"

namespace {

// The locomotive is looked up in the learnt slot table at the moment the text is made. The same
// message can therefore read with 0 while its slot is unknown and with the real address once a
// slot read has named it.
void DescribeSpeed(const LocoNetMessage& m, std::string& out) {
  char text[64];
  std::snprintf(text, sizeof text, " слота %d(лок %d)=%d", m.data[1], LocoNetSlotLoco(m.data[1]), m.data[2]);
  out += text;
}

void DescribeDirection(const LocoNetMessage& m, std::string& out) {
  char text[64];
  std::snprintf(text, sizeof text, " слот %d(лок %d) %s", m.data[1], LocoNetSlotLoco(m.data[1]),
                (m.data[2] & kLocoForward) ? "вперед" : "назад");
  out += text;
}

// Undoes the packing of LocoNetSwitchRequest: the low four bits of byte 2 are the address's high
// part, byte 1 its low seven bits, and the wire counts from 0. Data bytes 47h 31h give 1 * 128 +
// 71 + 1 = 200, 'c', On.
void DescribeSwitch(const LocoNetMessage& m, std::string& out) {
  char text[64];
  std::snprintf(text, sizeof text, " %d%c=%s", (m.data[2] & 0x0F) * 128 + m.data[1] + 1,
                (m.data[2] & 0x20) ? 'c' : 't', (m.data[2] & 0x10) ? "On" : "Off");
  out += text;
}

void DescribeSensor(const LocoNetMessage& m, std::string& out) {
  // LocoNetSensorReport demands the same bit: a message without it carries no state to show or to
  // store.
  if (!(m.data[2] & 0x40)) {
    out += "---";
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, " %d=%s", LocoNetSensorId(m), (m.data[2] & 0x10) ? "ON" : "OFF");
  out += text;
}

void DescribeMove(const LocoNetMessage& m, std::string& out) {
  char text[80];
  std::snprintf(text, sizeof text, " источник=%02Xh(%d), приемник=%02Xh(%d)", m.data[1], m.data[1], m.data[2],
                m.data[2]);
  out += text;
}

void DescribeSlotRequest(const LocoNetMessage& m, std::string& out) {
  char text[64];
  std::snprintf(text, sizeof text, " слот %d(лок %d)", m.data[1], LocoNetSlotLoco(m.data[1]));
  out += text;
}

void DescribeAddressRequest(const LocoNetMessage& m, std::string& out) {
  char text[32];
  std::snprintf(text, sizeof text, " лок.%d", m.data[2]);
  out += text;
}

// Reads bytes 3 to 9: only a whole slot read is described.
void DescribeSlotRead(const LocoNetMessage& m, std::string& out) {
  if (m.length != 14) return;
  char text[128];
  std::snprintf(text, sizeof text, "лок.%d , направл.=%s , скор.=%d , state=%02Xh", m.data[9] * 128 + m.data[4],
                (m.data[6] & kLocoForward) ? "вперед" : "назад", m.data[5], m.data[3]);
  out += text;
}

// Each row holds the opcode, a short name or null, the full description, a receive handler or
// null, and a describer or null. Rows are found by opcode, so their order is free, but the first
// match wins and a second row for one opcode would never be reached. More rows than
// kLocoNetOpcodeCount do not compile; fewer leave zeroed records at the end.
constexpr LocoNetOpcode kTable[kLocoNetOpcodeCount] = {
    {0x81, nullptr, "Мастер занят", nullptr, nullptr},
    {0x82, nullptr, "Питание выключено", nullptr, nullptr},
    {0x83, nullptr, "Питание включено", nullptr, nullptr},
    {0x85, "Отключить тягу", "Отключить тягу (СТОП)", nullptr, nullptr},
    {0xA0, "Скорость", "Установка скорости для слота", nullptr, DescribeSpeed},
    {0xA1, "Направление", "Установка  для слота функ.бит (направление, свет и т.п.)", nullptr, DescribeDirection},
    {0xA2, "Звук", "Установка звука для слота", nullptr, nullptr},
    {0xB0, "Команда", "Запрос стрелочной функции.", nullptr, DescribeSwitch},
    {0xB1, nullptr, "Возврат состояния сенсоров", nullptr, nullptr},
    {0xB2, "Сенсор", "Входное состояние сенсоров.Отчет модуля обратной связи.", LocoNetSensorReport,
     DescribeSensor},
    {0xB4, nullptr, "Длинный опрос.Ответ на запросы.", nullptr, nullptr},
    {0xB5, nullptr, "Запись состояния в слот", nullptr, nullptr},
    {0xB6, nullptr, "Установка функц.бит в связанном вверх слоте", nullptr, nullptr},
    {0xB8, nullptr, "Отсоединить слот 1 от слота 2", nullptr, nullptr},
    {0xB9, nullptr, "Присоединить слот 1 к слоту 2", nullptr, nullptr},
    {0xBA, "Инициация", "перенести слот источник в слот приемник", nullptr, DescribeMove},
    {0xBB, "Запрос", "Запрос данных/статуса слота ", nullptr, DescribeSlotRequest},
    {0xBC, nullptr, "Запрос состояния стрелки ", nullptr, nullptr},
    {0xBD, nullptr, "Запрос состояния стрелки с функцией опроса", nullptr, nullptr},
    {0xBF, nullptr, "Запрос адреса локомотива", nullptr, DescribeAddressRequest},
    {0xE5, nullptr, "Перенос 8 байт ", nullptr, nullptr},
    {0xE7, "Чтение данных ", "Чтение данных со слота (10 байт данных/ 14 байт сообщение)", LocoNetSlotRead,
     DescribeSlotRead},
    {0xED, nullptr, "Посылка n-байтного пакета немедленно ", nullptr, nullptr},
    {0xEF, "Запись данных ", "Запись данных в слот (10 байт данных/ 14 байт сообщение)", nullptr, nullptr},
};

const LocoNetOpcode* RecordOf(uint8_t opcode) {
  for (const LocoNetOpcode& r : kTable)
    if (r.opcode == opcode) return &r;
  return nullptr;
}

void (*g_pollTimerStarter)(unsigned) = nullptr;

// The callers list the opcode and data bytes only; the checksum byte is not among them.
void SendBytes(std::initializer_list<uint8_t> bytes) { LocoNetSend(LocoNetMessage::Build(bytes)); }

}  // namespace

const LocoNetOpcode* LocoNetOpcodeTable() { return kTable; }

// True means that the message was valid and its opcode is in the table, not that anything was done
// with it: only 0xB2 and 0xE7 have a receive handler.
bool LocoNetDispatch(const LocoNetMessage& message) {
  if (!message.IsValid()) return false;
  const LocoNetOpcode* record = RecordOf(message.data[0]);
  if (!record) return false;
  if (record->receive) record->receive(message);
  return true;
}

// An invalid message and an unlisted opcode give the same text. Otherwise the short name, where
// there is one, stands in for the description, and the describer appends the values to it.
std::string LocoNetDescribe(const LocoNetMessage& message) {
  const LocoNetOpcode* record = message.IsValid() ? RecordOf(message.data[0]) : nullptr;
  if (!record) return "Ошибка КС";
  std::string text = record->shortName ? record->shortName : record->description;
  if (record->describe) record->describe(message, text);
  return text;
}

void LocoNetSend(const LocoNetMessage& message) {
  if (message.length <= 0) return;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  // The message goes out on every channel set up for LocoNet, not just the first. With no such
  // channel it is dropped without notice, as the function returns nothing.
  for (int i = 0; i < set.Count(); ++i) {
    UART_ChannelRecord* record = set.At(i);
    if (record && record->description.protocol == kLocoNetProtocol)
      UartChannelSend(*record, 0, kLocoNetProtocol, message.data, message.length);
  }
}

void InstallLocoNetReceiver() { SetLocoNetReceiver(LocoNetDispatch); }

void LocoNetPowerOn() { SendBytes({0x83}); }
void LocoNetPowerOff() { SendBytes({0x82}); }
void LocoNetSendBusy() { SendBytes({0x81}); }
void LocoNetRequestClockSlot() { SendBytes({0xBB, 0x7B, 0x00}); }

void SetLocoNetPollTimerStarter(void (*start)(unsigned)) { g_pollTimerStarter = start; }

void LocoNetStart() {
  LocoNetPowerOn();
  LocoNetSendBusy();
  LocoNetRequestClockSlot();
  // Without an installed starter the three messages above still go out, but no polling begins.
  if (g_pollTimerStarter) g_pollTimerStarter(kLocoNetPollMs);
}

// Sends the output's "on" message and straight after it the "off" one, which differs only in bit
// 10h. Address 200 with 'c' becomes a = 199, low byte 47h and high part 1 | 20h = 21h, so B0 47 31
// goes first and B0 47 21 second. The limit of 2048 is what seven low and four high bits can hold.
// Anything out of range sends nothing and returns false.
bool LocoNetSwitchRequest(int address, char direction) {
  if (address < 1 || address > 2048 || (direction != 'c' && direction != 't')) return false;
  const int a = address - 1;
  const uint8_t high = static_cast<uint8_t>(((a >> 7) & 0x0F) | (direction == 'c' ? 0x20 : 0));
  SendBytes({0xB0, static_cast<uint8_t>(a & 0x7F), static_cast<uint8_t>(high | 0x10)});
  SendBytes({0xB0, static_cast<uint8_t>(a & 0x7F), high});
  return true;
}

uint16_t LocoNetSensorId(const LocoNetMessage& m) {
  const int in1 = m.data[1], in2 = m.data[2];
  // Bit 20h is the lowest bit of the input number, byte 1 the next seven and the low four bits of
  // byte 2 the top. The result keeps the group of 16 in its high byte and the input within the
  // group in its low byte. Bytes 05h 61h give n = 1 + 10 + 256 = 267, group 16, input 11, so the
  // id is 16 * 256 + 11 = 4107.
  const int n = ((in2 & 0x20) ? 1 : 0) + in1 * 2 + (in2 & 0x0F) * 256;
  return static_cast<uint16_t>((n / 16) * 256 + n % 16);
}

int LocoNetSensorState(const LocoNetMessage& m) { return (m.data[2] & 0x10) ? 1 : 0; }

// Keeps the last state of each sensor and logs a trigger on the first report and on each change.
// The length is tested first because the bits that matter sit in byte 2.
void LocoNetSensorReport(const LocoNetMessage& message) {
  if (message.length < 4 || !(message.data[2] & 0x40)) return;
  const uint16_t id = LocoNetSensorId(message);
  const int state = LocoNetSensorState(message);
  auto& sensors = kLocoNetTablesSlot->sensors;
  const auto known = sensors.find(id);
  bool report = true;
  if (known == sensors.end()) {
    sensors.emplace(id, state);
  } else if (known->second != state) {
    known->second = state;
  } else {
    // A repeat of the known state is logged only when the panel is of this kind; the table needs
    // no update then.
    report = layout_hardware_kind(kLayoutQueryPanel) == kPanelKindBrisal;
  }
  if (report) LogSensorTrigger(id, state);
}
