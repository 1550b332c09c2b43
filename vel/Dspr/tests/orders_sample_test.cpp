// The sample's order settings and templates: the settings file is what
// saving its record writes, and the templates read as a tree of two orders
// that use the fields, the marks, the recipients marker and the codes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "Dspr/DsprOrders.h"
#include "Dspr/OrderTemplates.h"
#include "Dspr/OrderText.h"
#include "platform/registry.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = VEL_SAMPLE_DIR;

TEST(DsprSettingsSample, TheSampleSettingsAreWhatSavingTheirRecordWrites) {
  testsupport::ScopedConfigFolder config;
  testsupport::TempFolder dir("vel-dspr-sample");
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
  ASSERT_EQ(key.SetString(kDsprSettingsFolderValue, dir.path().string()), plat::RegOk);

  DsprSettings s = DefaultDsprSettings("Иванов");
  std::strcpy(s.templatePath, "orders.txt");
  ASSERT_TRUE(SaveDsprSettings(s));
  EXPECT_EQ(testsupport::ReadFile(kSample / "dspr.ini"), testsupport::ReadFile(dir / "dspr.ini"));
}

TEST(OrderTemplateSample, TheSampleTemplatesAreARootAndTwoOrders) {
  std::optional<OrderTemplateError> error;
  const auto items = ParseOrderTemplates(testsupport::ReadFile(kSample / "orders.txt"), error);
  ASSERT_FALSE(error) << error->line;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_STREQ(items[0].title, "Приказы");
  EXPECT_FALSE(items[0].HasText());
  ASSERT_TRUE(items[1].HasText());
  ASSERT_TRUE(items[2].HasText());

  LoadLanguage(25);
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  EXPECT_EQ(marker.size(), 7u);
  const std::string& closing = items[1].text;
  EXPECT_NE(closing.find(marker + "<"), std::string::npos) << "the recipients' field follows the marker";
  EXPECT_FALSE(OrderFieldRanges(closing).empty());
  EXPECT_NE(closing.find('?'), std::string::npos);
  for (const char* code : {"%ч:%м", "%р"}) EXPECT_NE(closing.find(code), std::string::npos) << code;
}

}  // namespace
