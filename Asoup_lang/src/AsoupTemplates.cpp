/*
 * Turns the template file into the list of message templates that the matcher uses. The text is
 * cut into lines, each line is given a kind by its first characters, and TemplateBuilder then
 * assembles the nested fields by recursive descent. An error found while classifying is kept in
 * its line and thrown only when the builder gets there. LoadAsoupTemplatesInto catches it and
 * prepares the text for the message box; templates completed before the error stay in the list.
 */
#include "Asoup_lang/AsoupTemplates.h"

#include <cstdio>
#include <limits>

#include "Asoup_lang/AsoupFields.h"
#include "platform/files.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/tokenizer.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace {

constexpr const char* kBlanks = " \t\n";
// The line reader's buffer: each piece holds at most one byte less.
constexpr size_t kLinePiece = 1023;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits to a length; a value past the 32-bit range stays at its limit.
int32_t DigitsValue(std::string_view s) {
  int64_t v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(v);
}

// The methods share the cursor `at_`. ReadMessage, ReadField and ReadNamedBlock start on the first
// line of their item and leave the cursor just after its last line, while ReadChildren stops on
// the closing line. Errors leave as exceptions, so no method returns a half-built item.
class TemplateBuilder {
 public:
  TemplateBuilder(const std::vector<AsoupTemplateLine>& lines, AsoupTemplateList& list) : lines_(lines), list_(list) {}

  void Build() {
    while (at_ < lines_.size()) {
      const AsoupTemplateLine& line = Examine(at_);
      if (line.kind == kAsoupLineEmpty) {
        ++at_;
      } else if (line.kind == kAsoupLineOpenMessage) {
        ReadMessage();
      } else {
        throw ParseErrorTextAt(501, line.number);
      }
    }
  }

 private:
  // Lines should be reached through here, since this is where an error stored by the classifier is
  // thrown.
  const AsoupTemplateLine& Examine(size_t i) const {
    const AsoupTemplateLine& line = lines_[i];
    if (line.error != 0) throw ParseErrorTextAt(line.error, line.number);
    return line;
  }

  bool RunOut() const { return at_ >= lines_.size(); }

  void ReadMessage() {
    const size_t open = at_;
    AsoupMessageTemplate message;
    // Drops the "(:" that the classifier leaves in the name; the matcher puts it back when it
    // compares headers.
    message.type = lines_[open].name.substr(2);
    ++at_;
    for (;;) {
      if (RunOut()) throw ParseErrorTextAt(517, lines_[open].number - 1);
      const AsoupTemplateLine& line = Examine(at_);
      switch (line.kind) {
        case kAsoupLineEmpty: ++at_; continue;
        case kAsoupLineCloseMessage: ++at_; break;
        case kAsoupLiteral:
        case kAsoupValue:
        case kAsoupFixedValue:
        case kAsoupCompound:
        case kAsoupRepeatedBlock: message.fields.push_back(ReadField()); continue;
        case kAsoupNamedBlock: message.namedBlocks.push_back(ReadNamedBlock()); continue;
        default: throw ParseErrorTextAt(509, line.number);
      }
      // Only the closing line gets here: `continue` in the other cases goes on with the outer
      // loop.
      break;
    }
    // Types must be unique because the matcher stops at the first template whose header matches.
    // The check comes after the whole message is read, so an error inside a duplicate is reported
    // before the duplication.
    if (FindAsoupTemplate(list_, message.type)) throw ParseErrorTextAt(505, lines_[open].number);
    list_.push_back(std::move(message));
  }

  // The inner fields up to the line of kind `close`; the cursor stays on it.
  void ReadChildren(std::vector<AsoupFieldTemplate>& children, int32_t close, int32_t runOutLine) {
    for (;;) {
      if (RunOut()) throw ParseErrorTextAt(515, runOutLine);
      const AsoupTemplateLine& line = Examine(at_);
      if (line.kind == kAsoupLineEmpty) {
        ++at_;
      } else if (line.kind == close) {
        return;
      } else {
        children.push_back(ReadField());
      }
    }
  }

  // Reads one field together with its nested fields. A named block is refused here with 509, so it
  // can stand only directly in a message, not inside a field.
  AsoupFieldTemplate ReadField() {
    const size_t first = at_;
    while (!RunOut() && Examine(at_).kind == kAsoupLineEmpty) ++at_;
    const int32_t before = lines_[first].number - 1;
    if (RunOut()) throw ParseErrorTextAt(515, before);
    const AsoupTemplateLine& line = Examine(at_);
    AsoupFieldTemplate field;
    field.kind = line.kind;
    field.name = line.name;
    switch (line.kind) {
      case kAsoupLiteral: break;
      case kAsoupValue:
      case kAsoupFixedValue: {
        if (AsoupFieldCode(line.name) == 0) throw ParseErrorTextAt(522, line.number);
        const int32_t code = ParseAsoupFormat(line.format, field.minLength, field.maxLength);
        if (code != 0) throw ParseErrorTextAt(code, line.number);
        break;
      }
      case kAsoupCompound: {
        if (AsoupFieldCode(line.name) == 0) throw ParseErrorTextAt(522, line.number);
        ++at_;
        ReadChildren(field.children, kAsoupLineCloseCompound, before);
        if (field.children.empty()) throw ParseErrorTextAt(521, lines_[at_].number);
        break;
      }
      case kAsoupRepeatedBlock: {
        field.name = "[";
        ++at_;
        ReadChildren(field.children, kAsoupLineCloseBlock, before);
        if (field.children.empty()) throw ParseErrorTextAt(520, lines_[at_].number);
        break;
      }
      default: throw ParseErrorTextAt(509, line.number);
    }
    ++at_;
    // A field cannot end the file, because at least the closing line of its message must still
    // follow.
    if (RunOut()) throw ParseErrorTextAt(515, before);
    return field;
  }

