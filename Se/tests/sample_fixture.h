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
#include <string>

#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

void InstallSampleHooks();

class SampleFixture : public ::testing::Test {
 protected:
  SampleFixture() { InstallSampleHooks(); }

  // Builds the sample, makes `settings` (1251) the main settings file and
  // reads the composition; the icon and font folders are the build folder,
  // as the working folder is when the registry names none.
  void ReadSample(const std::string& settings) {
    namespace fs = std::filesystem;
    SetErrorFolder(dir_.path().string());
    const plat::CapturedRun run = testsupport::RunTool(
        {VEL_MKCOMPOSITION, (fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt").string(), (dir_ / "out").string()});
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
};
