#pragma once
// Shared by the element model's tests: the sample polygon built by the
// composition builder into the test's own folder and read as the program
// reads it, with the record store in that folder.
//
// The fixture installs the hooks by which the element model reaches the
// layers above it (InstallSampleHooks): each test program links the one it
// tests with. The element model's own tests link its recorder of those
// calls (Se/tests/recorded_events.cpp), which answers as a workstation
// without channels, telecontrol, observers, layout or faults does; the
// tests of the layers above link the program's own (frame/tests/
// sample_hooks.cpp, InstallModelHooks).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

void InstallSampleHooks();

class SampleFixture : public ::testing::Test {
 protected:
  SampleFixture() { InstallSampleHooks(); }

  using Replacements = std::vector<std::pair<std::string, std::string>>;

  // Builds the sample, makes `settings` (1251) the main settings file and
  // reads the composition; the icon and font folders are the build folder,
  // as the working folder is when the registry names none. With
  // replacements, the sample is a copy with every occurrence of each made
  // in its polygon text (UTF-8).
  void ReadSample(const std::string& settings, const Replacements& replacements = {}) {
    namespace fs = std::filesystem;
    fs::path polygon = fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt";
    if (!replacements.empty()) {
      const fs::path copy = dir_ / "poly";
      fs::create_directories(copy);
      for (const auto& entry : fs::directory_iterator(VEL_SAMPLE_POLYGON))
        fs::copy_file(entry.path(), copy / entry.path().filename(), fs::copy_options::overwrite_existing);
      std::ifstream in(copy / "polygon.txt", std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      std::string text = buffer.str();
      for (const auto& [from, to] : replacements) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
      }
      std::ofstream(copy / "polygon.txt", std::ios::binary) << text;
      polygon = copy / "polygon.txt";
    }
    SetErrorFolder(dir_.path().string());
    std::vector<std::string> args{VEL_MKCOMPOSITION, polygon.string(), (dir_ / "out").string()};
    args.insert(args.end(), toolArgs_.begin(), toolArgs_.end());
    const plat::CapturedRun run = testsupport::RunTool(args);
    ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
    UseSettings(settings);
    fs::current_path(dir_ / "out");
    ReadStationComposition((dir_ / "out" / "sample.mnc").string(), false);
  }
  void UseSettings(const std::string& settings) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", settings).c_str()));
  }
  // The settings line that puts the record store into the test's folder; a
  // settings text may go on with more keys of [пути].
  std::string StoreSettings() const { return "[пути]\r\nВремФайлы=" + (dir_ / "store").string() + "\r\n"; }

  void TearDown() override { std::filesystem::current_path(std::filesystem::temp_directory_path()); }

  testsupport::TempFolder dir_{"vel-se"};
  // More arguments of mkcomposition for the sample's build (the panel
  // descriptions of a Setun desk, for one).
  std::vector<std::string> toolArgs_;
};
