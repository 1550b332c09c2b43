/*
 * Implements the message tree: its binary form, searches by field code, text output, the exchange
 * of train keys and the test whether one message cancels another. AppendTo and ReadFrom are mirror
 * images and must change together. The read helpers throw a ParseError as soon as the reader
 * fails, so a caller gets a whole message or an exception. Searches run depth first through
 * Place::Find, and the text and count methods build on them.
 */
#include "Asoup_lang/AsoupMessage.h"

#include <algorithm>
#include <cstdio>

#include "Asoup_lang/AsoupFields.h"
#include "qzlib/error.h"

namespace asoup_bin {

[[noreturn]] void Damaged(std::string detail = {}) {
  ParseError e = ParseErrorText(100, true);
  e.detail = std::move(detail);
  throw e;
}

// The length goes first and no terminator follows, so a string may contain zero bytes and
// ReadString still restores it.
void WriteString(qz::ByteWriter& out, std::string_view s) {
  out.U32(static_cast<uint32_t>(s.size()));
  out.Bytes(s.data(), s.size());
}

std::string ReadString(qz::ByteReader& in) {
  const uint32_t size = in.U32();
  const std::string_view bytes = in.View(size);
  if (!in.ok()) Damaged();
  return std::string(bytes);
}

uint32_t ReadCount(qz::ByteReader& in) {
  const uint32_t count = in.U32();
  if (!in.ok()) Damaged();
  // The limit is tested before a caller reserves memory or starts a loop, so a damaged count
  // cannot ask for a huge allocation.
  if (count > kMaxCount) {
    char detail[120];
    std::snprintf(detail, sizeof detail, " Считан неверный размер вектора =0x%X ,позиция в файле  =0x%X", count,
                  static_cast<unsigned>(in.Position()));
    Damaged(detail);
  }
  return count;
}

int32_t ReadI32(qz::ByteReader& in) {
  const int32_t v = in.I32();
  if (!in.ok()) Damaged();
  return v;
}

uint8_t ReadU8(qz::ByteReader& in) {
  const uint8_t v = in.U8();
  if (!in.ok()) Damaged();
  return v;
}

}  // namespace asoup_bin

namespace {

using namespace asoup_bin;

// The order is code, value, number of children, then each child in the same way; ReadPlaceForm
// depends on it.
void AppendPlaceForm(const Place& p, qz::ByteWriter& out) {
  out.I32(p.code);
  WriteString(out, p.value);
  out.U32(static_cast<uint32_t>(p.children.size()));
  for (const auto& c : p.children) c->AppendTo(out);
}

// Reads the place form into `p`; nested places are plain places.
void ReadPlaceForm(Place& p, qz::ByteReader& in, int depth) {
  // Bounds the recursion on damaged input, which could otherwise exhaust the stack. Top places
  // have depth 0, and a place at exactly kMaxDepth is still accepted.
  if (depth > kMaxDepth) Damaged(" вложенность мест");
  p.code = ReadI32(in);
  p.value = ReadString(in);
  const uint32_t n = ReadCount(in);
  p.children.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    auto child = std::make_unique<Place>();
    ReadPlaceForm(*child, in, depth + 1);
    p.children.push_back(std::move(child));
  }
}

bool Holds(const Place& p, int32_t code) { return p.FindCode(code) != nullptr; }

}  // namespace

void Place::AppendTo(qz::ByteWriter& out) const { AppendPlaceForm(*this, out); }

// Lists the place before its children, in reading order. A place with code 0 gives only its own
// pair, and its children are left out.
void Place::Flatten(AsoupFlatFields& out) const {
  out.emplace_back(code, value);
  if (code != 0)
    for (const auto& c : children) c->Flatten(out);
}

// The place itself is tested before its children, so the outermost match wins, and among siblings
// the first.
const Place* Place::Find(const char* name) const {
  const int32_t wanted = AsoupFieldCode(name);
  if (code == wanted) return this;
  for (const auto& c : children)
    if (const Place* hit = c->Find(name)) return hit;
  return nullptr;
}

const Place* Place::FindCode(int32_t c) const {
  // A code without a name finds what the empty name finds: literal text.
  const char* name = AsoupFieldName(c);
  return Find(name ? name : "");
}

