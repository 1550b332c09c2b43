#pragma once
// A parsed ASOUP message: its type, whether it fitted its template, its
// values as a tree of places, its phrases (further lines) and the train it
// concerns; with its binary form for the store, the graph file and the
// transfer between workstations.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qzlib/ByteImage.h"
#include "qzlib/parse_error.h"

// (code, value) entries as the message dialogs show them.
using AsoupFlatFields = std::vector<std::pair<int32_t, std::string>>;

// One value of a message; a compound holds its inner values.
class Place {
 public:
  Place() = default;
  Place(int32_t c, std::string v) : code(c), value(std::move(v)) {}
  virtual ~Place() = default;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  virtual void AppendTo(qz::ByteWriter& out) const;
  virtual void Flatten(AsoupFlatFields& out) const;

  // The first place, depth first from this one, with the code of `name`.
  const Place* Find(const char* name) const;
  const Place* FindCode(int32_t code) const;
  // The value, then the children's texts; `separator` only between two
  // children that both have a code.
  std::string Text(const std::string& separator = " ") const;
  // The field name of the code; empty when it has none.
  std::string Name() const;

  std::vector<std::unique_ptr<Place>> children;
  int32_t code = 0;  // 0: literal text
  std::string value;
};

// A further line of a message, named after its block.
class Phrase : public Place {
 public:
  using Place::Place;
  void AppendTo(qz::ByteWriter& out) const override;
  void Flatten(AsoupFlatFields& out) const override;
  uint8_t valid = 1;
};

// A train in ASOUP terms; a number 0 on either side matches any number.
struct AsoupTrainKey {
  std::string index;
  int32_t number = 0;
  bool Matches(const AsoupTrainKey& other) const {
    return index == other.index && (number == 0 || other.number == 0 || number == other.number);
  }
  bool operator==(const AsoupTrainKey&) const = default;
};

class AsoupMessage {
 public:
  AsoupMessage() = default;
  AsoupMessage(const AsoupMessage&) = delete;
  AsoupMessage& operator=(const AsoupMessage&) = delete;

  // Searches the header places, then (when asked) the phrases themselves
  // included. `code` must be a field code of the table.
  const Place* FindField(int32_t code, bool phrases) const;
  // Text of FindField with the phrases searched; empty when none.
  std::string FieldText(int32_t code, const std::string& separator = " ") const;
  // Header places holding the code in their subtree, plus such children of
  // each phrase.
  int32_t CountField(int32_t code) const;
  const Place* NthField(int32_t code, int32_t n) const;
  std::string NthFieldText(int32_t code, int32_t n, const std::string& separator = " ") const;
  const Phrase* PhraseAt(size_t i) const { return i < phrases.size() ? phrases[i].get() : nullptr; }

  AsoupTrainKey OwnKey() const { return {trainIndex, trainNumber}; }
  // A valid train-operation message whose key or other keys match.
  bool ConcernsTrain(int32_t number, const std::string& index) const;
  // When the two are known as the same train, each takes the other's keys;
  // answers whether they are.
  bool MergeTrainKeys(AsoupMessage& other);
  // For a cancelling message: whether it cancels `other`.
  bool IsCancelOf(const AsoupMessage& other) const;
  AsoupFlatFields FlattenFields() const;

  void AppendTo(qz::ByteWriter& out) const;
  // The binary form into an open file; answers whether the write succeeded.
  bool WriteTo(std::FILE* file) const;
  // Reads the binary form; a damaged one throws ParseError 100.
  static std::unique_ptr<AsoupMessage> ReadFrom(qz::ByteReader& in);

  std::vector<std::unique_ptr<Place>> places;
  std::vector<std::unique_ptr<Phrase>> phrases;
  std::string code;
  bool valid = false;
  std::string trainIndex;
  int32_t trainNumber = 0;
  std::vector<AsoupTrainKey> trainKeys;  // distinct
};

// The type of train-operation messages and of cancelling ones.
inline constexpr const char* kAsoupTrainOperationType = "1042";
inline constexpr const char* kAsoupCancelType = "333";

// The shared read and write primitives of the binary forms.
namespace asoup_bin {
// Counts and string lengths above this are damage.
constexpr uint32_t kMaxCount = 32000;
// Nested places deeper than this are damage.
constexpr int kMaxDepth = 64;
void WriteString(qz::ByteWriter& out, std::string_view s);
// Throws ParseError 100 on a short read or a length above kMaxCount.
std::string ReadString(qz::ByteReader& in);
uint32_t ReadCount(qz::ByteReader& in);
int32_t ReadI32(qz::ByteReader& in);
uint8_t ReadU8(qz::ByteReader& in);
}  // namespace asoup_bin
