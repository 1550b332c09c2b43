/*
 * Cuts a text into lines and matches them against templates, building a tree of places for each
 * message that fits. The batch constructor walks the lines with the shared `cursor`; BuildMessage
 * checks the header line and then moves that cursor over the body lines. Matcher does the
 * recursive work, consuming a line by advancing its `position`. A valid message ends in `messages`
 * or `cancels`, while a header that fails leaves a `rejected` record with the first noted failure.
 */
#include "Asoup_lang/AsoupMatch.h"

#include "Asoup_lang/AsoupFields.h"

namespace {

constexpr const char* kBlanks = " \t\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

using Places = std::vector<std::unique_ptr<Place>>;

// Gives the characters at which a value standing before `f` must stop, since NextToken treats each
// character of the result as an end. A literal "/" gives "/" alone, so a blank does not end the
// value before it. A repeated block may match zero times, so blanks are kept beside its own start:
// a first child "," gives blank, tab, line feed and ",".
std::string Terminators(const AsoupFieldTemplate& f) {
  switch (f.kind) {
    case kAsoupLiteral: return f.name;
    case kAsoupCompound: return f.children.empty() ? std::string(kBlanks) : Terminators(f.children.front());
    case kAsoupRepeatedBlock: {
      std::string t = kBlanks;
      if (!f.children.empty()) {
        const std::string first = Terminators(f.children.front());
        if (first != kBlanks) t += first;
      }
      return t;
    }
    default: return kBlanks;
  }
}

// The first field that failed, for the log.
struct Failure {
  int32_t code = 0;
  std::string value;
  bool set = false;
};

class Matcher {
 public:
  explicit Matcher(Failure& failure) : failure_(failure) {}

  // Matches `fields` in order; a repeated block is tried again while it
  // matches and moves the position, its failure is no failure. Stops at the
  // first failure when `stopAtFailure` (a compound's children).
  bool MatchList(const std::vector<AsoupFieldTemplate>& fields, const std::string& lastEnd, AsoupTextLine& line,
                 Places& into, bool stopAtFailure) {
    bool all = true;
    for (size_t i = 0; i < fields.size(); ++i) {
      // A value ends where its successor can begin; the last field of a nested list takes the end
      // handed down by the enclosing list.
      const std::string end = i + 1 < fields.size() ? Terminators(fields[i + 1]) : lastEnd;
      const AsoupFieldTemplate& f = fields[i];
      if (f.kind == kAsoupRepeatedBlock) {
        // A pass that leaves the position where it was ends the repetition:
        // it could match again forever. Its empty places are kept.
        for (;;) {
          const int32_t before = line.position;
          // Note keeps only the first failure, so without this copy the pass that ends a
          // repetition would hide a real failure in a later field.
          const Failure saved = failure_;
          if (!MatchField(f, end, line, into)) {
            failure_ = saved;  // the end of a repetition is no failure
            break;
          }
          if (line.position == before) break;
        }
        continue;
      }
      if (!MatchField(f, end, line, into)) {
        all = false;
        if (stopAtFailure) return false;
      }
    }
    return all;
  }

  // On failure the position goes back to where the field began, so the next field is tried from
  // there. A failed value or compound still leaves its place in `into`; a failed literal or block
  // pass leaves none.
  bool MatchField(const AsoupFieldTemplate& f, const std::string& end, AsoupTextLine& line, Places& into) {
    const int32_t start = line.position;
    bool ok = false;
    switch (f.kind) {
      case kAsoupLiteral:
        // The literal must stand exactly at the position: unlike values, it skips no blanks first.
        if (line.StartsWith(f.name)) {
          line.position += static_cast<int32_t>(f.name.size());
          into.push_back(std::make_unique<Place>(0, f.name));
          ok = true;
        }
        break;
      case kAsoupValue:
      case kAsoupFixedValue: {
        // A fixed value takes up to `maxLength` characters whatever they are, but fewer at the end
        // of the line: with limits 4 and 4 and "12" left, the length is 2 and the field fails.
        std::string value = f.kind == kAsoupValue ? line.NextToken(end) : line.TakeChars(f.maxLength);
        const int64_t length = static_cast<int64_t>(value.size());
        ok = length >= f.minLength && length <= f.maxLength;
        const int32_t code = AsoupFieldCode(f.name);
        if (!ok) Note(code, value);
        into.push_back(std::make_unique<Place>(code, std::move(value)));
        break;
      }
      case kAsoupCompound: {
        auto place = std::make_unique<Place>(AsoupFieldCode(f.name), std::string());
        ok = MatchList(f.children, end, line, place->children, true);
        into.push_back(std::move(place));
        break;
      }
      case kAsoupRepeatedBlock: {
        // Collected apart, so that a pass failing halfway adds nothing to the message.
        Places pass;
        ok = MatchList(f.children, end, line, pass, true);
        if (ok)
          for (auto& p : pass) into.push_back(std::move(p));
        break;
      }
      default: break;
    }
    if (!ok) line.position = start;
    return ok;
  }

 private:
  void Note(int32_t code, const std::string& value) {
    if (failure_.set) return;
    failure_ = {code, value, true};
  }
  Failure& failure_;
};

}  // namespace

