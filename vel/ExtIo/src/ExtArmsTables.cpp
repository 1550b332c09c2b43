// The printouts of the TS transfer: per station the transfer table (which
// object's bits lie where on the pages of 64 bits, with their state labels)
// and the signal table (the designation of every bit in the bit image).
#include <cstdio>
#include <string>
#include <vector>

#include "ExtIo/ExtArmsTransfer.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/o_base.h"

namespace {

// One group fills one page of the transfer table. The transfer itself packs with the same 64, so
// the two values must change together or the printed positions stop matching the images.
constexpr unsigned kGroupBits = 64;

// The runs of dashes have the widths of the row format below (4, 9, 9, 9, 12 and 12 characters),
// so a changed column needs both edited.
const char* const kTransferRule = "----|---------|---------|---------|------------|------------|-----------------------";
// Its columns are those of the row format of the signal table: 5, 24, 12, 9 and 10 characters,
// then the remarks.
const char* const kSignalRule = "-----¦------------------------¦------------¦---------¦----------¦-----------";

// One object of the station as the tables see it.
struct TableObject {
  std::string name;  // without its station character
  int type = 0;
  // Tested bit by bit (1, 2, 4, 8) to choose the wording; several bits may be set, so the order of
  // the tests decides.
  uint8_t nature = 0;
  bool found = false;     // its record was read
  long slaves = 0;
  int colours[3] = {-1, -1, -1};  // the lamp colour of the states with code 0, 1, 2 (-1 none)
  unsigned width = 0;
  unsigned bit = 0;  // its first bit in the image
};

// Record fields are plain chars, which may be signed; going through uint8_t keeps values from 128
// up from turning negative before they are compared or used as an index.
uint8_t U8(char c) { return static_cast<uint8_t>(c); }

// The objects of the station's slice that take bits, laid out as the
// images are: no 2-bit object crosses a group, every 1-bit object counts.
bool Layout(int32_t number, std::vector<TableObject>& objects, size_t& sliceCount) {
  // False, with nothing laid out, when the station is unknown, its slice is empty or reversed, or
  // the slice reaches past the model memory.
  const StationRecord* s = StationRecordByIndex(number);
  ModelMemory& memory = ModelMemory::Instance();
  if (!s || s->FirstIndex <= 0 || s->LastIndex < s->FirstIndex ||
      static_cast<uint32_t>(s->LastIndex) >= memory.Count())
    return false;
  // Counts every index of the slice, also those that take no bits; the closing line of both tables
  // sets it against the number of objects laid out.
  sliceCount = static_cast<size_t>(s->LastIndex - s->FirstIndex + 1);
  unsigned bit = 0;
  for (int32_t i = s->FirstIndex; i <= s->LastIndex; ++i) {
    const unsigned width = memory.BitCounts()[static_cast<size_t>(i)];
    if (width != 1 && width != 2) continue;
    // With 63 one-bit objects before it, a two-bit object would start at bit 63; that bit is left
    // unused and the object takes bits 64 and 65.
    if (width == 2 && bit % kGroupBits == kGroupBits - 1) ++bit;
    TableObject o;
    o.width = width;
    o.bit = bit;
    bit += width;
    const uint32_t address =
        static_cast<size_t>(i) < memory.RecordAddresses().size() ? memory.RecordAddresses()[static_cast<size_t>(i)] : 0;
    // An object without a record address keeps its place with an empty name, since dropping it
    // would shift the positions of all objects after it.
    if (address) {
      const o_base element(address);
      o.found = true;
      o.name = element.BaseName();
      o.type = U8(element.OBJTYPE);
      o.nature = U8(element.OBJ_NATURE);
      o.slaves = element.SlaveCount();
      const int count = U8(element.STAT_COUNT);
      // The count comes from the record, so it is also held to the size of the STATE array.
      for (int k = 0; k < count && k < static_cast<int>(sizeof element.STATE / sizeof element.STATE[0]); ++k) {
        const int code = U8(element.STATE[k].CODE);
        // The first state with a given code sets the colour and later ones with the same code are
        // ignored; codes above 2 have no place in the array.
        if (code <= 2 && o.colours[code] < 0) o.colours[code] = U8(element.STATE[k].ICCLR);
      }
    }
    objects.push_back(o);
  }
  return true;
}

// A colour of -1 (no state with that code) or above 15 gives an empty text, so callers need no
// check of their own.
const char* Colour(const char* const (&names)[16], int colour) {
  return colour >= 0 && colour < 16 ? names[colour] : "";
}

// The transfer table's labels of an object's first and second bit.
void TransferLabels(const TableObject& o, std::string& first, std::string& second) {
  static const char* const kNames[16] = {"Ч", "С", "З", "Г", "К", "сирен", "корич", "св.серый",
                                         "серый", "С", "З", "Г", "К", "св.сирен", "Ж", "Б"};
  // Bit 4 goes before bit 1 and bit 1 before bit 2; without any of them the lamp colours serve.
  // The first label takes the colour of code 2, because the first bit sent is state bit 1: colours
  // 2 for code 1 and 4 for code 2 give "К" and then "З".
  if (o.nature & 4) first = "+", second = "-";
  else if (o.nature & 1) first = "Б", second = "К";
  else if (o.nature & 2) first = "закр", second = "откр";
  else first = Colour(kNames, o.colours[2]), second = Colour(kNames, o.colours[1]);
}

// The signal table's designations and labels of an object's two bits (the
// first is state bit 1, the second state bit 0).
void SignalTexts(const TableObject& o, std::string (&designation)[2], std::string (&label)[2]) {
  static const char* const kNames[16] = {"Ч", "С", "З", "Г", "К", "?Сирен", "?Кор", "?СвСер",
                                         "?ТемСер", "С", "З", "Г", "К", "?СвСир", "Ж", "Б"};
  // The lamp colours are the default; the branches below replace them only where the meaning of a
  // bit fixes its label.
  label[0] = Colour(kNames, o.colours[2]);
  label[1] = Colour(kNames, o.colours[1]);
  const auto both = [&](const char* a, const char* b) { designation[0] = a, designation[1] = b; };
  if (o.nature & 4) {
    both("Стрелка (минус)", "Стрелка (плюс)");
    label[0] = "Ж", label[1] = "З";
  } else if ((o.nature & 1) && o.found) {
    both("Путь в маршруте", "Путь занят");
  } else if ((o.type == 11 || o.type == 12) && (o.nature & 8)) {
    both("-", "Путь занят (К1)");
    label[1] = "К";
  } else if ((o.nature & 1) && o.slaves > 0) {
    both("ИУ в маршруте", "ИУ занят");
  } else if (o.nature & 1) {
    both("БУ в маршруте", "БУ занят");
  } else if ((o.nature & 2) && o.type == 7) {
    both("Поездн. светофор закрыт", "Поездн. светофор открыт");
  } else if ((o.nature & 2) && o.type == 6) {
    both("Маневр. светофор закрыт", "Маневр. светофор открыт");
  } else if ((o.nature & 2) && o.type == 8) {
    both("Пригл. светофор закрыт", "Пригл. светофор открыт");
  } else if (o.type == 14 && (o.nature & 8)) {
    both("Маршрут", "Маршрут");
  } else {
    both("Лампа", "Лампа");
  }
}

// Lines longer than 399 bytes are cut by snprintf. The arguments go straight to a printf format,
// so strings must be passed as c_str() and integers with the type the format names.
std::string Format(const char* format, auto... args) {
  char line[400];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

}  // namespace

std::vector<std::string> ExtArmsTransferTableLines(int32_t code, int32_t number) {
  std::vector<TableObject> objects;
  size_t sliceCount = 0;
  std::vector<std::string> lines;
  // A station that cannot be laid out gives no lines at all, not even a heading.
  if (!Layout(number, objects, sliceCount)) return lines;
  const std::string name = StationDisplayName(code);
  const auto heading = [&](unsigned page) {
    lines.push_back(Format(" Таблица ТС для станции %s (ЕСР=%d, код абонента=%d ) страница %u", name.c_str(),
                           static_cast<int>(code), static_cast<int>(number), page));
    lines.push_back("");
    lines.push_back("----|---------|---------|---------|------------|------------------------------------");
    lines.push_back("  N |   имя   | номер   |состояние|          адрес          |                       ");
    lines.push_back(" п/п| объекта | группы  | объекта |------------|------------|       Примечание      ");
    lines.push_back(Format("    |         |         |         | пульт-табло|   XS%02u     |                       ", page));
    lines.push_back(kTransferRule);
  };
  unsigned page = 1;
  heading(page);
  for (const TableObject& o : objects) {
    // The page follows from the first bit alone and holds for both bits, since Layout lets no
    // object cross a group: bit 64 is row 1 of page 2.
    const unsigned group = o.bit / kGroupBits + 1;
    while (page < group) {
      // The object starts the next page.
      lines.push_back(kTransferRule);
      lines.push_back("\f");
      lines.push_back("");
      lines.push_back("");
      heading(++page);
    }
    std::string labels[2];
    TransferLabels(o, labels[0], labels[1]);
    for (unsigned k = 0; k < o.width; ++k) {
      // The labels describe the two bits of a pair, so a one-bit object prints an empty state
      // column.
      const std::string& label = o.width == 1 ? std::string() : labels[k];
      lines.push_back(Format(" % 2u |%9s|   %02u    | %7s |   ......   | XS%02u-...   |", (o.bit + k) % kGroupBits + 1,
                             k == 0 ? o.name.c_str() : "", page, label.c_str(), page));
    }
  }
  lines.push_back(kTransferRule);
  lines.push_back(Format(" Из %d объектов передается только %d !!!", static_cast<int>(sliceCount),
                         static_cast<int>(objects.size())));
  return lines;
}

std::vector<std::string> ExtArmsSignalTableLines(int32_t code, int32_t number) {
  std::vector<TableObject> objects;
  size_t sliceCount = 0;
  std::vector<std::string> lines;
  if (!Layout(number, objects, sliceCount)) return lines;
  lines.push_back(Format(" Таблица ТС для станции %s (ЕСР=%d, код абонента=%d ) ", StationDisplayName(code).c_str(),
                         static_cast<int>(code), static_cast<int>(number)));
  lines.push_back("");
  lines.push_back(kSignalRule);
  lines.push_back("  N  ¦  Обозначение сигналов  ¦Наименование¦состояние¦ Смещение ¦           ");
  lines.push_back(" п/п ¦      в системе ДК      ¦   объекта  ¦ объекта ¦в битовом ¦ Примечание");
  lines.push_back("     ¦                        ¦            ¦         ¦ массиве  ¦           ");
  lines.push_back(kSignalRule);
  // The next bit to print. It runs from 0, as the offset column shows it, while the number column
  // shows bit + 1.
  unsigned bit = 0;
  // Prints placeholder rows up to, but not including, the given bit, and nothing when that bit is
  // already reached.
  const auto filler = [&](unsigned upTo) {
    for (; bit < upTo; ++bit) lines.push_back(Format("% 5u¦%-24s¦%-12s¦ %7s ¦%9u ¦", bit + 1, "", "--", "", bit));
  };
  for (const TableObject& o : objects) {
    // Shows the bit that Layout skipped before a two-bit object, so that the printed offsets have
    // no gap.
    filler(o.bit);
    std::string designation[2], label[2];
    SignalTexts(o, designation, label);
    for (unsigned k = 0; k < o.width; ++k) {
      // A 1-bit object's bit is state bit 0: the second designation.
      const unsigned which = o.width == 1 ? 1 : k;
      lines.push_back(Format("% 5u¦%-24s¦%-12s¦ %7s ¦%9u ¦", bit + 1, designation[which].c_str(), o.name.c_str(),
                             label[which].c_str(), bit));
      ++bit;
    }
  }
  // The rest of the last group.
  filler((bit + kGroupBits - 1) / kGroupBits * kGroupBits);
  lines.push_back(kSignalRule);
  lines.push_back("\f");
  lines.insert(lines.end(), 5, "");
  lines.push_back(Format(" Из %d объектов передается только %d !!!", static_cast<int>(sliceCount),
                         static_cast<int>(objects.size())));
  return lines;
}
