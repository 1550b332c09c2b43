// The layout transit image (movement/TransitImage.h).
#include "movement/TransitImage.h"

#include <tinyxml.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Layout/LayoutHardware.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/MotionReset.h"
#include "platform/files.h"
#include "platform/xml_input.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

// A character's place in this string is its 6-bit value, for the encoder and the decoder alike.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Moves the store's current record to the one read, so a caller in the middle of a walk must
// finish the walk first. The result is empty for an unknown type or a failed read.
std::vector<uint8_t> ReadCurrent(DbAddr at, int type) {
  std::vector<uint8_t> bytes(TransitRecordSize(type));
  StoreTolerance hold;
  if (bytes.empty() || recstore::SetCurrentRecord(at) != recstore::kOk ||
      recstore::ReadRecord(bytes.data(), bytes.size(), type) != recstore::kOk)
    return {};
  return bytes;
}

// The record of the type made from the bytes, zero-padded; 0 when they are
// longer than the record.
DbAddr CreateRecordFromBytes(int type, const std::vector<uint8_t>& bytes) {
  const size_t size = TransitRecordSize(type);
  if (size == 0 || bytes.size() > size) return 0;
  std::vector<uint8_t> image(size, 0);
  if (!bytes.empty()) std::memcpy(image.data(), bytes.data(), bytes.size());
  StoreTolerance hold;
  DbAddr at = 0;
  // The new record's address is taken from the store's current record, so nothing may move that
  // between the two calls.
  if (recstore::CreateRecord(type, image.data(), image.size()) != recstore::kOk ||
      recstore::GetCurrentRecord(&at) != recstore::kOk)
    return 0;
  return at;
}

// The record connected last in the owner's set.
bool ConnectLast(int set, DbAddr owner, DbAddr member) {
  StoreTolerance hold;
  if (recstore::SetCurrentOwner(set, owner) != recstore::kOk) return false;
  // Stands on the last member so that Connect adds the new one behind it, which keeps the order of
  // the image. The result is not checked, so a set without members does not stop the connection.
  recstore::LastMember(set);
  return recstore::SetCurrentRecord(member) == recstore::kOk && recstore::Connect(set) == recstore::kOk;
}

// Deletes only after the record has become current; otherwise DeleteRecord would act on whatever
// record was current before.
void DeleteRecordAt(DbAddr at) {
  StoreTolerance hold;
  if (recstore::SetCurrentRecord(at) == recstore::kOk) recstore::DeleteRecord();
}

// The type is written less 10000, and UnitFromElement adds it back: typ 5 would stand for type
// 10005. The len attribute counts the bytes before TransitBase64 drops trailing zeros, so the text
// may decode to fewer.
TiXmlElement* Record(int type, const std::vector<uint8_t>& bytes) {
  auto* e = new TiXmlElement(type == recstore::PE_REC ? "PE" : "sub");
  e->SetAttribute("typ", type - 10000);
  e->SetAttribute("len", static_cast<int>(bytes.size()));
  e->LinkEndChild(new TiXmlText(TransitBase64(bytes)));
  return e;
}

std::vector<uint8_t> Decoded(const TiXmlElement& e) {
  // An element without text yields a null pointer, which must not reach std::string; a record of
  // nothing but zeros is written with empty text.
  const char* text = e.GetText();
  return TransitUnBase64(text ? text : "");
}

// The element's record padded to the type's size; false when it is longer.
bool PaddedRecord(const TiXmlElement& e, int type, std::vector<uint8_t>& out) {
  out = Decoded(e);
  const size_t size = TransitRecordSize(type);
  if (size == 0 || out.size() > size) return false;
  // Gives back the trailing zeros that TransitBase64 left out, so the record has its full size
  // again.
  out.resize(size, 0);
  return true;
}

// A decimal attribute; false when it is missing or not a whole number.
bool NumberAttribute(const TiXmlElement& e, const char* name, int64_t& out) {
  const char* text = e.Attribute(name);
  if (text == nullptr) return false;
  const std::string s(text);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up: "12a" parses as 12 but stops at the letter and is refused.
  return ec == std::errc() && p == s.data() + s.size();
}

