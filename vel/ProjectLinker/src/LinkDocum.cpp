/*
 * Loads, searches, edits and writes the XML documents of a linker project. TLinkStprj reads the
 * project file first, then the logic files and then the graphic files it lists, and owns them;
 * each of them keeps a reference back to the project. Edits happen on the documents in memory
 * through Elements, Add, Remove and Relink, and reach a file only through WriteTo. Attribute texts
 * pass through LinkAttr and SetLinkAttr, which convert between the UTF-8 of the files and 1251.
 */
#include "ProjectLinker/LinkDocum.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "ProjectLinker/LinkOEC.h"
#include "ProjectLinker/LinkerPolygon.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/xml_input.h"
#include "qzlib/parse_error.h"

namespace fs = std::filesystem;

namespace {

// A project's documents are some hundred kilobytes; far larger is no such file.
constexpr std::uintmax_t kMaxDocumentBytes = 64u << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string PathText(const fs::path& path) { return plat::FromUtf8(path.string()); }

// A "relative_path" of the project as a path below the project's folder:
// '\' read as '/'; an absolute path or one that climbs out is refused.
fs::path ProjectFilePath(const fs::path& folder, const std::string& relative) {
  // For example "st\a.oec" becomes "st/a.oec" below the folder, while "..\a.oec", an empty text
  // and "st\" (no file name) are refused. A ".." is refused wherever it stands, even in
  // "a/../b.oec", which would stay inside.
  std::string text = plat::ToUtf8(relative);
  for (char& c : text)
    if (c == '\\') c = '/';
  const fs::path rel(text);
  bool climbs = rel.is_absolute() || rel.empty() || !rel.has_filename();
  for (const fs::path& part : rel)
    if (part == "..") climbs = true;
  if (climbs) throw ParseErrorFromText("Недопустимый путь файла проекта " + Quoted(relative));
  return folder / rel;
}

TiXmlElement* Collection(TiXmlElement* root, const char* name) {
  return root != nullptr ? root->FirstChildElement(name) : nullptr;
}

}  // namespace

std::string LinkAttr(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? plat::FromUtf8(value) : std::string();
}

void SetLinkAttr(TiXmlElement& element, const char* name, const std::string& value) {
  element.SetAttribute(name, plat::ToUtf8(value).c_str());
}

// "00123:04500" becomes "123:4500" and "000" becomes empty. The result serves for comparing; the
// codes written to files keep their zeros.
std::string NormaliseLinkCode(const std::string& code) {
  const auto strip = [](const std::string& part) {
    const size_t first = part.find_first_not_of('0');
    return first == std::string::npos ? std::string() : part.substr(first);
  };
  const size_t colon = code.find(':');
  if (colon == std::string::npos) return strip(code);
  return strip(code.substr(0, colon)) + ":" + strip(code.substr(colon + 1));
}

bool SameLinkCode(const std::string& a, const std::string& b) { return NormaliseLinkCode(a) == NormaliseLinkCode(b); }

std::string StationCodeText(int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "%05d", code);
  return text;
}

// The missing code is replaced before the ordering, so that it sorts behind a five-digit code: (0,
// 45000) gives "45000:99999", and (200, 100) gives "00100:00200". The fixed order makes both
// directions of a haul yield one code.
std::string HaulCodeText(int32_t first, int32_t second) {
  if (first == 0) first = 99999;
  if (second == 0) second = 99999;
  if (second < first) std::swap(first, second);
  char text[32];
  std::snprintf(text, sizeof text, "%05d:%05d", first, second);
  return text;
}

bool LoadLinkXml(const fs::path& path, TiXmlDocument& doc) {
  std::error_code ec;
  // The size is asked before reading, so an oversized file is refused without being taken into
  // memory.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxDocumentBytes) return false;
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return false;
  // The parser trusts its input: it is checked first (UTF-8, nesting).
  if (!plat::CheckXmlInput(bytes)) return false;
  doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // A text that parses without error but holds no element is refused too, so callers can use the
  // root of a loaded document without testing it.
  return !doc.Error() && doc.RootElement() != nullptr;
}

