/*
 * Checks that a mapping shows a file's exact bytes, outlives the file's replacement, can be moved,
 * and reports failed opens through Error().
 */
#include "platform/mapped_file.h"

#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace plat_test;

TEST(MappedFile, MapsARealFileAndKeepsItsViewAcrossARewrite) {
  ScratchFolder dir;
  const auto file = dir / "Lesson.dat";
  // 70000 is no multiple of a 4096-byte page, so the size has to come from the file and not from
  // the pages mapped.
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(plat::WriteFileAtomic(file, bytes));

  plat::MappedFile m;
  ASSERT_TRUE(m.Open(file)) << m.Error();
  ASSERT_EQ(m.Size(), bytes.size());
  EXPECT_EQ(m.View(), bytes);

  // The rewrite replaces the file; the old view still shows the old bytes.
  ASSERT_TRUE(plat::WriteFileAtomic(file, "new"));
  EXPECT_EQ(m.View(), bytes);
  plat::MappedFile fresh;
  ASSERT_TRUE(fresh.Open(file));
  EXPECT_EQ(fresh.View(), "new");

  plat::MappedFile moved = std::move(m);
  EXPECT_FALSE(m.IsOpen());
  EXPECT_EQ(moved.View(), bytes);
  // Assigning over an open mapping must drop the old view and take the new one.
  moved = std::move(fresh);
  EXPECT_EQ(moved.View(), "new");
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ(moved.Size(), 0u);
}

TEST(MappedFile, EmptyFileGivesAnEmptyViewAndErrorsAreReported) {
  ScratchFolder dir;
  ASSERT_TRUE(plat::WriteFileAtomic(dir / "empty", ""));
  plat::MappedFile m;
  ASSERT_TRUE(m.Open(dir / "empty"));
  EXPECT_TRUE(m.IsOpen());
  // mmap refuses a length of zero, so an empty file needs its own path to a non-null pointer.
  EXPECT_NE(m.Data(), nullptr);
  EXPECT_EQ(m.Size(), 0u);
  EXPECT_TRUE(m.View().empty());

  // m is still open on the empty file here; a failed Open must leave it closed, not on the earlier
  // view.
  EXPECT_FALSE(m.Open(dir / "missing"));
  EXPECT_EQ(m.Error(), ENOENT);
  EXPECT_FALSE(m.IsOpen());
  EXPECT_FALSE(m.Open(dir.path()));
  EXPECT_EQ(m.Error(), EISDIR);
}