// Skips leading blanks and leaves the ending character unread for the next field. The result is
// empty at the end of the text or when an ending character comes first.
std::string AsoupTextLine::NextToken(const std::string& end) {
  const size_t n = text.size();
  size_t p = static_cast<size_t>(position);
  while (p < n && IsBlank(text[p])) ++p;
  const size_t from = p;
  while (p < n && end.find(text[p]) == std::string::npos) ++p;
  position = static_cast<int32_t>(p);
  return text.substr(from, p - from);
}

std::string AsoupTextLine::TakeChars(int32_t count) {
  const size_t n = text.size();
  size_t p = static_cast<size_t>(position);
  while (p < n && IsBlank(text[p])) ++p;
  const size_t take = std::min(n - p, static_cast<size_t>(count < 0 ? 0 : count));
  position = static_cast<int32_t>(p + take);
  return text.substr(p, take);
}

bool AsoupTextLine::StartsWith(std::string_view s) const {
  return std::string_view(text).substr(std::min(text.size(), static_cast<size_t>(position))).starts_with(s);
}

bool AsoupTextLine::CutAtClose() {
  const size_t at = text.find(":)");
  if (at == std::string::npos) return false;
  text.erase(at);
  // NextToken needs a position inside the text, as substr throws past its end. For a line ":)" the
  // name token moves the position to 2, and the cut must bring it back to 0.
  if (position > static_cast<int32_t>(at)) position = static_cast<int32_t>(at);
  return true;
}

std::string AsoupTextLine::PeekToken(const std::string& end) const {
  AsoupTextLine copy = *this;
  return copy.NextToken(end);
}

AsoupMessageBatch::AsoupMessageBatch(std::string_view text, const AsoupTemplateList& templates) {
  int32_t number = 0;
  size_t p = 0;
  while (p <= text.size()) {
    const size_t lf = text.find('\n', p);
    std::string_view piece = text.substr(p, lf == std::string_view::npos ? std::string_view::npos : lf - p);
    // Everything from the first CR on is dropped, which also handles CR LF line ends.
    if (const size_t cr = piece.find('\r'); cr != std::string_view::npos) piece = piece.substr(0, cr);
    // A text that ends with its line feed has no empty last line.
    if (lf == std::string_view::npos && piece.empty() && p == text.size() && number > 0) break;
    lines.emplace_back(std::string(piece), ++number);
    if (lf == std::string_view::npos) break;
    p = lf + 1;
  }
  // BuildMessage leaves `cursor` on the last line it used, so the increment goes to the line after
  // the message. A line that opens no known message is passed over.
  for (cursor = 0; cursor < lines.size(); ++cursor) {
    for (const AsoupMessageTemplate& t : templates) {
      std::unique_ptr<AsoupMessage> m = BuildMessage(t);
      if (!m) continue;
      // Types are unique: a header that matched and did not fit is skipped
      // whole, with the lines up to its ":)".
      if (m->valid) (m->code == kAsoupCancelType ? cancels : messages).push_back(std::move(m));
      break;
    }
  }
}

std::unique_ptr<AsoupMessage> AsoupMessageBatch::BuildMessage(const AsoupMessageTemplate& t) {
  AsoupTextLine header = lines[cursor];
  header.position = 0;
  if (header.NextToken() != "(:" + t.type) return nullptr;
  auto m = std::make_unique<AsoupMessage>();
  m->code = t.type;
  m->valid = true;
  Failure failure;
  Matcher matcher(failure);
  // Cut before matching, or the last field could swallow ":)" as part of its value.
  const bool closed = header.CutAtClose();
  if (!matcher.MatchList(t.fields, kBlanks, header, m->places, false)) {
    m->valid = false;
    // Only values note a failure, so a header that failed on a literal alone is recorded with code
    // 0 and an empty value.
    rejected.push_back({t.type, header.number, failure.code, failure.value});
  }
  if (!closed) {
    while (cursor + 1 < lines.size()) {
      ++cursor;
      // CutAtClose shortens this copy only; the check after the loop still has to find ":)" in the
      // stored line.
      AsoupTextLine line = lines[cursor];
      line.position = 0;
      const std::string name = line.NextToken();
      const bool lastLine = line.CutAtClose();
      for (const AsoupFieldTemplate& block : t.namedBlocks) {
        if (block.name != name) continue;
        auto phrase = std::make_unique<Phrase>(AsoupFieldCode(block.name), std::string());
        Failure ignored;
        Matcher inner(ignored);
        const bool fits = inner.MatchList(block.children, kBlanks, line, phrase->children, false);
        // A body line that does not fit, or has text left over, only marks its phrase; the message
        // itself stays valid.
        phrase->valid = fits && line.PeekToken().empty() ? 1 : 0;
        m->phrases.push_back(std::move(phrase));
        break;
      }
      if (lastLine) break;
    }
    // Past the last line when the lines ran out without ":)".
    if (cursor + 1 == lines.size() && lines[cursor].text.find(":)") == std::string::npos) cursor = lines.size();
  }
  return m;
}
