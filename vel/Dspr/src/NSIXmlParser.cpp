#include "Dspr/NSIXmlParser.h"

#include <tinyxml.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/codepage.h"
#include "platform/xml_input.h"

namespace {

std::atomic<uint64_t> g_made{0};

enum class Encoding { Utf8, Cp1251 };

// The encoding the declaration names: none names UTF-8; only UTF-8 and
// windows-1251 are known.
std::optional<Encoding> DocumentEncoding(const TiXmlDocument& doc) {
  for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
    const TiXmlDeclaration* declaration = node->ToDeclaration();
    if (!declaration) continue;
    std::string name = declaration->Encoding();
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name.empty() || name == "utf-8" || name == "utf8") return Encoding::Utf8;
    if (name == "windows-1251" || name == "cp1251") return Encoding::Cp1251;
    return std::nullopt;
  }
  return Encoding::Utf8;
}

// Reads the records of one kind out of a parsed document into `out`.
class RecordReader {
 public:
  RecordReader(Encoding encoding, NSIXmlRecords& out) : encoding_(encoding), out_(out) {}
  bool ok() const { return ok_; }

  // The attribute's text as a reference; 0 when it is absent.
  uint32_t Text(const TiXmlElement& e, const char* name) {
    const char* value = e.Attribute(name);
    if (!value) return 0;
    return out_.AddText(Narrow(value));
  }
  // The attribute as a whole decimal integer; 0 when it is absent or not
  // one (the importers then report the field).
  template <typename T>
  T Number(const TiXmlElement& e, const char* name) {
    const char* value = e.Attribute(name);
    if (!value) return 0;
    std::string_view text(value);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    T number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return number;
  }

 private:
  std::string Narrow(const char* value) {
    if (encoding_ == Encoding::Cp1251) return value;
    if (!plat::IsWellFormedUtf8(value)) {
      ok_ = false;
      return {};
    }
    return plat::FromUtf8(value);
  }

  Encoding encoding_;
  NSIXmlRecords& out_;
  bool ok_ = true;
};

// Parses the text as bytes (the declaration decides how its texts are
// read); the root element, or null with the result in `result`.
const TiXmlElement* ParseDocument(TiXmlDocument& doc, const char* text, Encoding& encoding, int32_t& result) {
  result = kNSIXmlMalformed;
  if (!text) return nullptr;
  // A UTF-8 byte-order mark says what the declaration would.
  bool marked = false;
  if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    marked = true;
  }
  // The parser trusts its input (it recurses once per nesting level): only
  // a plain document reaches it. A text that is not well-formed UTF-8 is
  // checked as the 1251 text it may be; its markup bytes are the same.
  const std::string_view bytes(text);
  if (!plat::CheckXmlInput(plat::IsWellFormedUtf8(bytes) ? std::string(bytes) : plat::ToUtf8(bytes))) return nullptr;
  doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
  if (doc.Error()) return nullptr;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return nullptr;
  const std::optional<Encoding> named = DocumentEncoding(doc);
  if (!named || (marked && *named != Encoding::Utf8)) {
    result = kNSIXmlUnknownEncoding;
    return nullptr;
  }
  encoding = *named;
  result = kNSIXmlOk;
  return root;
}

size_t CountChildren(const TiXmlElement& root, const char* name) {
  size_t n = 0;
  for (const TiXmlElement* e = root.FirstChildElement(name); e; e = e->NextSiblingElement(name)) ++n;
  return n;
}

constexpr size_t kMostSpeeds = 16;

// The fields a warning and a window share: the Id, the span's stations, its
// two ends as kilometre and picket, and the free text. The records keep
// their layouts, so each field is named here once for both.
template <typename Record>
void ReadSpanFields(RecordReader& read, const TiXmlElement& e, Record& r) {
  r.Id = read.Number<int64_t>(e, "Id");
  r.StationFromECP = read.Number<int32_t>(e, "StationFromECP");
  r.StationToECP = read.Number<int32_t>(e, "StationToECP");
  r.StartKm = read.Number<int32_t>(e, "StartKm");
  r.StartPicket = read.Number<int32_t>(e, "StartPicket");
  r.EndKm = read.Number<int32_t>(e, "EndKm");
  r.EndPicket = read.Number<int32_t>(e, "EndPicket");
  r.Text = read.Text(e, "Text");
}

