#pragma once
// A read-only view of a whole file mapped into memory.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace plat {

// Errors are reported by Open's result and Error() (an errno value); nothing
// throws. The view stays valid after the file is renamed over or deleted
// (our writers replace files by renaming); a file truncated in place by
// someone else while mapped raises SIGBUS on access, as with any mapping.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps `path` (a regular file) and closes any earlier view. An empty file
  // gives an open view of size 0 with a non-null Data().
  bool Open(const std::filesystem::path& path);
  void Close();

  bool IsOpen() const { return data_ != nullptr; }
  const unsigned char* Data() const { return data_; }
  size_t Size() const { return size_; }
  std::string_view View() const { return {reinterpret_cast<const char*>(data_), size_}; }
  // errno value of the last failed Open, 0 after a successful one.
  int Error() const { return error_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;  // false for the empty view, which maps nothing
  int error_ = 0;
};

}  // namespace plat
