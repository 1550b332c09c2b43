// A train-graph game linked to its peers, the fixture of the link's tests:
// the link's state starts empty, the graph is active, and after the test
// the state is emptied and the thread hooks the link installs are taken out.
#pragma once

#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraphLink.h"
#include "Net/HemNetState.h"
#include "hem_support.h"

class GraphLinkGameTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    HemNetState::Instance().Clear();
    HemNetInstallGraphLink();
    HEM_global().graphActive = 1;
  }
  void TearDown() override {
    HemNetState::Instance().Clear();
    HemSetThreadNetHooks({});
  }
  static HemNetState& S() { return HemNetState::Instance(); }
};
