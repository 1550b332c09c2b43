#pragma once
// The check that every XML text from outside (registry hives, language
// packs, station-name files) passes before the XML parser sees it.
//
// The parser (TinyXML) trusts its input: it steps over the terminating NUL
// when a text ends inside a UTF-8 sequence, and it recurses once per nesting
// level. So a text is accepted only when it is a well-formed document of the
// plain kind these files are:
// - well-formed UTF-8 (plat::IsWellFormedUtf8), no NUL byte, an optional
//   byte-order mark;
// - an optional declaration "<?xml name="value" ...?>" at the very start
//   (values of letters, digits, '.', '_' and '-'), no other processing
//   instructions, no DOCTYPE;
// - one root element; outside it only blanks and comments;
// - start tags with attributes `name="value"` or `name='value'` (no '<' in a
//   value), end tags that match their start tags, comments, CDATA sections;
// - references "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric
//   references to U+0001..U+10FFFF other than surrogates; a '&' that starts
//   none of them is refused (so is "&#0;", which would decode to NUL);
// - elements nested at most `maxDepth` deep (the root is depth 1).
// The scan itself keeps no more than one name per open element.
#include <string>
#include <string_view>

namespace plat {

// Nesting enough for every file the program reads (the registry's keys go
// 512 deep below the hive's root element), far below what the parser's
// recursion can bear.
constexpr int kXmlMaxDepth = 1024;

// True when the text is acceptable; otherwise false with the reason (and the
// byte offset where it was found) in `why`.
bool CheckXmlInput(std::string_view text, int maxDepth = kXmlMaxDepth, std::string* why = nullptr);

}  // namespace plat
