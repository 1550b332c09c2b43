// Fault substrates on the sample polygon: the window's place on the
// screen, the picture shown on a stand-alone workstation until a click
// closes it, the missing file's message, and a pupil's handling of the
// server's message 'f', which names a key of its own settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Lgk/FaultSubstrate.h"
#include "Net/ClientRights.h"
#include "Net/FaultSubstrate.h"
#include "Net/NetMessages.h"
#include "Se/ObjectTable.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "recstore/engine.h"
#include "testsupport/wait.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/testing.h"
// after the headers it uses
#include "sample_fixture.h"

namespace {

std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

// A 24-bit picture file of w x h pixels, all of one colour.
void WriteBmp(const std::string& path, int w, int h) {
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t data = row * static_cast<uint32_t>(h);
  std::vector<uint8_t> b(54 + data, 0);
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, data, 4);
  for (size_t i = 54; i < b.size(); ++i) b[i] = 0x80;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class FaultSubstrateTest : public SampleFixture {
 protected:
  void SetUp() override {
    picture_ = dir_.Write("picture.bmp", "");
    WriteBmp(picture_, 40, 30);
    WriteBmp(huge_ = dir_.Write("huge.bmp", ""), kSubstrateMostPixels + 1, 1);
    text_ = dir_.Write("notes.bmp", "no picture at all");
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[Файлы]\r\nподложка=" + picture_ + "\r\nогромная=" + huge_ +
                                       "\r\nзаписка=" + text_ + "\r\nпропавшая=" + (dir_ / "gone.bmp").string() +
                                       "\r\n"));
    LoadObjectTable(false);
    LoadLanguage(25);  // the timed box's template
    SetExchangeMode(Exchange::Local);
    // A box that an earlier game queued for the GUI thread is answered
    // now, not in the middle of this test.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    wl::testing::Pump();
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    SampleFixture::TearDown();
  }
  // The shown substrate window of a key.
  static wl::TWindow* Shown(const std::string& name) {
    wl::TWindow* w = wl::testing::FindTopLevel(U(name));
    return w && w->IsWindow() && w->IsWindowVisible() ? w : nullptr;
  }
  static void Receive(const std::string& block) {
    DispatchNetMessage(kNwSubFaultSubstrate, reinterpret_cast<const uint8_t*>(block.data()), block.size(), 0x0200007F,
                       5000);
    wl::testing::Pump();
  }

  std::string picture_, huge_, text_;
};

TEST(FaultSubstrateRectTest, APictureIsCentredAndCutToTheScreen) {
  struct Case {
    int w, h;
    wl::TRect want;
  } cases[] = {
      {400, 300, {440, 362, 840, 662}},
      {2000, 500, {0, 262, 1280, 762}},   // wider: from the left edge, the screen's width
      {300, 2000, {490, 0, 790, 1024}},   // taller: from the top, the screen's height
      {1280, 1024, {0, 0, 1280, 1024}},
      {1281, 3, {0, 510, 1280, 513}},     // an odd difference truncates towards zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(SubstrateRect(c.w, c.h, 1280, 1024), c.want);
  }
}

TEST_F(FaultSubstrateTest, ALocalSubstrateShowsItsPictureUntilALeftClick) {
  ASSERT_TRUE(ShowFaultSubstrate("подложка", 1));
  wl::testing::Pump();
  wl::TWindow* w = Shown("подложка");
  ASSERT_NE(w, nullptr);
  auto* window = dynamic_cast<CFaultSubstrateWnd*>(w);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->PictureWidth(), 40);
  EXPECT_EQ(window->PictureHeight(), 30);
  const wl::TRect r = window->GetWindowRect();
  const wl::TRect want = SubstrateRect(40, 30, wl::GetSystemMetrics(wl::SM_CXSCREEN), wl::GetSystemMetrics(wl::SM_CYSCREEN));
  EXPECT_EQ(r.left, want.left);
  EXPECT_EQ(r.top, want.top);
  wl::testing::QueueMouseClick(*window, wl::TPoint(5, 5));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        wl::testing::Pump();
        return Shown("подложка") == nullptr;
      },
      "the substrate window closing on the click"));
}

TEST_F(FaultSubstrateTest, AMissingFileIsNamedWithItsStation) {
  std::vector<std::string> captions, texts;
  wl::testing::SetModalHook([&](wl::TWindow& box) {
    captions.push_back(wl::testing::TextOf(box));
    texts.push_back(wl::testing::TextOf(*wl::testing::FindControl(box, 102)));
    box.CloseWindow(wl::IDOK);
  });
  ASSERT_TRUE(ShowFaultSubstrate("пропавшая", 1));
  ASSERT_TRUE(ShowFaultSubstrate("нигде", 1));  // no key: no file either
  EXPECT_EQ(captions, (std::vector<std::string>{U("пропавшая"), U("нигде")}));
  EXPECT_EQ(texts, (std::vector<std::string>{U("пропавшая на станции Березино"), U("нигде на станции Березино")}));
  EXPECT_EQ(Shown("пропавшая"), nullptr);
  // A file that is no picture, or one beyond the largest side, shows
  // nothing and asks nothing.
  for (const char* name : {"записка", "огромная"}) {
    ASSERT_TRUE(ShowFaultSubstrate(name, 1));
    wl::testing::Pump();
    EXPECT_EQ(Shown(name), nullptr) << U(name);
  }
  EXPECT_EQ(captions.size(), 2u);
}

TEST_F(FaultSubstrateTest, OnTheServerNothingIsShownThere) {
  SetExchangeMode(Exchange::Server);
  ClientTable::Instance().Clear();
  AddServerOwnRecord();
  EXPECT_TRUE(ShowFaultSubstrate("подложка", 1));
  wl::testing::Pump();
  EXPECT_EQ(Shown("подложка"), nullptr);
  ClientTable::Instance().Clear();
}

// What the server's message may carry: a key of the pupil's own settings.
// A block whose key does not end in it, a key that is a file's path, and
// a key of something that is no picture show nothing.
TEST_F(FaultSubstrateTest, APupilShowsTheKeyOfItsOwnSettings) {
  SetExchangeMode(Exchange::Pupil);
  struct Case {
    const char* what;
    std::string block;
    const char* shown;  // the window's name, or none
  } cases[] = {
      {"unterminated", std::string("подложка"), nullptr},
      {"empty", std::string(1, '\0'), nullptr},
      {"a path", picture_ + '\0', nullptr},
      {"no picture", std::string("записка") + '\0', nullptr},
      {"too large", std::string("огромная") + '\0', nullptr},
      {"a key", std::string("подложка") + '\0' + "хвост", "подложка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Receive(c.block);
    for (const char* name : {"подложка", "записка", "огромная"})
      EXPECT_EQ(Shown(name) != nullptr, c.shown && std::string(c.shown) == name) << U(name);
    EXPECT_EQ(wl::testing::FindTopLevel(plat::ToUtf8(picture_)), nullptr);
  }
  EXPECT_EQ(ReadFaultSubstrateName(reinterpret_cast<const uint8_t*>("ab"), 2), std::nullopt);
  EXPECT_EQ(ReadFaultSubstrateName(reinterpret_cast<const uint8_t*>("ab\0c"), 4), std::optional<std::string>("ab"));
  // The server takes no substrate from a peer.
  SetExchangeMode(Exchange::Server);
  if (wl::TWindow* w = Shown("подложка")) w->CloseWindow();
  wl::testing::Pump();
  Receive(std::string("подложка") + '\0');
  EXPECT_EQ(Shown("подложка"), nullptr);
}

}  // namespace