  // ReadMessage has already examined this line, so it is taken directly. Unlike a compound or a
  // repeated block, a named block may be empty.
  AsoupFieldTemplate ReadNamedBlock() {
    const AsoupTemplateLine& line = lines_[at_];
    if (AsoupFieldCode(line.name) == 0) throw ParseErrorTextAt(523, line.number);
    AsoupFieldTemplate block;
    block.kind = kAsoupNamedBlock;
    block.name = line.name;
    ++at_;
    ReadChildren(block.children, kAsoupLineCloseBlock, line.number - 1);
    ++at_;
    return block;
  }

  const std::vector<AsoupTemplateLine>& lines_;
  AsoupTemplateList& list_;
  size_t at_ = 0;
};

}  // namespace

// Decides the kind by how the first token begins: `"X"(` opens a compound, `"X",2-4` is a value
// with format "2-4", `"X",*5` a fixed value with format "5", and an unquoted word is a literal. A
// blank line keeps the kind the structure starts with. Errors are returned in the line, not
// thrown.
AsoupTemplateLine ClassifyAsoupTemplateLine(std::string_view raw, int32_t number) {
  AsoupTemplateLine line;
  line.number = number;
  std::string text(raw);
  // The comment is cut before quotes are looked at, so a quoted name cannot contain "//".
  if (const size_t comment = text.find("//"); comment != std::string::npos) text.erase(comment);
  line.text = text;
  Tokenizer t(text.c_str(), kBlanks, kBlanks);
  std::string token = t.Token();
  if (token.empty()) return line;
  bool unset = false;
  bool restChecked = true;
  if (token.starts_with("(:")) {
    line.kind = kAsoupLineOpenMessage;
    line.name = token;
    t.Next();
  } else if (token.starts_with(":)")) {
    line.kind = kAsoupLineCloseMessage;
    t.Next();
  } else if (token[0] == '"') {
    t.Reset(t.TokenStart(), "\"", "\"");
    line.name = t.Token();
    const int end = t.TokenEnd();
    // An end at or past the text length means that the closing quote is absent.
    if (end >= static_cast<int>(text.size()) || text[static_cast<size_t>(end)] != '"') {
      line.kind = kAsoupLineError;
      line.error = 500;
      return line;
    }
    t.NextWith(kBlanks, kBlanks);
    const std::string after = t.Token();
    if (after.starts_with("(")) {
      line.kind = kAsoupCompound;
      t.Reset(t.TokenStart() + 1, kBlanks, kBlanks);
    } else if (after.starts_with(",")) {
      // Takes the rest of the line instead of the token, so a format with blanks such as "2 - 4"
      // arrives whole.
      line.format = text.substr(static_cast<size_t>(t.TokenStart()) + 1);
      if (const size_t star = line.format.find('*'); star != std::string::npos) {
        // Only one star is removed; a second stays in the format and makes ParseAsoupFormat return
        // 507.
        line.format.erase(star, 1);
        line.kind = kAsoupFixedValue;
      } else {
        line.kind = kAsoupValue;
      }
      // The format has consumed the rest of the line, and ParseAsoupFormat checks it later, when
      // the builder reads the field.
      restChecked = false;
    } else {
      unset = true;
    }
  } else if (token[0] == ')') {
    line.kind = kAsoupLineCloseCompound;
    t.NextWith(")", kBlanks);
  } else if (token[0] == '[') {
    t.Reset(t.TokenStart(), "[", kBlanks);
    line.name = t.Token();
    // A bare "[" opens a repeated block, while "[X" opens a block named X.
    line.kind = line.name.empty() ? kAsoupRepeatedBlock : kAsoupNamedBlock;
    t.Next();
  } else if (token[0] == ']') {
    line.kind = kAsoupLineCloseBlock;
    t.NextWith("]", kBlanks);
  } else {
    line.kind = kAsoupLiteral;
    line.name = token;
    t.Next();
  }
  // A line holds one element: anything after it, such as a second literal, is error 509.
  if (unset || (restChecked && !t.Token().empty())) {
    line.kind = kAsoupLineError;
    line.error = 509;
  }
  return line;
}

