#pragma once
// The sample polygon through the simulation's command sink and step, with
// the event protocol open, for the tests of a set route's life: the entry
// route of Березино from Ч onto IIП (sections 4СП and IIП, switch 4 in
// plus), its approach section Ч3П on the haul.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "qzlib/EventPro.h"
#include "sample_sink_fixture.h"

class SampleRouteFixture : public SampleSinkFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleSinkFixture::SetUp());
    protocol_ = std::filesystem::temp_directory_path() / ("route_" + std::to_string(::getpid()) + ".pro");
    ASSERT_EQ(EventPro::Instance().Open(protocol_.string(), "test", 86400), 0);
  }
  void TearDown() override {
    EventPro::Instance().Close();
    std::filesystem::remove(protocol_);
    SampleSinkFixture::TearDown();
  }
  // A button command as the station window sends it.
  static void Button(const std::string& name, int press) { SimExecuteCommand(nullptr, 0, name.c_str(), press, 1, 1, 515); }
  // The protocol's records written since the test began.
  static std::vector<EventBody> Events() {
    std::vector<EventBody> found;
    EventPro& protocol = EventPro::Instance();
    protocol.Flush();
    if (!protocol.SeekTime(INT_MIN)) return found;
    int32_t time = 0;
    EventBody body{};
    while (protocol.Next(time, body)) found.push_back(body);
    return found;
  }
  static std::vector<int> Codes() {
    std::vector<int> codes;
    for (const EventBody& e : Events()) codes.push_back(e.code);
    return codes;
  }
  static std::vector<uint8_t> Memory() {
    const auto view = ModelMemory::Instance().LiveView();
    return {view.begin(), view.end()};
  }
  static recstore::DbAddr At(const std::string& name) { return FindObjectByName(name); }
  // Writes the claim of the element by hand (what another route holds).
  static void SetClaim(const std::string& name, recstore::DbAddr claim) {
    recstore::ObjRec image{};
    const recstore::DbAddr at = FindObjectByName(name, &image);
    image.OBJ_IN_ROUTE = claim;
    ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    ASSERT_EQ(recstore::WriteRecord(image), recstore::kOk);
  }
  // Sets the main entry route of the station with its switch standing.
  void SetMainRoute() {
    State(A("4")) = 2;
    Button(A("=Ч"), 1);
    ASSERT_EQ(State(A("Ч")), 1) << "the entry signal opens";
    ASSERT_EQ(State(A("IIП")), 2);
    ASSERT_NE(Claim(A("4")), 0u);
  }
  std::filesystem::path protocol_;
};