// The image's elements: Root, PE, sub.
constexpr int kImageDepth = 3;

std::filesystem::path ImagePath() { return std::filesystem::u8path(AnsiToUtf8(MncDir() + kTransitImageName)); }

// The checksum of the composition file ties an image to it: ParseLayoutTransit refuses an image
// saved under a different checksum.
bool CompositionNumber(uint32_t& crc) {
  const std::string mnc = MncFolder();
  return !mnc.empty() && FileCrc32(mnc, &crc);
}

// Collects the addresses before anything is done with them, because work on a unit moves the
// store's current record, on which the walk depends.
std::vector<DbAddr> AllUnits() {
  std::vector<DbAddr> units;
  StoreTolerance hold;
  for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    units.push_back(at);
  }
  return units;
}

// One unit from the store: its record, then its set members, each
// locomotive's crews after it.
TransitUnit UnitFromStore(DbAddr unit) {
  TransitUnit out;
  out.record = ReadCurrent(unit, recstore::PE_REC);
  for (const CPe::Member& m : CPe(unit).Members()) {
    if (m.type != recstore::WAG_REC && m.type != recstore::LOK_REC) continue;
    out.members.push_back({m.type, ReadCurrent(m.address, m.type)});
    if (m.type != recstore::LOK_REC) continue;
    // The crews' addresses are gathered first and their records read after the set walk, since
    // ReadCurrent changes the current record between two NextMember calls.
    std::vector<DbAddr> crews;
    {
      StoreTolerance hold;
      if (recstore::SetCurrentOwner(recstore::LBR_SET, m.address) == recstore::kOk)
        for (int s = recstore::FirstMember(recstore::LBR_SET); s == recstore::kOk;
             s = recstore::NextMember(recstore::LBR_SET)) {
          DbAddr at = 0;
          recstore::GetCurrentRecord(&at);
          crews.push_back(at);
        }
    }
    for (DbAddr crew : crews) out.members.push_back({recstore::LBR_REC, ReadCurrent(crew, recstore::LBR_REC)});
  }
  return out;
}

// One unit of the image into the store. A member that cannot be made or
// connected is deleted again and left out; a crew belongs to the locomotive
// before it (every crew of a locomotive comes back to it).
void UnitIntoStore(const TransitUnit& image) {
  const DbAddr unit = CreateRecordFromBytes(recstore::PE_REC, image.record);
  if (unit == 0) return;
  // The locomotive that the next crews belong to, 0 when there is none. For locomotive, crew,
  // crew, wagon, crew, the first two crews join the locomotive; the wagon resets this to 0 and the
  // last crew is skipped.
  DbAddr locomotive = 0;
  for (const TransitRecord& member : image.members) {
    const int type = member.type;
    if (type == recstore::LBR_REC && locomotive == 0) continue;
    const bool crew = type == recstore::LBR_REC;
    const DbAddr at = CreateRecordFromBytes(type, member.bytes);
    if (at == 0 || !ConnectLast(crew ? recstore::LBR_SET : recstore::WL_SET, crew ? locomotive : unit, at)) {
      if (at != 0) DeleteRecordAt(at);
      // The crews of a locomotive left out are not given to the one before.
      if (!crew) locomotive = 0;
      continue;
    }
    if (type == recstore::LOK_REC) locomotive = at;
    if (type == recstore::WAG_REC) locomotive = 0;
  }
}