// Returns 0 or an error code. "4" sets both limits to 4 and " 3 - 5 " sets 3 and 5; "5-3" gives
// 508, and an empty format gives 507. The limits may already have been changed when an error is
// returned, so they count only after 0.
int32_t ParseAsoupFormat(std::string_view format, int32_t& minLength, int32_t& maxLength) {
  size_t p = 0;
  const auto skipBlanks = [&] {
    while (p < format.size() && IsBlank(format[p])) ++p;
  };
  // The first number ends at a minus, the second only at a blank: in "3-5-7" the second part is
  // "5-7", which is not all digits and gives 507.
  const auto take = [&](bool minusEnds) {
    const size_t from = p;
    while (p < format.size() && !IsBlank(format[p]) && !(minusEnds && format[p] == '-')) ++p;
    return format.substr(from, p - from);
  };
  skipBlanks();
  const std::string_view first = take(true);
  if (!AllDigits(first)) return 507;
  minLength = maxLength = DigitsValue(first);
  skipBlanks();
  if (p == format.size()) return 0;
  if (format[p] != '-') return 507;
  ++p;
  skipBlanks();
  const std::string_view second = take(false);
  if (!AllDigits(second)) return 507;
  maxLength = DigitsValue(second);
  if (maxLength < minLength) return 508;
  skipBlanks();
  return p == format.size() ? 0 : 507;
}

std::vector<AsoupTemplateLine> SplitAsoupTemplateLines(std::string_view fileText) {
  std::vector<AsoupTemplateLine> lines;
  size_t p = 0;
  int32_t number = 0;
  while (p < fileText.size()) {
    // One reader call: up to a line feed (kept) or the piece's limit.
    size_t end = p;
    // A line longer than the limit becomes several pieces, each classified and numbered as a line
    // of its own. A line of 2000 characters and a line feed gives pieces of 1023 and 978, and
    // later line numbers shift by one.
    while (end < fileText.size() && end - p < kLinePiece) {
      if (fileText[end++] == '\n') break;
    }
    std::string_view piece = fileText.substr(p, end - p);
    p = end;
    // A file written on Windows ends its lines with CR LF; text mode there
    // drops the CR.
    if (piece.size() >= 2 && piece.ends_with("\r\n")) piece = piece.substr(0, piece.size() - 2);
    else if (piece.ends_with('\n')) piece.remove_suffix(1);
    lines.push_back(ClassifyAsoupTemplateLine(piece, ++number));
  }
  return lines;
}

void BuildAsoupTemplates(const std::vector<AsoupTemplateLine>& lines, AsoupTemplateList& list) {
  TemplateBuilder(lines, list).Build();
}

// A file that cannot be opened is only logged: `opened` stays false and `box` empty. A parse error
// fills `errorCode` and `box`, with `opened` true.
AsoupTemplateLoad LoadAsoupTemplatesInto(AsoupTemplateList& list, const std::string& path) {
  AsoupTemplateLoad result;
  std::string bytes;
  if (!plat::ReadWholeFile(std::filesystem::path(path), bytes)) {
    LogError("%s", ("Не открыть для чтения файл \"" + path + "\" - шаблонов сообщений АСОУП.").c_str());
    return result;
  }
  result.opened = true;
  const std::vector<AsoupTemplateLine> lines = SplitAsoupTemplateLines(bytes);
  try {
    BuildAsoupTemplates(lines, list);
  } catch (const ParseError& e) {
    result.errorCode = e.code;
    std::string box = e.text;
    box += "\n\"" + path + "\"";
    box += "\nСтрока номер " + std::to_string(e.line);
    if (e.line >= 1 && static_cast<size_t>(e.line) <= lines.size())
      box += "\n\"" + lines[static_cast<size_t>(e.line) - 1].text + "\"";
    result.box = std::move(box);
  }
  return result;
}

AsoupTemplateList& AsoupTemplates() {
  static AsoupTemplateList list;
  return list;
}

void LoadAsoupTemplates(const std::string& path) {
  if (path.empty()) return;
  const AsoupTemplateLoad load = LoadAsoupTemplatesInto(AsoupTemplates(), path);
  if (!load.box.empty())
    wl::MessageBox(wl::kNoHandle, load.box.c_str(), "Язык разбора сообщений",
                   wl::MB_TOPMOST | wl::MB_TASKMODAL | wl::MB_ICONERROR);
}

void LoadAsoupTemplatesFromSettings() {
  static bool loaded = false;  // the templates stay for the whole run
  if (loaded) return;
  // Set before loading, so a failed load is not repeated. A second load into the same list would
  // also stop at the first type already there, with 505.
  loaded = true;
  char path[1024] = {};
  ProfileReadPath("Файлы", "ШаблоныСообщенийАСОУП", "", path, sizeof path, false);
  LoadAsoupTemplates(path);
}

// Returns null for an unknown type. The pointer leads into the list itself, so use it only while
// the list stays unchanged.
const AsoupMessageTemplate* FindAsoupTemplate(const AsoupTemplateList& list, std::string_view type) {
  for (const AsoupMessageTemplate& t : list)
    if (t.type == type) return &t;
  return nullptr;
}

const AsoupMessageTemplate* FindAsoupTemplate(std::string_view type) { return FindAsoupTemplate(AsoupTemplates(), type); }
