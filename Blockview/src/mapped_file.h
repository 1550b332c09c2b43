#pragma once
// The MappedFile class of libBlockview.so and the library's module lock
// count (live objects, class factories and server locks).
#include "com/Blockview.h"

#include <atomic>
#include <cstddef>

namespace blockview {

// DllCanUnloadNow answers S_OK only while this is 0.
extern std::atomic<long> moduleLocks;

// The open file: its descriptor, -1 when none. Closing is the owner's end.
class FileObject {
 public:
  FileObject() = default;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  ~FileObject() { CloseFile(); }

 protected:
  void CloseFile();
  int fd_ = -1;
};

// Adds the view of the whole file. Leaving the mapped state unmaps the view
// and closes the file, so an object never holds half a mapping.
class FileMapping : public FileObject {
 public:
  enum Mode { kRead = 0, kWrite = 1, kCopy = 2 };
  ~FileMapping() { Unmap(); }

  // Drops the current view first. True on success (an empty file leaves no
  // view and no open file). `utf8Path` names the file on disk.
  bool Map(const char* utf8Path, Mode mode);
  void Unmap();

  uint8_t* View() const { return view_; }
  // The file's current size, asked of the file; -1 when it cannot be asked.
  long long CurrentSize() const;

 private:
  uint8_t* view_ = nullptr;
  size_t length_ = 0;
};

// Aggregatable: created with an outer object, it delegates IUnknown of its
// interface to the outer object and answers IUnknown through `inner_`.
class MappedFile final : public IMappedFile {
 public:
  explicit MappedFile(IUnknown* outer);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The object's own unknown: the one a creator holds.
  IUnknown* Inner() { return &inner_; }

  HRESULT QueryInterface(const IID& riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  HRESULT GetBeginMemory(uint8_t** ppBegMem) override;
  HRESULT GetSize(int32_t* pSize) override;
  HRESULT MapReadFile(BSTR fileName) override { return MapFile(fileName, FileMapping::kRead); }
  HRESULT MapWriteFile(BSTR fileName) override { return MapFile(fileName, FileMapping::kWrite); }
  HRESULT MapCopyFile(BSTR fileName) override { return MapFile(fileName, FileMapping::kCopy); }

 private:
  struct InnerUnknown final : IUnknown {
    HRESULT QueryInterface(const IID& riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    MappedFile* owner = nullptr;
  };

  HRESULT MapFile(BSTR fileName, FileMapping::Mode mode);

  InnerUnknown inner_;
  IUnknown* outer_;
  std::atomic<ULONG> refs_{0};
  FileMapping mapping_;
};

}  // namespace blockview
