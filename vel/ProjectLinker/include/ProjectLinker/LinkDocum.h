#pragma once
// The documents of the station project linker: an XML document read from a
// file with the path it came from, its collections ("STRIPS", "JOINTS",
// "BOARDS", ...: children of the root holding "element" children with
// "link" children) and its writing into the output folder; the project
// file with its graphic schema files and logic files. Attribute values are
// UTF-8 in the files and 1251 here.
#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class LinkerPolygon;
class TLinkOEC;
class TLinkSOF;

// The start-up progress window's line as the linker drives it; every
// operation may do nothing.
class LinkerProgress {
 public:
  virtual ~LinkerProgress() = default;
  virtual void Begin(const char* text) = 0;
  virtual void Set(int done, int total) = 0;
  virtual void End() = 0;
};

// The stamp every written document gets as the root's "ViaVel".
inline constexpr const char* kLinkerVersionStamp = "5.2 build 1214";

// An attribute's value (1251); empty when absent.
std::string LinkAttr(const TiXmlElement& element, const char* name);
void SetLinkAttr(TiXmlElement& element, const char* name, const std::string& value);
// A code text without leading zeros, in both parts of a haul code "a:b".
std::string NormaliseLinkCode(const std::string& code);
bool SameLinkCode(const std::string& a, const std::string& b);
// "%05d"; a haul's "%05d:%05d", the smaller first, a missing code (0) 99999.
std::string StationCodeText(int32_t code);
std::string HaulCodeText(int32_t first, int32_t second);

// Reads an XML file whole, checked before the parser sees it; false when it
// cannot be read, is too large or is no document.
bool LoadLinkXml(const std::filesystem::path& path, TiXmlDocument& doc);
// Writes the document so that the file holds the old or the new document,
// never a part; false when it cannot.
bool SaveLinkXml(const TiXmlDocument& doc, const std::filesystem::path& path);

class TLinkDocum {
 public:
  // Loads the file; a ParseError "Ошибка открытия файла "<path>"" when it
  // cannot.
  explicit TLinkDocum(std::filesystem::path path);
  // A new document of one root element with the declaration 1.0, UTF-8,
  // standalone.
  TLinkDocum(std::filesystem::path path, const char* rootName);
  virtual ~TLinkDocum() = default;
  TLinkDocum(const TLinkDocum&) = delete;
  TLinkDocum& operator=(const TLinkDocum&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path as the messages quote it (1251).
  std::string PathText() const;
  TiXmlElement* Root() { return doc_.RootElement(); }

  // The "element" children of the root's child `collection`; with a name
  // only those whose "name" is it, and further with an attribute only
  // those whose attribute has `value`.
  std::vector<TiXmlElement*> Elements(const char* collection, const std::string* name = nullptr,
                                      const char* attribute = nullptr, const std::string* value = nullptr);
  // Appends a copy of `element` to the collection, made at the root's end
  // when missing; the copy.
  TiXmlElement* Add(const char* collection, const TiXmlElement& element);
  // Removes `element` from the collection; a ParseError when it is not
  // there.
  void Remove(const char* collection, TiXmlElement* element);
  // In every collection, every "link" of every "element" named `oldName`
  // with code `oldCode` gets `newName` and `newCode`; whether any changed.
  bool Relink(const std::string& oldName, const std::string& oldCode, const std::string& newName,
              const std::string& newCode);
  // The first element named `name` in any collection; none when none.
  TiXmlElement* FindNamed(const std::string& name);

  // Stamps the root and writes the document into `folder` under its own
  // file name (a ParseError when it cannot be written); the written path.
  std::filesystem::path WriteTo(const std::filesystem::path& folder);

 protected:
  std::filesystem::path path_;
  TiXmlDocument doc_;
};

// The project file with its graphic schema files and logic files, loaded
// from `path` (a ParseError for a missing or wrong file).
class TLinkStprj : public TLinkDocum {
 public:
  // The progress advances once per file listed.
  TLinkStprj(std::filesystem::path path, const LinkerPolygon& polygon, LinkerProgress& progress);
  ~TLinkStprj() override;

  const LinkerPolygon& Polygon() const { return polygon_; }
  std::vector<std::unique_ptr<TLinkOEC>>& LogicFiles() { return logic_; }
  std::vector<std::unique_ptr<TLinkSOF>>& GraphicFiles() { return graphic_; }
  // The first logic file whose code equals `code` after normalising; none
  // when none.
  TLinkOEC* FindLogicFile(const std::string& code);
  // Appends a haul file made for the project to the logic list and to
  // "LOGIC_FILES" (unless it is there).
  TLinkOEC* AddHaulFile(std::unique_ptr<TLinkOEC> file);

 private:
  const LinkerPolygon& polygon_;
  std::vector<std::unique_ptr<TLinkOEC>> logic_;
  std::vector<std::unique_ptr<TLinkSOF>> graphic_;
};

// A graphic schema file (root "GRAPHIC_SCHEMATA").
class TLinkSOF : public TLinkDocum {
 public:
  TLinkSOF(std::filesystem::path path, TLinkStprj& project);
  TLinkStprj& Project() { return project_; }

 private:
  TLinkStprj& project_;
};