// The separator goes only between two neighbours that both have a code, as literal text already
// separates. With separator " ", the coded children "12" and "34" give "12 34", but with a literal
// "/" between them the result is "12/34".
std::string Place::Text(const std::string& separator) const {
  std::string text = value;
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0 && children[i - 1]->code != 0 && children[i]->code != 0) text += separator;
    text += children[i]->Text(separator);
  }
  return text;
}

std::string Place::Name() const {
  const char* name = AsoupFieldName(code);
  return name ? name : "";
}

// The validity byte follows the complete place form; ReadFrom takes it right after ReadPlaceForm.
void Phrase::AppendTo(qz::ByteWriter& out) const {
  AppendPlaceForm(*this, out);
  out.U8(valid);
}

void Phrase::Flatten(AsoupFlatFields& out) const {
  if (!valid) out.emplace_back(0, "ERROR");
  Place::Flatten(out);
}

const Place* AsoupMessage::FindField(int32_t c, bool withPhrases) const {
  // Without this test FindCode would turn a nameless code into the empty name and return some
  // literal text as the field.
  if (AsoupFieldName(c) == nullptr) SYSTEM_FAILURE_HERE("A");
  for (const auto& p : places)
    if (const Place* hit = p->FindCode(c)) return hit;
  if (withPhrases)
    for (const auto& p : phrases)
      if (const Place* hit = p->FindCode(c)) return hit;
  return nullptr;
}

std::string AsoupMessage::FieldText(int32_t c, const std::string& separator) const {
  const Place* p = FindField(c, true);
  return p ? p->Text(separator) : std::string();
}

// Counts the header places and phrase children that contain the code, not its occurrences: a
// compound holding it twice counts once. The phrase's own code is not counted. NthField walks in
// the same order, so its valid `n` run from 0 to this count less one.
int32_t AsoupMessage::CountField(int32_t c) const {
  int32_t n = 0;
  for (const auto& p : places) n += Holds(*p, c) ? 1 : 0;
  for (const auto& ph : phrases)
    for (const auto& p : ph->children) n += Holds(*p, c) ? 1 : 0;
  return n;
}

const Place* AsoupMessage::NthField(int32_t c, int32_t n) const {
  if (n < 0) return nullptr;
  for (const auto& p : places)
    if (const Place* hit = p->FindCode(c); hit && n-- == 0) return hit;
  for (const auto& ph : phrases)
    for (const auto& p : ph->children)
      if (const Place* hit = p->FindCode(c); hit && n-- == 0) return hit;
  return nullptr;
}

std::string AsoupMessage::NthFieldText(int32_t c, int32_t n, const std::string& separator) const {
  const Place* p = NthField(c, n);
  return p ? p->Text(separator) : std::string();
}

// Only valid train operation messages can answer true, either by their own key or by one gained
// through MergeTrainKeys.
bool AsoupMessage::ConcernsTrain(int32_t number, const std::string& index) const {
  if (!valid || code != kAsoupTrainOperationType) return false;
  const AsoupTrainKey key{index, number};
  if (OwnKey().Matches(key)) return true;
  return std::any_of(trainKeys.begin(), trainKeys.end(), [&](const AsoupTrainKey& k) { return k.Matches(key); });
}

