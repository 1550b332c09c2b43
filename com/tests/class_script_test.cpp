// The shared registration script of a class with both ProgIDs, written and
// removed in a registry of the test's own.
#include "com/runtime.h"
#include "com/server.h"
#include "platform/registry.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

using testsupport::ClassesRootValue;

constexpr CLSID kClsid = com::GuidLiteral("{6B0C9E52-3F1A-4D7E-9A21-0C5D8E4B7F10}");
constexpr CLSID kOtherClsid = com::GuidLiteral("{6B0C9E52-3F1A-4D7E-9A21-0C5D8E4B7F11}");
constexpr GUID kLibId = com::GuidLiteral("{6B0C9E52-3F1A-4D7E-9A21-0C5D8E4B7F12}");

class ClassScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("VEL_CONFIG_DIR", (temp_.path() / "config").c_str(), 1); }
  void TearDown() override { ::unsetenv("VEL_CONFIG_DIR"); }

  testsupport::TempFolder temp_{"vel-class-script"};
  const com::ClassScript script_{
      {kClsid, "Scripted.Thing.1", "Thing Class", "Free"}, "Scripted.Thing", std::nullopt, kLibId};
  const std::string key_ = "CLSID\\" + com::GuidToString(kClsid);
};

TEST_F(ClassScriptTest, RewritesTheClassKeyAndWritesNoAppIdWithoutOne) {
  // What an older registration left under the class key goes.
  plat::RegKey stale;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::ClassesRoot, key_ + "\\Stale", stale), plat::RegOk);
  ASSERT_EQ(stale.SetString("", "old"), plat::RegOk);

  ASSERT_EQ(com::RegisterClassScript(script_, COM_THIS_LIBRARY), S_OK);
  EXPECT_EQ(ClassesRootValue(key_ + "\\Stale"), "<missing>");
  EXPECT_EQ(ClassesRootValue(key_, "AppID"), "<no value>");
  EXPECT_EQ(ClassesRootValue(key_ + "\\VersionIndependentProgID"), "Scripted.Thing");
  EXPECT_EQ(ClassesRootValue(key_ + "\\TypeLib"), com::GuidToString(kLibId));
  EXPECT_EQ(ClassesRootValue("Scripted.Thing"), "Thing Class");
  EXPECT_EQ(ClassesRootValue("Scripted.Thing\\CLSID"), com::GuidToString(kClsid));
  EXPECT_EQ(ClassesRootValue("Scripted.Thing\\CurVer"), "Scripted.Thing.1");

  ASSERT_EQ(com::UnregisterClassScript(script_), S_OK);
  for (const std::string& path : {key_, std::string("Scripted.Thing"), std::string("Scripted.Thing.1")})
    EXPECT_EQ(ClassesRootValue(path), "<missing>") << path;
  // Removing what is already gone is no error.
  EXPECT_EQ(com::UnregisterClassScript(script_), S_OK);
}

TEST_F(ClassScriptTest, LeavesTheIndependentProgIdThatAnotherClassTookOver) {
  // The registry is fresh here: not even the classes root exists yet.
  ASSERT_EQ(com::RegisterClassScript(script_, COM_THIS_LIBRARY), S_OK);
  const com::ServerClass other{kOtherClsid, "Scripted.Thing.2", "Other Thing Class", "Free"};
  ASSERT_EQ(com::RegisterIndependentProgId(other, "Scripted.Thing"), S_OK);

  ASSERT_EQ(com::UnregisterClassScript(script_), S_OK);
  EXPECT_EQ(ClassesRootValue(key_), "<missing>");
  EXPECT_EQ(ClassesRootValue("Scripted.Thing\\CLSID"), com::GuidToString(kOtherClsid));
  EXPECT_EQ(ClassesRootValue("Scripted.Thing\\CurVer"), "Scripted.Thing.2");
}

}  // namespace