// One unit's element: false when its record does not fit.
bool UnitFromElement(const TiXmlElement& pe, TransitUnit& out) {
  if (!PaddedRecord(pe, recstore::PE_REC, out.record)) return false;
  bool locomotive = false;
  for (const TiXmlElement* sub = pe.FirstChildElement("sub"); sub; sub = sub->NextSiblingElement("sub")) {
    int64_t typ = 0;
    // The range is checked before the addition and the cast, so a huge number in the file can
    // neither overflow nor be cut down to a valid type.
    if (!NumberAttribute(*sub, "typ", typ) || typ < -20000 || typ > 20000) continue;
    const int type = static_cast<int>(typ + 10000);
    if (type != recstore::WAG_REC && type != recstore::LOK_REC && type != recstore::LBR_REC) continue;
    if (type == recstore::LBR_REC && !locomotive) continue;
    TransitRecord member{type, {}};
    if (!PaddedRecord(*sub, type, member.bytes)) continue;
    if (type != recstore::LBR_REC) locomotive = type == recstore::LOK_REC;
    out.members.push_back(std::move(member));
  }
  return true;
}

}  // namespace

// Zero marks a type that the image does not carry, and callers refuse it. The sizes come from the
// record structures, so changing one of them changes what an image holds: shorter old records are
// filled with zeros, longer ones refused.
size_t TransitRecordSize(int type) {
  switch (type) {
    case recstore::PE_REC: return sizeof(recstore::PeRec);
    case recstore::WAG_REC: return sizeof(recstore::WagRec);
    case recstore::LOK_REC: return sizeof(recstore::LokRec);
    case recstore::LBR_REC: return sizeof(recstore::LbrRec);
    default: return 0;
  }
}

// Trailing zero bytes are dropped to shorten the text, so the original length is lost and the
// reader must pad. The bytes 1, 2, 0, 0 become "AQI=", the same as 1, 2 alone.
std::string TransitBase64(const std::vector<uint8_t>& bytes) {
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  std::string out;
  out.reserve(2 * bytes.size() + 10);
  size_t column = 0;
  auto put = [&](char c) {
    // The break goes in before the 77th character of a line, so the text never ends with an empty
    // line.
    if (column == 76) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t b0 = bytes[i], b1 = i + 1 < n ? bytes[i + 1] : 0, b2 = i + 2 < n ? bytes[i + 2] : 0;
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
    put(i + 2 < n ? kAlphabet[v & 63] : '=');
  }
  return out;
}