namespace {

bool KeysHold(const std::vector<AsoupTrainKey>& keys, const AsoupTrainKey& key) {
  return std::any_of(keys.begin(), keys.end(), [&](const AsoupTrainKey& k) { return k.Matches(key); });
}

void AddDistinct(std::vector<AsoupTrainKey>& keys, const AsoupTrainKey& key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

}  // namespace

// Links two messages when either lists the other's own key, and returns false with nothing changed
// when neither does. Both then draw on the union of their lists, with the own key replaced by the
// partner's. If this message is A with list {B} and the other is B with an empty list, the union
// is {B}: this list stays {B} and the other becomes {A}.
bool AsoupMessage::MergeTrainKeys(AsoupMessage& other) {
  const AsoupTrainKey mine = OwnKey();
  const AsoupTrainKey theirs = other.OwnKey();
  if (!KeysHold(other.trainKeys, mine) && !KeysHold(trainKeys, theirs)) return false;
  // A copy, because `trainKeys` is reassigned below while the other message's list must still be
  // built from the full union.
  std::vector<AsoupTrainKey> all = trainKeys;
  for (const AsoupTrainKey& k : other.trainKeys) AddDistinct(all, k);
  const auto without = [&](const AsoupTrainKey& own, const AsoupTrainKey& add) {
    std::vector<AsoupTrainKey> keys;
    for (const AsoupTrainKey& k : all)
      if (!(k == own)) keys.push_back(k);
    AddDistinct(keys, add);
    return keys;
  };
  const bool mineIn = KeysHold(all, mine);
  const bool theirsIn = KeysHold(all, theirs);
  if (mineIn) trainKeys = without(mine, theirs);
  if (theirsIn) other.trainKeys = without(theirs, mine);
  return true;
}

// The first place with the cancelled-type code must name the other message's type, and each coded
// header place must then be found there with equal text. A cancel that names nothing but the type
// fits any message of that type.
bool AsoupMessage::IsCancelOf(const AsoupMessage& other) const {
  const Place* named = nullptr;
  for (const auto& p : places)
    if (p->code == asoup_code::kCancelledType) {
      named = p.get();
      break;
    }
  if (named == nullptr || named->Text() != other.code) return false;
  for (const auto& p : places) {
    if (p->code == 0 || p->code == asoup_code::kCancelledType) continue;
    // Tested first because FindField treats a code without a name as a system failure.
    if (AsoupFieldName(p->code) == nullptr) return false;
    const Place* counterpart = other.FindField(p->code, false);
    // The values must agree too: a cancel of train 2001 leaves train 2002's
    // message of the same station alone.
    if (counterpart == nullptr || counterpart->Text() != p->Text()) return false;
  }
  return true;
}

AsoupFlatFields AsoupMessage::FlattenFields() const {
  AsoupFlatFields out;
  out.emplace_back(asoup_code::kMessageType, code);
  for (const auto& p : places) p->Flatten(out);
  if (!phrases.empty()) {
    // This pair with an empty value marks where the header fields end; it is left out when there
    // are no phrases.
    out.emplace_back(asoup_code::kPhrases, std::string());
    for (const auto& p : phrases) p->Flatten(out);
  }
  return out;
}

void AsoupMessage::AppendTo(qz::ByteWriter& out) const {
  WriteString(out, code);
  out.U8(valid ? 1 : 0);
  WriteString(out, trainIndex);
  out.I32(trainNumber);
  out.U32(static_cast<uint32_t>(places.size()));
  for (const auto& p : places) p->AppendTo(out);
  out.U32(static_cast<uint32_t>(phrases.size()));
  for (const auto& p : phrases) p->AppendTo(out);
  out.U32(static_cast<uint32_t>(trainKeys.size()));
  for (const AsoupTrainKey& k : trainKeys) {
    WriteString(out, k.index);
    out.I32(k.number);
  }
}

// Returns false for a null file and for a short write, after which part of the message may already
// be in the file.
bool AsoupMessage::WriteTo(std::FILE* file) const {
  qz::ByteWriter out;
  AppendTo(out);
  const std::string_view bytes = out.Out();
  return file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Reads in exactly the order of AppendTo. If a read throws, the unique_ptr frees what was built so
// far.
std::unique_ptr<AsoupMessage> AsoupMessage::ReadFrom(qz::ByteReader& in) {
  auto m = std::make_unique<AsoupMessage>();
  m->code = ReadString(in);
  m->valid = ReadU8(in) != 0;
  m->trainIndex = ReadString(in);
  m->trainNumber = ReadI32(in);
  const uint32_t places = ReadCount(in);
  for (uint32_t i = 0; i < places; ++i) {
    auto p = std::make_unique<Place>();
    ReadPlaceForm(*p, in, 0);
    m->places.push_back(std::move(p));
  }
  const uint32_t phrases = ReadCount(in);
  for (uint32_t i = 0; i < phrases; ++i) {
    auto p = std::make_unique<Phrase>();
    ReadPlaceForm(*p, in, 0);
    p->valid = ReadU8(in);
    m->phrases.push_back(std::move(p));
  }
  const uint32_t keys = ReadCount(in);
  for (uint32_t i = 0; i < keys; ++i) {
    AsoupTrainKey k;
    k.index = ReadString(in);
    k.number = ReadI32(in);
    m->trainKeys.push_back(std::move(k));
  }
  return m;
}
