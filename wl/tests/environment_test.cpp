// The run's application object, created before the first test.
#include <cstdlib>

#include "test_support.h"

namespace {

class LayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = new wl::TApplication("wl_tests");
  }
  void TearDown() override {
    ShutdownLanguage();
    delete app_;
  }
 private:
  wl::TApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LayerEnvironment);

}  // namespace
