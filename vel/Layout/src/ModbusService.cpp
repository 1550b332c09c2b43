// The operator's service command of the Modbus hardware: a letter, a
// controller, a module and up to ten numbers exercise one module by hand.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Layout/Modbus.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace {

// Ten numbers are accepted, though the light and rail commands use at most the first eight.
constexpr int kMostNumbers = 10;
constexpr int kDataBytes = 8;

struct ServiceCommand {
  char letter = 0;
  int controller = 0;
  int module = 0;
  std::vector<int> numbers;
};

// A decimal number or a 0x hexadecimal one, 0..255, the whole token.
bool ReadByteNumber(const std::string& token, int& out) {
  // Accepts "31", "0x1F" and "0X1f" alike. Signs, a bare "0x" and trailing characters are refused,
  // and out is written only on success.
  size_t i = 0;
  int base = 10;
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    base = 16;
    i = 2;
  }
  // At most four digits, leading zeros included, so the value stays below 65536 and can't overflow
  // before the range check.
  if (i >= token.size() || token.size() - i > 4) return false;
  int value = 0;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * base + digit;
  }
  if (value > 255) return false;
  out = value;
  return true;
}

// Splits on white space and checks every token. "S 3 0x10 138 4" gives letter s, controller 3,
// module 16 and the numbers 138 and 4. On failure out may be partly filled, so the caller must
// drop it.
bool Parse(const std::string& text, ServiceCommand& out) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  // Letter, controller and module are required, which with ten numbers makes 3 to 13 tokens.
  if (tokens.size() < 3 || tokens.size() > 3 + kMostNumbers || tokens[0].size() != 1) return false;
  char letter = tokens[0][0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (std::string("lrspb").find(letter) == std::string::npos) return false;
  out.letter = letter;
  if (!ReadByteNumber(tokens[1], out.controller) || out.controller < 1) return false;
  // Module addresses start at 2, the lowest MakeModule accepts.
  if (!ReadByteNumber(tokens[2], out.module) || out.module < 2) return false;
  for (size_t i = 3; i < tokens.size(); ++i) {
    int n = 0;
    if (!ReadByteNumber(tokens[i], n)) return false;
    out.numbers.push_back(n);
  }
  return true;
}

void InfoBox(const char* text, const char* caption) {
  wl::MessageBox(wl::kNoHandle, text, caption, wl::MB_OK | wl::MB_ICONINFORMATION);
}

// Reads the buttons now instead of waiting for the timer. The GetElement call makes the module if
// needed and fails if the address holds another kind or the controller is of the wrong type; once
// it has passed, FindModule can't return null.
void Buttons(ModbusContr& c, uint8_t module) {
  if (c.GetElement(module, 128, 0, kModbusButton) == nullptr) return;
  ModbusModul* m = c.FindModule(module);
  m->Poll();
  // Brings the button states in line with the image that is about to be shown.
  for (const auto& e : m->Elements()) e->Update();
  const std::vector<uint8_t>& image = m->Image();
  char text[96];
  std::snprintf(text, sizeof text, "кнопки модуль 0x%X =0x%X 0x%X 0x%X", module, image[0], image[1], image[2]);
  InfoBox(text, "Пульт");
}

// One data byte goes to each of registers 0-7, then the pole gets the same bytes and takes the
// first five. "l 1 5 4" writes 4 to register 0, 0 to registers 1-7, and 4 0 0 0 0 to registers
// 8-12.
void Lights(ModbusContr& c, uint8_t module, const uint8_t (&data)[kDataBytes]) {
  for (uint8_t r = 0; r < 8; ++r)
    if (ModbusElem* light = c.GetElement(module, r, kModbusWholeRegister, kModbusLightSimple)) light->Set({data[r]});
  if (ModbusElem* pole = c.GetElement(module, 8, kModbusWholeRegister, kModbusLightPole))
    pole->Set(std::vector<uint8_t>(data, data + kDataBytes));
}

// Each number is a bit pattern for one register, starting at 128. With the single number 5 the
// lamps at bits 0 and 2 of register 128 go on, its other lamps go off, and registers 129 and 130
// stay as they are. Bits without a lamp are skipped by FindElement.
void Lamps(ModbusContr& c, uint8_t module, const std::vector<int>& numbers) {
  if (c.GetElement(module, 128, 0, kModbusLamp) == nullptr) return;
  ModbusModul* m = c.FindModule(module);
  const size_t count = std::min<size_t>(numbers.size(), 3);
  for (size_t i = 0; i < count; ++i)
    for (uint8_t bit = 0; bit < 8; ++bit)
      if (ModbusElem* lamp = m->FindElement(static_cast<uint8_t>(128 + i), bit))
        lamp->Set({static_cast<uint8_t>((numbers[i] >> bit) & 1)});
  char text[48];
  std::snprintf(text, sizeof text, "лампы модуль 0x%X ", module);
  InfoBox(text, "Пульт");
}

