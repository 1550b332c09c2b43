/*
 * Gives each linker test a loaded polygon and its own project copy, then runs RunLinker on them
 * through Link or Refusal. Inputs stay in "oec" and results go to "linked", so a test can compare
 * both sides. Doc opens a result file for checking.
 */
#pragma once
// The sample polygon loaded with its telecontrol and command windows, and
// a copy of the sample's station project (data/sample/oec) in the test's
// folder; helpers that read the linker's XML back (texts 1251).
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectLinker/LinkDocum.h"
#include "ProjectLinker/LinkStationProject.h"
#include "ProjectLinker/LinkerPolygon.h"
#include "Se/ObjectTable.h"
#include "Tu/TuLoading.h"
#include "Tu/TuSystem.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "sample_fixture.h"
#include "wl/lang.h"

// Begin texts and "end" marks share one list, so a test sees the order and pairing of the steps;
// of the counts only the last pair is kept.
class RecordedProgress final : public LinkerProgress {
 public:
  void Begin(const char* text) override { lines.push_back(text); }
  void Set(int done, int total) override { last = {done, total}; }
  void End() override { lines.push_back("end"); }
  std::vector<std::string> lines;
  std::pair<int, int> last{0, 0};
};

class LinkerFixture : public SampleFixture {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    // A fatal assertion inside ReadSample would only leave that function; the wrapper makes SetUp
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + Settings()));
    LoadObjectTable(false);
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(VEL_SAMPLE_POLYGON))
      if (e.path().extension() == ".wcm") fs::copy_file(e.path(), dir_ / "out" / e.path().filename());
    // Called after the copying above, so that the window files are in place when telecontrol
    // starts.
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    fs::create_directories(dir_ / "oec");
    for (const auto& e : fs::directory_iterator(VEL_SAMPLE_OEC))
      fs::copy_file(e.path(), dir_ / "oec" / e.path().filename());
  }
  // Read from SetUp, not from a constructor, so an override in a derived fixture takes effect.
  virtual std::string Settings() const {
    return "[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n";
  }

  std::filesystem::path Oec(const std::string& name1251) const { return dir_ / "oec" / plat::ToUtf8(name1251); }
  std::filesystem::path Out(const std::string& name1251) const { return dir_ / "linked" / plat::ToUtf8(name1251); }
  // The fixture does not create "linked"; a full run of RunLinker does.
  LinkerSettings SampleSettings() const {
    return {.project = dir_ / "oec" / "project.xml", .output = dir_ / "linked", .onlyPanels = false};
  }
  LinkerResult Link(RecordedProgress* progress = nullptr) {
    RecordedProgress own;
    return RunLinker(SampleSettings(), StoreLinkerPolygon(), TheTuSystem(), progress ? *progress : own);
  }
  // The message of the ParseError the run ends with; empty when none.
  std::string Refusal(const LinkerSettings& settings) {
    RecordedProgress progress;
    try {
      RunLinker(settings, StoreLinkerPolygon(), TheTuSystem(), progress);
    } catch (const ParseError& e) {
      return e.detail + e.text;
    }
    return {};
  }

  // Owns the parsed tree: element pointers from its methods are valid only while the Doc lives.
  struct Doc {
    TiXmlDocument doc;
    bool loaded = false;
    explicit Doc(const std::filesystem::path& path) { loaded = LoadLinkXml(path, doc); }
    TiXmlElement* Root() { return doc.RootElement(); }
    // The names of the collection's elements, in order.
    std::vector<std::string> Names(const char* collection) {
      std::vector<std::string> names;
      for (TiXmlElement* e : Elements(collection)) names.push_back(LinkAttr(*e, "name"));
      return names;
    }
    // A missing root or collection gives an empty list, and only the collection's direct children
    // are taken.
    std::vector<TiXmlElement*> Elements(const char* collection) {
      std::vector<TiXmlElement*> out;
      TiXmlElement* list = Root() ? Root()->FirstChildElement(collection) : nullptr;
      for (TiXmlElement* e = list ? list->FirstChildElement("element") : nullptr; e; e = e->NextSiblingElement("element"))
        out.push_back(e);
      return out;
    }
    // Gives the first match, or null when the name is absent.
    TiXmlElement* Named(const char* collection, const std::string& name) {
      for (TiXmlElement* e : Elements(collection))
        if (LinkAttr(*e, "name") == name) return e;
      return nullptr;
    }
  };
  // "name/code/class" of each link of an element.
  static std::vector<std::string> LinksOf(TiXmlElement* element) {
    std::vector<std::string> links;
    // Accepts the null that Named may return, so a missing element shows up as a failed
    // comparison, not a crash.
    if (element == nullptr) return links;
    for (TiXmlElement* l = element->FirstChildElement("link"); l; l = l->NextSiblingElement("link"))
      links.push_back(LinkAttr(*l, "name") + "/" + LinkAttr(*l, "ESR_code") + "/" + LinkAttr(*l, "class"));
    return links;
  }
};
