// The wizard's library as a component server: registration and removal by
// the real regsvr tool in a registry of the test's own.
#include "com/Pickwell.h"

#include "platform/registry.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::ClassesRootValue;
using testsupport::RunRegsvr;

// Registers the library before the test body runs, compares the class, AppID and type library
// entries with the identifiers the code is built with, then unregisters it and expects them gone.
// SetUp sets VEL_CONFIG_DIR before the tool starts, so that the tool and the test's own lookups
// work on the same registry under the temporary folder. The order matters: the removal checks mean
// something only after the same keys were found present.
class PickwellRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (temp_.path() / "config").c_str(), 1);
    std::string output;
    // A fatal failure here makes gtest skip the test body, while TearDown still runs and clears
    // the variable.
    ASSERT_EQ(RunRegsvr({VEL_PICKWELL_PATH}, output), 0) << output;
  }
  void TearDown() override { ::unsetenv("VEL_CONFIG_DIR"); }

  // As a member it outlives TearDown, so the folder exists for as long as the variable names it.
  testsupport::TempFolder temp_{"vel-pickwell-reg"};
};

TEST_F(PickwellRegistration, BothClassesCarryTheAppIdAndTheTypeLibraryAndGoWithTheLibrary) {
  const std::string appId = com::GuidToString(APPID_Pickwell), lib = com::GuidToString(LIBID_PickwellLib);
  const struct {
    CLSID clsid;
    const char* description;
    const char* independent;
    const char* version;
  } classes[] = {{CLSID_NSPickwell, "NSPickwell Class", "Pickwell.NSPickwell", "Pickwell.NSPickwell.1"},
                 {CLSID_ActivePartListener, "ActivePartListener Class", "Pickwell.ActivePartListener",
                  "Pickwell.ActivePartListener.1"}};
  for (const auto& c : classes) {
    const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
    EXPECT_EQ(ClassesRootValue(key), c.description);
    // Compares the files themselves, so another spelling of the same path also passes.
    EXPECT_TRUE(fs::equivalent(ClassesRootValue(key + "\\InprocServer32"), VEL_PICKWELL_PATH)) << c.description;
    EXPECT_EQ(ClassesRootValue(key + "\\InprocServer32", "ThreadingModel"), "Free");
    EXPECT_EQ(ClassesRootValue(key, "AppID"), appId);
    EXPECT_EQ(ClassesRootValue(key + "\\TypeLib"), lib);
    EXPECT_EQ(ClassesRootValue(key + "\\ProgID"), c.version);
    EXPECT_EQ(ClassesRootValue(key + "\\VersionIndependentProgID"), c.independent);
    EXPECT_EQ(ClassesRootValue(std::string(c.independent) + "\\CurVer"), c.version);
    for (const char* progId : {c.independent, c.version}) {
      CLSID found{};
      ASSERT_EQ(CLSIDFromProgID(progId, &found), S_OK) << progId;
      EXPECT_TRUE(found == c.clsid) << progId;
    }
  }
  EXPECT_EQ(ClassesRootValue("AppID\\" + appId), "Pickwell");
  EXPECT_EQ(ClassesRootValue("AppID\\Pickwell.DLL", "AppID"), appId);
  EXPECT_EQ(ClassesRootValue("TypeLib\\" + lib + "\\1.0"), "Pickwell 1.0 Type Library");

  std::string output;
  ASSERT_EQ(RunRegsvr({"-u", VEL_PICKWELL_PATH}, output), 0) << output;
  for (const auto& c : classes) {
    EXPECT_EQ(ClassesRootValue("CLSID\\" + com::GuidToString(c.clsid)), "<missing>");
    for (const char* progId : {c.independent, c.version}) {
      CLSID found{};
      EXPECT_EQ(CLSIDFromProgID(progId, &found), REGDB_E_CLASSNOTREG) << progId;
    }
  }
  // These keys belong to the library as a whole, hence one check outside the class loop. TypeLib
  // is checked at its root, above the 1.0 key read earlier. The explicit std::string gives the
  // list a single element type, without which it would not compile.
  for (const std::string& key : {"AppID\\" + appId, std::string("AppID\\Pickwell.DLL"), "TypeLib\\" + lib})
    EXPECT_EQ(ClassesRootValue(key), "<missing>") << key;
}

}  // namespace