std::vector<uint8_t> TransitUnBase64(const std::string& text) {
  std::vector<uint8_t> out;
  out.reserve(2 * text.size() + 5);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    // strchr also finds the terminating zero of the alphabet, which would give the invalid value
    // 64, hence the test of c first.
    const char* at = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
    if (at == nullptr) continue;  // line breaks, '=' and anything else
    bits = (bits << 6) | static_cast<uint32_t>(at - kAlphabet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::string TransitImageText(const TransitImageContent& content, uint32_t composition) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  auto* comment = new TiXmlComment();
  comment->SetValue(AnsiToUtf8("память макета - поезда и объекты").c_str());
  doc.LinkEndChild(comment);
  auto* root = new TiXmlElement("Root");
  doc.LinkEndChild(root);
  int total = 0;
  for (const TransitUnit& unit : content.units) {
    TiXmlElement* pe = Record(recstore::PE_REC, unit.record);
    for (const TransitRecord& member : unit.members) pe->LinkEndChild(Record(member.type, member.bytes));
    root->LinkEndChild(pe);
    // Set anew with each unit, so an image without units has no Total attribute.
    root->SetAttribute("Total", ++total);
  }
  root->SetAttribute("Exe", kTransitImageVersion);
  // The attribute takes an int, so a checksum above 2147483647 is written as a negative number:
  // 0xFFFFFFFF becomes -1. ParseLayoutTransit casts it back to unsigned before comparing.
  root->SetAttribute("Mnc", static_cast<int>(static_cast<int32_t>(composition)));
  auto* obj = new TiXmlElement("Obj");
  obj->LinkEndChild(new TiXmlText(TransitBase64(content.objects)));
  root->LinkEndChild(obj);
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return std::string(printer.CStr(), printer.Size());
}

std::optional<TransitImageContent> ParseLayoutTransit(std::string_view text, uint32_t composition) {
  // The parser trusts its input; only a plain, shallow document reaches it.
  if (!plat::CheckXmlInput(text, kImageDepth)) return std::nullopt;
  TiXmlDocument doc;
  doc.Parse(std::string(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return std::nullopt;
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr || std::strcmp(root->Value(), "Root") != 0) return std::nullopt;
  const char* exe = root->Attribute("Exe");
  if (exe == nullptr || std::string(exe) != kTransitImageVersion) return std::nullopt;
  int64_t mnc = 0;
  if (!NumberAttribute(*root, "Mnc", mnc)) {
    if (root->Attribute("Mnc") != nullptr)
      LogError("Образ макета: Mnc \"%s\" не число, образ не загружен", root->Attribute("Mnc"));
    return std::nullopt;
  }
  // From here on damage costs only the part it is in: a unit whose own record does not fit is left
  // out, and a missing Obj leaves the object bytes empty.
  if (static_cast<uint32_t>(mnc) != composition) return std::nullopt;
  TransitImageContent content;
  for (const TiXmlElement* pe = root->FirstChildElement("PE"); pe; pe = pe->NextSiblingElement("PE")) {
    TransitUnit unit;
    if (UnitFromElement(*pe, unit)) content.units.push_back(std::move(unit));
  }
  if (const TiXmlElement* obj = root->FirstChildElement("Obj")) content.objects = Decoded(*obj);
  return content;
}

// Works only for layout hardware of kind 1, and writes nothing when the composition's checksum
// cannot be had, as no later load could match the image to it.
bool SaveLayoutTransit() {
  if (layout_hardware_kind(kLayoutQueryLayout) != 1) return false;
  uint32_t crc = 0;
  if (!CompositionNumber(crc)) return false;
  TransitImageContent content;
  for (DbAddr unit : AllUnits()) content.units.push_back(UnitFromStore(unit));
  content.objects = ModelMemory::Instance().LiveView();
  const std::string text = TransitImageText(content, crc);
  // A reader sees the old image or the new one, never a part of it.
  const std::filesystem::path path = ImagePath(), temporary = path.string() + ".tmp";
  // The temporary file lies beside the image, so the rename stays within one directory and
  // replaces the image in one step.
  FILE* f = std::fopen(temporary.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed even after a failed write, and the close counts towards success because
  // buffered bytes may reach the disk only then.
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  std::error_code error;
  if (ok) std::filesystem::rename(temporary, path, error);
  if (!ok || error) {
    std::filesystem::remove(temporary, error);
    LogError("Образ макета %s не записан", path.string().c_str());
    return false;
  }
  return true;
}

bool LoadLayoutTransit() {
  if (layout_hardware_kind(kLayoutQueryLayout) != 1) return false;
  uint32_t crc = 0;
  if (!CompositionNumber(crc)) crc = 0;
  std::string text;
  if (!plat::ReadWholeFile(ImagePath(), text)) return false;
  const std::optional<TransitImageContent> content = ParseLayoutTransit(text, crc);
  if (!content) return false;
  // The units are added to those the store already holds; nothing is removed first.
  for (const TransitUnit& unit : content->units) UnitIntoStore(unit);
  const std::vector<uint8_t>& image = content->objects;
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  // An image shorter than the memory restores the switches it covers; a
  // longer one no more than the memory holds.
  for (size_t i = 1; i < live.size() && i < image.size(); ++i) {
    // The index of a byte is the index of its object. Only objects of type 2 take their byte from
    // the image, the others keep their present state; index 0 is left out.
    const DbAddr object = ObjectDbaByIndex(static_cast<uint16_t>(i));
    if (object != 0 && o_base(object).OBJTYPE == 2) live[i] = image[i];
  }
  // Read from the store again, so the motion reset and the traced count cover all its units, not
  // just those of the image.
  const std::vector<DbAddr> units = AllUnits();
  for (DbAddr unit : units) {
    CPe view(unit);
    if (view.Bound()) ResetMotion(view);
  }
  DebugTrace().PrintFmt("Образ макета %s загружен: ПЕ %d", kTransitImageName, static_cast<int>(units.size()));
  return true;
}