bool SaveLinkXml(const TiXmlDocument& doc, const fs::path& path) {
  TiXmlPrinter printer;
  printer.SetIndent("  ");
  doc.Accept(&printer);
  return plat::WriteFileAtomic(path, printer.Str());
}

// path_ is declared before doc_ and already set here, so the message can quote it.
TLinkDocum::TLinkDocum(fs::path path) : path_(std::move(path)) {
  if (!LoadLinkXml(path_, doc_)) throw ParseErrorFromText("Ошибка открытия файла " + Quoted(PathText()));
}

TLinkDocum::TLinkDocum(fs::path path, const char* rootName) : path_(std::move(path)) {
  doc_.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  doc_.InsertEndChild(TiXmlElement(rootName));
}

std::string TLinkDocum::PathText() const { return ::PathText(path_); }

// The pointers lead into the document and stay valid until their element is removed. Because the
// list is gathered first, a caller may remove or add elements while walking through it. The
// attribute filter has no effect without a name.
std::vector<TiXmlElement*> TLinkDocum::Elements(const char* collection, const std::string* name,
                                                const char* attribute, const std::string* value) {
  std::vector<TiXmlElement*> found;
  TiXmlElement* list = Collection(Root(), collection);
  if (list == nullptr) return found;
  for (TiXmlElement* e = list->FirstChildElement("element"); e != nullptr; e = e->NextSiblingElement("element")) {
    if (name != nullptr && LinkAttr(*e, "name") != *name) continue;
    if (name != nullptr && attribute != nullptr && value != nullptr && LinkAttr(*e, attribute) != *value) continue;
    found.push_back(e);
  }
  return found;
}

// TinyXML stores a clone, so later changes must go through the returned pointer; the element
// passed in stays the caller's and is not linked to the document.
TiXmlElement* TLinkDocum::Add(const char* collection, const TiXmlElement& element) {
  TiXmlElement* list = Collection(Root(), collection);
  if (list == nullptr) list = Root()->InsertEndChild(TiXmlElement(collection))->ToElement();
  return list->InsertEndChild(element)->ToElement();
}

// RemoveChild deletes the element, so `element` and pointers to its children are invalid
// afterwards; a caller that still needs the contents copies them first. The parent test also
// catches an element that sits in another collection.
void TLinkDocum::Remove(const char* collection, TiXmlElement* element) {
  TiXmlElement* list = Collection(Root(), collection);
  if (list == nullptr || element == nullptr || element->Parent() != list || !list->RemoveChild(element))
    throw ParseErrorFromText("ошибка gl->RemoveChild(el)");
}

// Names must match exactly, codes only after normalising, so a link coded "123" is found by
// "00123". Passing the same name twice changes just the code, which is how a joint is moved to a
// haul without renaming it.
bool TLinkDocum::Relink(const std::string& oldName, const std::string& oldCode, const std::string& newName,
                        const std::string& newCode) {
  bool changed = false;
  TiXmlElement* root = Root();
  if (root == nullptr) return false;
  for (TiXmlElement* list = root->FirstChildElement(); list != nullptr; list = list->NextSiblingElement())
    for (TiXmlElement* e = list->FirstChildElement("element"); e != nullptr; e = e->NextSiblingElement("element"))
      for (TiXmlElement* link = e->FirstChildElement("link"); link != nullptr;
           link = link->NextSiblingElement("link")) {
        if (LinkAttr(*link, "name") != oldName || !SameLinkCode(LinkAttr(*link, "ESR_code"), oldCode)) continue;
        SetLinkAttr(*link, "name", newName);
        SetLinkAttr(*link, "ESR_code", newCode);
        changed = true;
      }
  return changed;
}

TiXmlElement* TLinkDocum::FindNamed(const std::string& name) {
  TiXmlElement* root = Root();
  if (root == nullptr) return nullptr;
  for (TiXmlElement* list = root->FirstChildElement(); list != nullptr; list = list->NextSiblingElement())
    for (TiXmlElement* e = list->FirstChildElement("element"); e != nullptr; e = e->NextSiblingElement("element"))
      if (LinkAttr(*e, "name") == name) return e;
  return nullptr;
}

