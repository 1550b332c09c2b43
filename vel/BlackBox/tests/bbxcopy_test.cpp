// The copy dialog on real files: the range it refuses or asks about, the
// copy of the blocks of a range in idle time (end block and a damaged
// block's CRC included), and a cancel that leaves a shorter valid copy.
#include "BlackBox/CopyBBXDialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ParcelLength.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/types.h"

using namespace testsupport;
namespace fs = std::filesystem;
namespace wt = wl::testing;

namespace {

constexpr int32_t kStart = 1725264000;  // 02.09.2024 08:00:00
constexpr int kBlocks = 12;             // blocks 1..12, a minute apart
constexpr int kGauge = 105 + 1000;      // the gauge made over placeholder 105

std::string Text(uint32_t id) { return plat::Utf16ToUtf8(ResourceText(id).wide); }

std::string BlockBytes(const std::string& file, int n) { return file.substr(33 + static_cast<size_t>(n) * 4096, 4096); }

int32_t Le32(const std::string& bytes, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

class BbxCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    const std::string ini = dir_.Write("ambrin.ini", "[пути]\r\nЧерныйЯщик=" + dir_.path().string() + "\r\n[Файлы]\r\n");
    ASSERT_TRUE(ProfileSetFile(ini.c_str()));
    // The source: the start block, then one block a minute with one record.
    ASSERT_TRUE(source_.OpenForWriting((dir_ / "system.bbx").string()));
    source_.Header().period = 7 * 86400;
    const uint8_t word[4] = {1, 0, 0x10, 0};
    for (int i = 1; i <= kBlocks; ++i) {
      source_.Append(kStart + 60 * i, 4, word, 4);
      source_.Append(kStart + 60 * i + 30, 4, word, 4);
      source_.Flush();
    }
    wt::SetMessageBoxHook([this](const wt::BoxRecord& box) {
      boxes_.push_back(box.text);
      if (answers_.empty()) return static_cast<int>(wl::IDYES);
      const int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
  }
  void TearDown() override {
    wt::SetMessageBoxHook({});
    wt::SetModalHook({});
  }
  // Runs the dialog modally; `inside` acts in its loop, and the dialog is
  // closed after it.
  void RunModal(const std::function<void(TCopyBBXDialog&)>& inside) {
    TCopyBBXDialog dialog(nullptr, &source_);
    wt::SetModalHook([&](wl::TWindow&) {
      inside(dialog);
      dialog.Destroy(wl::IDCANCEL);
    });
    dialog.Execute();
    wt::SetModalHook({});
  }
  std::string Target() const { return (dir_ / "copy" / "copy.bbx").string(); }

  TempFolder dir_{"bbxcopy"};
  int32_t now_ = kStart;
  BlackBox source_{"source start", BlackBoxNotifications{}, &ParcelLength, [this] { return now_; }};
  std::vector<std::string> boxes_;
  std::vector<int> answers_;
};

TEST_F(BbxCopy, ARangeUnderAMinuteIsRefused) {
  struct Case {
    int32_t length;
    bool copied;
  };
  for (const Case c : {Case{59, false}, Case{60, true}, Case{-59, false}, Case{-60, true}}) {
    boxes_.clear();
    fs::remove_all(dir_ / "copy");
    fs::create_directories(dir_ / "copy");
    const int32_t from = kStart + 120;
    RunModal([&](TCopyBBXDialog& d) {
      d.SetRange(from, from + c.length, Target());
      wt::Click(d, wl::IDOK);
      EXPECT_EQ(d.BlocksInAll() > 0, c.copied) << c.length;
    });
    if (c.copied) {
      EXPECT_TRUE(boxes_.empty()) << c.length;
      EXPECT_TRUE(fs::exists(Target())) << c.length;
    } else {
      ASSERT_EQ(boxes_.size(), 1u) << c.length;
      EXPECT_EQ(boxes_[0], Text(kTextBbxCopyTooShort));
      EXPECT_FALSE(fs::exists(Target())) << c.length;
    }
  }
}

TEST_F(BbxCopy, EndsOutsideTheRingAskInTurn) {
  const std::vector<std::string> all = {Text(kTextBbxCopyBothOutside), Text(kTextBbxCopyStartOutside),
                                        Text(kTextBbxCopyEndOutside)};
  struct Case {
    std::vector<int> answers;
    size_t asked;
    bool copied;
  };
  const Case cases[] = {{{wl::IDYES, wl::IDYES, wl::IDYES}, 3, true},
                        {{wl::IDNO}, 1, false},
                        {{wl::IDYES, wl::IDNO}, 2, false},
                        {{wl::IDYES, wl::IDYES, wl::IDNO}, 3, false}};
  for (const Case& c : cases) {
    boxes_.clear();
    answers_ = c.answers;
    fs::remove_all(dir_ / "copy");
    RunModal([&](TCopyBBXDialog& d) {
      d.SetRange(kStart - 3600, kStart + 3600 * 5, Target());
      wt::Click(d, wl::IDOK);
      EXPECT_EQ(d.BlocksInAll() > 0, c.copied);
      EXPECT_TRUE(d.IsWindow());
    });
    // The folder question comes after the three (answered Yes).
    ASSERT_GE(boxes_.size(), c.asked);
    for (size_t i = 0; i < c.asked; ++i) EXPECT_EQ(boxes_[i], all[i]) << i;
    EXPECT_EQ(fs::exists(Target()), c.copied);
  }
}

TEST_F(BbxCopy, WithoutATimeRangeTheDialogCloses) {
  BlackBox unopened("main bbx", BlackBoxNotifications{}, &ParcelLength);
  TCopyBBXDialog dialog(nullptr, &unopened);
  wt::SetModalHook([&](wl::TWindow&) {
    WaitUntil(
        [&] {
          wt::Pump();
          return !dialog.IsWindow();
        },
        "the dialog to close itself");
    if (dialog.IsWindow()) dialog.Destroy(wl::IDOK);
  });
  EXPECT_EQ(dialog.Execute(), wl::IDCANCEL);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], Text(kTextBbxNoTimeRange));
}