// The one road of both parses: the document, the bound on its records, one
// call of `readOne` per element named `element` in document order, and on
// any failure an empty result.
template <typename ReadOne>
int32_t ParseRecords(const char* text, NSIXmlRecords& out, const char* element, ReadOne readOne) {
  out.Clear();
  TiXmlDocument doc;
  Encoding encoding = Encoding::Utf8;
  int32_t result = kNSIXmlOk;
  const TiXmlElement* root = ParseDocument(doc, text, encoding, result);
  if (!root) return result;
  if (CountChildren(*root, element) > kNSIXmlMostRecords) return kNSIXmlTooManyRecords;
  RecordReader read(encoding, out);
  for (const TiXmlElement* e = root->FirstChildElement(element); e; e = e->NextSiblingElement(element)) {
    result = readOne(read, *e);
    if (result != kNSIXmlOk) {
      out.Clear();
      return result;
    }
  }
  if (!read.ok()) {
    out.Clear();
    return kNSIXmlUnknownEncoding;
  }
  return kNSIXmlOk;
}

}  // namespace

const char* NSIXmlRecords::Text(uint32_t ref) const {
  if (ref == 0 || ref > texts_.size()) return nullptr;
  return texts_[ref - 1].c_str();
}

std::span<const NSIXmlSpeed> NSIXmlRecords::SpeedsOf(const NSIXmlWarning& record) const {
  const uint32_t first = record.Speeds;
  const int32_t count = record.SpeedCount;
  if (count <= 0 || first > speeds.size() || static_cast<size_t>(count) > speeds.size() - first) return {};
  return std::span<const NSIXmlSpeed>(speeds.data() + first, static_cast<size_t>(count));
}

uint32_t NSIXmlRecords::AddText(std::string text) {
  texts_.push_back(std::move(text));
  return static_cast<uint32_t>(texts_.size());
}

void NSIXmlRecords::Clear() {
  warnings.clear();
  possessions.clear();
  speeds.clear();
  texts_.clear();
}

CVelNSIXmlParser::CVelNSIXmlParser() { ++g_made; }
CVelNSIXmlParser::~CVelNSIXmlParser() = default;
uint64_t CVelNSIXmlParser::MadeCount() { return g_made.load(); }

int32_t CVelNSIXmlParser::ParseWarningXml(const char* text, NSIXmlRecords& out) {
  return ParseRecords(text, out, "Warning", [&out](RecordReader& read, const TiXmlElement& e) {
    NSIXmlWarning r{};
    ReadSpanFields(read, e, r);
    r.Track = read.Number<int32_t>(e, "Track");
    r.FunctionFromDate = read.Text(e, "FunctionFromDate");
    r.FunctionFromTime = read.Text(e, "FunctionFromTime");
    r.FunctionToDate = read.Text(e, "FunctionToDate");
    r.FunctionToTime = read.Text(e, "FunctionToTime");
    r.HasText = r.Text != 0 ? 1 : 0;
    r.Speeds = static_cast<uint32_t>(out.speeds.size());
    size_t speeds = 0;
    for (const TiXmlElement* s = e.FirstChildElement("Speed"); s; s = s->NextSiblingElement("Speed")) {
      // A warning names at most a few categories: the bound only keeps a
      // damaged file from growing the list without end.
      if (++speeds > kMostSpeeds) return kNSIXmlTooManyRecords;
      NSIXmlSpeed entry{};
      entry.Category = read.Text(*s, "Category");
      entry.Speed = read.Number<int32_t>(*s, "Value");
      out.speeds.push_back(entry);
    }
    r.SpeedCount = static_cast<int32_t>(speeds);
    out.warnings.push_back(r);
    return kNSIXmlOk;
  });
}

int32_t CVelNSIXmlParser::ParsePossessionXml(const char* text, NSIXmlRecords& out) {
  return ParseRecords(text, out, "Window", [&out](RecordReader& read, const TiXmlElement& e) {
    NSIXmlPossession r{};
    ReadSpanFields(read, e, r);
    r.StationECP = read.Number<int32_t>(e, "StationECP");
    r.Track = read.Text(e, "Track");
    r.WndStartDate = read.Text(e, "WndStartDate");
    r.WndStartTime = read.Text(e, "WndStartTime");
    r.WndStopDate = read.Text(e, "WndStopDate");
    r.WndStopTime = read.Text(e, "WndStopTime");
    out.possessions.push_back(r);
    return kNSIXmlOk;
  });
}
