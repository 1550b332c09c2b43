/*
 * Maps a whole regular file into memory and offers the view through a COM object. FileMapping
 * holds the descriptor and view together, and MappedFile turns its failures into E_UNEXPECTED.
 * Reference counting is split: calls on the interface go to `outer_`, while `inner_` owns the
 * count that deletes the object. A pointer from GetBeginMemory is good only until the next map
 * call or the end of the object.
 */
#include "mapped_file.h"

#include "platform/codepage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

namespace blockview {

std::atomic<long> moduleLocks{0};

void FileObject::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  // Reset so that a second call, as from the base destructor after Unmap, does not close a
  // descriptor number that is in use again.
  fd_ = -1;
}

void FileMapping::Unmap() {
  // munmap needs the length that was mapped, not the file's present size, which may have changed
  // since.
  if (view_) ::munmap(view_, length_);
  view_ = nullptr;
  length_ = 0;
  CloseFile();
}

bool FileMapping::Map(const char* utf8Path, Mode mode) {
  Unmap();
  if (!utf8Path) return false;
  fd_ = ::open(utf8Path, (mode == kWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  // A folder can be opened for reading, so the type has to be checked here.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseFile();
    return false;
  }
  // mmap refuses a length of zero, so this must come before it.
  if (st.st_size == 0) {
    CloseFile();  // nothing to map: the call succeeds with no view
    return true;
  }
  // GetSize reports a signed 32-bit size; a larger file cannot be offered.
  if (st.st_size > std::numeric_limits<int32_t>::max()) {
    CloseFile();
    return false;
  }
  const int prot = mode == kRead ? PROT_READ : PROT_READ | PROT_WRITE;
  // A private mapping may be writable over a read-only descriptor, so kCopy needs no write access
  // to the file.
  const int flags = mode == kCopy ? MAP_PRIVATE : MAP_SHARED;
  void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), prot, flags, fd_, 0);
  if (view == MAP_FAILED) {
    CloseFile();
    return false;
  }
  view_ = static_cast<uint8_t*>(view);
  length_ = static_cast<size_t>(st.st_size);
  return true;
}

long long FileMapping::CurrentSize() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

MappedFile::MappedFile(IUnknown* outer) : outer_(outer ? outer : &inner_) {
  inner_.owner = this;
  ++moduleLocks;
}

MappedFile::~MappedFile() { --moduleLocks; }

HRESULT MappedFile::InnerUnknown::QueryInterface(const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IUnknown::iid) {
    *ppv = this;
  } else if (riid == IMappedFile::iid) {
    *ppv = static_cast<IMappedFile*>(owner);
  } else {
    // IMemoryBlock is not answered: blocks are handed on as the IMappedFile
    // pointer, never asked for by their own interface.
    return E_NOINTERFACE;
  }
  // Counting through the pointer handed out puts an IMappedFile reference on the outer object and
  // an IUnknown reference on `refs_`.
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

ULONG MappedFile::InnerUnknown::AddRef() { return owner->refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG MappedFile::InnerUnknown::Release() {
  const ULONG left = owner->refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // This also destroys the InnerUnknown that is running, so only the local `left` may be used
  // afterwards.
  if (left == 0) delete owner;
  return left;
}

HRESULT MappedFile::GetBeginMemory(uint8_t** ppBegMem) {
  if (!ppBegMem) return E_POINTER;
  *ppBegMem = mapping_.View();
  return *ppBegMem ? S_OK : E_UNEXPECTED;
}

HRESULT MappedFile::GetSize(int32_t* pSize) {
  if (!pSize) return E_POINTER;
  *pSize = 0;
  if (!mapping_.View()) return E_UNEXPECTED;
  const long long size = mapping_.CurrentSize();
  if (size < 0) return E_UNEXPECTED;
  *pSize = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size)));  // the low 32 bits
  return S_OK;
}

HRESULT MappedFile::MapFile(BSTR fileName, FileMapping::Mode mode) {
  if (!fileName) {
    mapping_.Unmap();
    return E_UNEXPECTED;
  }
  // Names on disk are UTF-8; an embedded zero would name another file.
  const std::u16string_view wide(fileName, SysStringLen(fileName));
  if (wide.empty() || wide.find(u'\0') != std::u16string_view::npos) {
    mapping_.Unmap();
    return E_UNEXPECTED;
  }
  const std::string path = plat::Utf16ToUtf8(wide);
  return mapping_.Map(path.c_str(), mode) ? S_OK : E_UNEXPECTED;
}

}  // namespace blockview
