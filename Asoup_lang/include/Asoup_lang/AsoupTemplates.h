#pragma once
// The message-template language: a template file describes, for each ASOUP
// message type, how a message text of that type is built. The file is read
// once at start-up into `AsoupTemplates`, which drives the matcher.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/parse_error.h"

// Kinds of a template field (the numbers of the line classifier).
enum AsoupFieldKind : int32_t {
  kAsoupLiteral = 2,
  kAsoupValue = 3,
  kAsoupFixedValue = 4,
  kAsoupCompound = 5,
  kAsoupNamedBlock = 7,
  kAsoupRepeatedBlock = 8,
};

// One field of a template, a tree: a compound, named block or repeated
// block holds its inner fields.
struct AsoupFieldTemplate {
  int32_t kind = kAsoupLiteral;
  // The literal's text; the field name of a value, compound or named block;
  // "[" for a repeated block.
  std::string name;
  // Allowed length of a value in characters.
  int32_t minLength = 0;
  int32_t maxLength = 0;
  std::vector<AsoupFieldTemplate> children;
};

struct AsoupMessageTemplate {
  std::string type;  // the opening token without its "(:"
  std::vector<AsoupFieldTemplate> fields;       // of the header line
  std::vector<AsoupFieldTemplate> namedBlocks;  // phrases on further lines
};

using AsoupTemplateList = std::vector<AsoupMessageTemplate>;

// Kinds of a classified line besides the field kinds.
enum AsoupLineKind : int32_t {
  kAsoupLineEmpty = 0,
  kAsoupLineError = 1,
  kAsoupLineCloseCompound = 6,
  kAsoupLineCloseBlock = 9,
  kAsoupLineOpenMessage = 10,
  kAsoupLineCloseMessage = 11,
};

// One line of a template file while it is loaded.
struct AsoupTemplateLine {
  std::string text;  // comment removed
  int32_t number = 0;
  int32_t kind = kAsoupLineEmpty;
  std::string name;
  std::string format;
  int32_t error = 0;  // 0 or a ParseError code
};

// Splits a template file's text as its line reader does: pieces of at most
// 1023 characters, a longer physical line giving several; each classified.
std::vector<AsoupTemplateLine> SplitAsoupTemplateLines(std::string_view fileText);
AsoupTemplateLine ClassifyAsoupTemplateLine(std::string_view text, int32_t number);
// A value's format: "N" or "N-M"; answers 0 or the ParseError code.
int32_t ParseAsoupFormat(std::string_view format, int32_t& minLength, int32_t& maxLength);

// Builds the templates of the lines and appends them to `list`; stops at
// the first error by throwing it (templates appended before stay).
void BuildAsoupTemplates(const std::vector<AsoupTemplateLine>& lines, AsoupTemplateList& list);

// What loading a file ended with: `box` is empty when nothing needs saying,
// else the text of the "Язык разбора сообщений" box.
struct AsoupTemplateLoad {
  bool opened = false;
  int32_t errorCode = 0;
  std::string box;
};
// Reads the file at `path` into `list` and builds the box text of an error.
// A file that does not open is logged (LogError) and loads nothing.
AsoupTemplateLoad LoadAsoupTemplatesInto(AsoupTemplateList& list, const std::string& path);

// The run's templates, filled once at start-up and read by the matcher.
AsoupTemplateList& AsoupTemplates();
// Loads `path` into `AsoupTemplates()`; an error is shown in the
// "Язык разбора сообщений" box. An empty path loads nothing.
void LoadAsoupTemplates(const std::string& path);
// The start-up step: loads the file that [Файлы] "ШаблоныСообщенийАСОУП"
// names, once per run.
void LoadAsoupTemplatesFromSettings();
// The first template of `list` whose type is `type`, or none.
const AsoupMessageTemplate* FindAsoupTemplate(const AsoupTemplateList& list, std::string_view type);
const AsoupMessageTemplate* FindAsoupTemplate(std::string_view type);
