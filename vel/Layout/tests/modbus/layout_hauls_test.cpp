// The hauls of the layout file on the sample polygon: a haul described
// from its wrong end or naming an object that does not exist is logged.
#include <gtest/gtest.h>

#include <string>

#include "Layout/LayoutHauls.h"
#include "track_fixture.h"

namespace {

class LayoutHaulsTest : public TrackFixture {};

TEST_F(LayoutHaulsTest, AHaulFromItsWrongEndOrWithAnUnknownObjectIsLogged) {
  const std::string layout = dir_.Write("layout.ini",
                                        "[перегон Н2П(1) IП(2)]\r\n1=11:40t\r\n"
                                        "[перегон Х9(1) IП(2)]\r\n1=11:40t\r\n"
                                        "[перегон Н1П(1)-Н3П'2(1)]\r\n"
                                        "[перегон Н1П(1)]\r\n");
  UseSettings(StoreSettings() + "[Файлы]\r\nописание_макета=" + layout + "\r\n");
  GenerateHauls();
  const std::string log = Serious();
  EXPECT_NE(log.find("перегон Н2П(1) IП(2) описан не сначала"), std::string::npos) << log;
  EXPECT_NE(log.find("неправильно описан перегон Х9(1) IП(2)"), std::string::npos) << log;
  EXPECT_NE(log.find("неправильно описан перегон Н1П(1)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Н1П(1)-Н3П'2(1)"), std::string::npos) << "a haul described from its start: " << log;
}

}  // namespace