TEST_F(BbxCopy, ARangeTheRingCannotPlaceIsNotCopied) {
  // Blocks 3 to 9 claim a first record after their last one: the search
  // for a time between them fails.
  {
    std::FILE* f = std::fopen((dir_ / "system.bbx").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    for (int n = 3; n <= 9; ++n) {
      const int32_t last = kStart + 1, first = kStart + 100000;
      std::fseek(f, 33 + n * 4096 + 12, SEEK_SET);
      std::fwrite(&last, 4, 1, f);
      std::fwrite(&first, 4, 1, f);
    }
    std::fclose(f);
  }
  fs::create_directories(dir_ / "copy");
  RunModal([&](TCopyBBXDialog& d) {
    d.SetRange(kStart + 300, kStart + 400, Target());
    wt::Click(d, wl::IDOK);
    EXPECT_FALSE(d.Copying());
    EXPECT_EQ(d.BlocksInAll(), 0);
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], Text(kTextBbxCopyCannotStart));
  EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(BbxCopy, IdleTimeCopiesTheRangeBlocksWholeWithTheEndBlock) {
  // Block 5 is damaged on disk: its copy keeps the bad CRC.
  const std::string sourcePath = (dir_ / "system.bbx").string();
  {
    std::FILE* f = std::fopen(sourcePath.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 33 + 5 * 4096 + 200, SEEK_SET);
    std::fputc(0x5A, f);
    std::fclose(f);
  }
  TCopyBBXDialog dialog(nullptr, &source_);
  ASSERT_TRUE(dialog.Create());
  // From the first record of block 3 to the last record of block 9.
  dialog.SetRange(kStart + 180, kStart + 540 + 30, Target());
  answers_ = {wl::IDYES};  // the target's folder is made
  wt::Click(dialog, wl::IDOK);
  ASSERT_EQ(dialog.BlocksInAll(), 7);
  ASSERT_TRUE(WaitUntil(
      [&] {
        wt::Pump();
        return !dialog.Copying();
      },
      "the copy to end in idle time", [&] { return std::to_string(dialog.BlocksLeft()) + " blocks left"; }));
  const std::string source = ReadFile(sourcePath), copy = ReadFile(Target());
  ASSERT_EQ(copy.size(), 33u + 7 * 4096);
  EXPECT_EQ(std::string(copy.data(), 16), "QZ BlackBox v2.1");
  EXPECT_EQ(Le32(copy, 17), 7);
  EXPECT_EQ(Le32(copy, 25), ~7);
  EXPECT_EQ(Le32(copy, 29), 31536000);
  EXPECT_EQ(Le32(copy, 21), kStart + 570);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(BlockBytes(copy, i), BlockBytes(source, 3 + i)) << "block " << i;
  // The copy is a black box of its own.
  BlackBox reader("r", BlackBoxNotifications{}, &ParcelLength, [] { return kStart; });
  ASSERT_TRUE(reader.OpenForReading(Target()));
  int32_t oldest = 0, newest = 0;
  ASSERT_TRUE(reader.TimeRange(&oldest, &newest));
  EXPECT_EQ(oldest, kStart + 180);
  EXPECT_EQ(newest, kStart + 570);
  // The target is remembered for the next copy.
  char remembered[300] = {};
  ProfileReadPath("Файлы", "Копия_ЧЯ", "", remembered, sizeof remembered, false);
  EXPECT_EQ(std::string(remembered), Target());
}

TEST_F(BbxCopy, CancelDuringACopyLeavesAValidShorterFile) {
  fs::create_directories(dir_ / "copy");
  RunModal([&](TCopyBBXDialog& d) {
    d.SetRange(kStart + 60, kStart + 720, Target());
    wt::Click(d, wl::IDOK);  // the first block at once
    ASSERT_EQ(d.BlocksInAll(), 12);
    ASSERT_TRUE(d.CopyOneBlock());
    ASSERT_TRUE(d.CopyOneBlock());
    wl::TWindow* gauge = wt::FindControl(d, kGauge);
    ASSERT_NE(gauge, nullptr);
    char progress[100];
    std::snprintf(progress, sizeof progress, ResourceText(kTextBbxCopyProgress).narrow, 3 * 100 / 12);
    EXPECT_EQ(wt::TextOf(*gauge), plat::ToUtf8(progress));
    wt::Click(d, wl::IDCANCEL);
    EXPECT_FALSE(d.Copying());
    EXPECT_TRUE(d.IsWindow());  // the dialog stays open
    EXPECT_TRUE(d.GetDlgItem(wl::IDOK)->IsWindowEnabled());
    EXPECT_FALSE(d.CopyOneBlock());
  });
  const std::string source = ReadFile((dir_ / "system.bbx").string()), copy = ReadFile(Target());
  ASSERT_EQ(copy.size(), 33u + 3 * 4096);
  EXPECT_EQ(Le32(copy, 17), 3);
  EXPECT_EQ(Le32(copy, 25), ~3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BlockBytes(copy, i), BlockBytes(source, 1 + i)) << "block " << i;
  BlackBox reader("r", BlackBoxNotifications{}, &ParcelLength, [] { return kStart; });
  ASSERT_TRUE(reader.OpenForReading(Target()));
  int32_t oldest = 0, newest = 0;
  ASSERT_TRUE(reader.TimeRange(&oldest, &newest));
  EXPECT_EQ(oldest, kStart + 60);
  EXPECT_EQ(newest, kStart + 210);
}

}  // namespace
