// The sample polygon's topology: built with the sample by mkcomposition,
// searched as the program loads it, and loaded by the real program, whose
// registry names it, without a message (and with the file's message when it
// is damaged). The sample's hump yard likewise: its settings name the file,
// and the real program reads it at its loading step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interlocking/Topology.h"
#include "interlocking/TopologyGraph.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

class SampleTopology : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::CopySample(dir_ / "sample")); }

  fs::path File() const { return dir_ / "sample" / "topology.stn"; }

  // Runs vel for a second on the sample with the topology's path in its
  // registry; what it wrote to its standard error.
  std::string RunVel() {
    ::setenv("VEL_CONFIG_DIR", (dir_ / "cfg").c_str(), 1);
    plat::RegKey key;
    EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
    EXPECT_EQ(key.SetString("Топология", File().string()), plat::RegOk);
    ::unsetenv("VEL_CONFIG_DIR");
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    plat::CaptureOptions options;
    options.workingFolder = dir_ / "sample";
    options.environment = testsupport::VelEnvironment(dir_);
    const plat::CapturedRun run = testsupport::RunTool(
        {(dir_ / "bin" / "vel").string(), "/I=" + (dir_ / "sample" / "ambrin.ini").string(), "--run-seconds=1"},
        options);
    EXPECT_EQ(run.end.exitCode, 0) << run.err;
    return run.err;
  }

  testsupport::TempFolder temp_{"topology-run"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(SampleTopology, TheSampleRoutesRunThroughBothStations) {
  TopologyFault fault;
  const auto topology = ReadTopologyFile(File().string(), {}, fault);
  ASSERT_TRUE(topology) << plat::ToUtf8(fault.message);
  const CodeList line{12340, 12350, 12360};
  EXPECT_EQ(TopologyFindPath(*topology, 12340, 12360), line);
  EXPECT_EQ(TopologyFindPath(*topology, 12360, 12340), (CodeList{12360, 12350, 12340}));
  EXPECT_EQ(TopologyFindPath(*topology, 12340, 12350), (CodeList{12340, 12350}));
  EXPECT_EQ(FindPathWithSubstitution(*topology, 12340, 1236), line);
  EXPECT_EQ(FindRouteThroughMarks(*topology, {12340, 12360}), line);
  EXPECT_EQ(ContinueAlongLine(*topology, 12340, 12350), (CodeList{12360}));
}

TEST_F(SampleTopology, VelLoadsItWithoutAMessage) {
  const std::string err = RunVel();
  EXPECT_EQ(err.find(plat::ToUtf8("топологии")), std::string::npos) << err;
  EXPECT_EQ(err.find(plat::ToUtf8("горк")), std::string::npos) << err;
  EXPECT_EQ(testsupport::ReadFile(dir_ / "bin" / "serious.err").find("Топология"), std::string::npos);
}

TEST_F(SampleTopology, VelShowsTheMessageOfADamagedFile) {
  testsupport::WriteFile(File(), "=12340,12350;12360\r\n");
  const std::string err = RunVel();
  EXPECT_NE(err.find(plat::ToUtf8("строка 1, позиция 12\nожидаемый символ - запятая")), std::string::npos) << err;
}

TEST_F(SampleTopology, VelShowsTheMessageOfADamagedHumpYard) {
  // The sample's hump-yard file with a second description after the first.
  const fs::path hill = dir_ / "sample" / "hill_def.qzm";
  const std::string sound = testsupport::ReadFile(hill);
  ASSERT_FALSE(sound.empty());
  testsupport::WriteFile(hill, sound +
                                   "[Горка 2]\nСтанция: 12340\nпуть_сорт_парка: 9С, 5, Ходовой\nпуть_надвига: 3П\n{9С}\n"
                                   "путь_маневр: 4П\n{9С}\nСтанции_назначения\n{\nЛесная (12360)\n}\n");
  const std::string err = RunVel();
  EXPECT_NE(err.find(plat::ToUtf8("НЕ ДОПУСКАЕТСЯ БОЛЬШЕ ОДНОЙ ГОРКИ")), std::string::npos) << err;
}

}  // namespace