// The stamp is set on the document in memory, before it is written, and stays there.
fs::path TLinkDocum::WriteTo(const fs::path& folder) {
  if (TiXmlElement* root = Root()) root->SetAttribute("ViaVel", kLinkerVersionStamp);
  // Only the document's own file name: nothing of its source's folders
  // reaches the output's path.
  const fs::path target = folder / path_.filename();
  if (path_.filename().empty() || !SaveLinkXml(doc_, target))
    throw ParseErrorFromText("Ошибка сохранения файла " + Quoted(::PathText(target)));
  return target;
}

// polygon_ has to be set before the body runs: the logic files get *this while the project is
// still being built and ask its polygon for their station number.
TLinkStprj::TLinkStprj(fs::path path, const LinkerPolygon& polygon, LinkerProgress& progress)
    : TLinkDocum(std::move(path)), polygon_(polygon) {
  TiXmlElement* root = Root();
  if (root == nullptr || std::string(root->Value()) != "PROJECT_DATA")
    throw ParseErrorFromText("Неверный файл проекта " + Quoted(PathText()));
  TiXmlElement* graphic = root->FirstChildElement("GRAPHIC_FILES");
  TiXmlElement* logic = root->FirstChildElement("LOGIC_FILES");
  if (graphic == nullptr || logic == nullptr)
    throw ParseErrorFromText("Неполный файл проекта " + Quoted(PathText()));
  const auto files = [](TiXmlElement* list) {
    std::vector<std::string> paths;
    for (TiXmlElement* f = list->FirstChildElement("file"); f != nullptr; f = f->NextSiblingElement("file"))
      paths.push_back(LinkAttr(*f, "relative_path"));
    return paths;
  };
  const std::vector<std::string> logicPaths = files(logic), graphicPaths = files(graphic);
  // The project file itself counts as one step, already done: with 3 logic and 2 graphic files the
  // progress runs from 1 to 6 of 6.
  const int total = 1 + int(logicPaths.size() + graphicPaths.size());
  int done = 1;
  progress.Set(done, total);
  const fs::path folder = path_.parent_path();
  for (const std::string& rel : logicPaths) {
    logic_.push_back(std::make_unique<TLinkOEC>(ProjectFilePath(folder, rel), *this));
    progress.Set(++done, total);
  }
  for (const std::string& rel : graphicPaths) {
    graphic_.push_back(std::make_unique<TLinkSOF>(ProjectFilePath(folder, rel), *this));
    progress.Set(++done, total);
  }
}

// Defined here because the header only declares TLinkOEC, and deleting the owned files needs the
// complete type.
TLinkStprj::~TLinkStprj() = default;

TLinkOEC* TLinkStprj::FindLogicFile(const std::string& code) {
  for (const auto& file : logic_)
    if (SameLinkCode(file->Code(), code)) return file.get();
  return nullptr;
}

TLinkOEC* TLinkStprj::AddHaulFile(std::unique_ptr<TLinkOEC> file) {
  // Taken before the move empties `file`. The address stays good when the list grows, since the
  // list holds owning pointers and not the files themselves.
  TLinkOEC* added = file.get();
  logic_.push_back(std::move(file));
  TiXmlElement* list = Root()->FirstChildElement("LOGIC_FILES");
  TiXmlElement entry("file");
  // The bare file name is enough as relative path, because a haul file's path lies directly in the
  // project's folder.
  SetLinkAttr(entry, "relative_path", plat::FromUtf8(added->Path().filename().string()));
  list->InsertEndChild(entry);
  return added;
}

TLinkSOF::TLinkSOF(fs::path path, TLinkStprj& project) : TLinkDocum(std::move(path)), project_(project) {
  if (Root() == nullptr || std::string(Root()->Value()) != "GRAPHIC_SCHEMATA")
    throw ParseErrorFromText("Ошибка в файле " + Quoted(PathText()));
}