// Clears the module, applies a direction to each rail, reads the result back and shows it rail by
// rail. The input 0 means off, 1 plus, and other values minus: "r 1 2 1 0 2" sets rail 0 to 1,
// rail 1 to 0 and rail 2 to 0x81, with rails 3-5 off.
void Rails(ModbusContr& c, uint8_t module, const uint8_t (&data)[kDataBytes]) {
  if (c.GetElement(module, 0, kModbusWholeRegister, kModbusRail) == nullptr) return;
  ModbusModul* m = c.FindModule(module);
  m->Write(81, {1});
  // All 28 registers are zeroed, so state and current values from before don't appear in the
  // boxes.
  const std::vector<uint8_t> zeros(28, 0);
  ModbusModul::WriteI2C(*m, zeros.data(), 0, 28);
  for (uint8_t r = 0; r < 6; ++r)
    if (auto* rail = dynamic_cast<ModbusRail*>(m->FindElement(r, kModbusWholeRegister)))
      rail->SetDirection(data[r] == 0 ? 0 : data[r] == 1 ? 1 : -1);
  // Polled at once so that the boxes show the module after the new directions. The directions are
  // stored as commanded, so the poll already repeats them for a shorted rail.
  m->Poll();
  const std::vector<uint8_t>& image = m->Image();
  for (int r = 0; r < 6; ++r) {
    char text[192];
    // The state byte is also shown split into bit 0, current, and bit 7, short circuit.
    std::snprintf(text, sizeof text, "рельс №%d\nнапр=0x%X\n сост=0x%X (ток=%d КЗ=%d)\n тек.ток=0x%X пик.ток=0x%X", r,
                  image[r], image[6 + r], image[6 + r] & 1, (image[6 + r] >> 7) & 1, image[16 + r], image[22 + r]);
    InfoBox(text, "Состояние рельса");
  }
}

// The numbers narrow the test: none takes all 16 switches, one a register, two a single switch. "s
// 1 2 138 4" leaves only register 138 bit 4.
void Switches(ModbusContr& c, uint8_t module, const std::vector<int>& numbers) {
  if (c.GetElement(module, 137, 0, kModbusSwitch) == nullptr) return;
  ModbusModul* m = c.FindModule(module);
  int firstRegister = 137, lastRegister = 139, firstBit = 0, lastBit = 7;
  if (!numbers.empty()) firstRegister = lastRegister = numbers[0];
  if (numbers.size() > 1) firstBit = lastBit = numbers[1];
  const uint8_t value = numbers.size() > 2 ? (numbers[2] != 0 ? 1 : 0) : 1;
  for (int reg = firstRegister; reg <= lastRegister; ++reg)
    for (int bit = firstBit; bit <= lastBit; ++bit) {
      ModbusElem* sw = m->FindElement(static_cast<uint8_t>(reg), static_cast<uint8_t>(bit));
      // The ranges are wider than the module, so pairs without a switch, such as register 137 bit
      // 6, are passed over.
      if (sw == nullptr) continue;
      char text[64];
      std::snprintf(text, sizeof text, "стрелка 0x%X bit=%d\nнапр=%d", reg, bit, value);
      InfoBox(text, "Стрелка");
      sw->Set({value});
    }
}

}  // namespace

void ModbusServiceCommand(const std::string& text) {
  ServiceCommand command;
  if (!Parse(text, command)) {
    wl::MessageBox(wl::kNoHandle,
                   "Неверный ввод. \n Формат ввода \n[l][r][s][p][b] номер_контроллера номер_модуля число1 ... "
                   "числоN\n\t\tномер_контроллера от 1 до 255 номер_модуля от 2 до 255",
                   "Ввод данных", wl::MB_TASKMODAL | wl::MB_ICONERROR);
    return;
  }
  // Buttons and lamps belong to the panel controller, the other letters to the layout one. The
  // type and the controller number matter only if a controller has to be created.
  const bool panel = command.letter == 'b' || command.letter == 'p';
  // An existing controller is used as it is, whatever it answers.
  CreateModbusController(command.controller, panel ? "пульт" : "макет");
  ModbusContr* c = CurrentModbusController();
  if (c == nullptr) return;
  uint8_t data[kDataBytes] = {};
  // Numbers not given stay 0, and those after the eighth are left out. Lamps and switches get the
  // original list instead, because for them a missing number differs from a 0.
  for (size_t i = 0; i < command.numbers.size() && i < kDataBytes; ++i) data[i] = static_cast<uint8_t>(command.numbers[i]);
  const auto module = static_cast<uint8_t>(command.module);
  switch (command.letter) {
    case 'b':
      Buttons(*c, module);
      break;
    case 'l':
      Lights(*c, module, data);
      break;
    case 'p':
      Lamps(*c, module, command.numbers);
      break;
    case 'r':
      Rails(*c, module, data);
      break;
    case 's':
      Switches(*c, module, command.numbers);
      break;
    default:
      break;
  }
}
