// libBlockview.so as its clients see it: registered by the real regsvr in a
// temporary class registry, created by CLSID, mapping real files.
#include "com/Blockview.h"
#include "platform/files.h"
#include "platform/registry.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using com::ComPtr;

namespace {

using testsupport::RunRegsvr;
using testsupport::WriteFile;

// Returns an owner; when it is used as a temporary, the string behind `.get()` lives until the end
// of the full expression, long enough for the call it is passed to.
com::UniqueBstr Bstr(const fs::path& path) { return com::UniqueBstr(com::BstrFromUtf8(path.string())); }

// Copies the block by its reported size, so zero bytes inside are kept. A failing call gives a
// marker text instead, which then shows up in the comparison that fails.
std::string BlockBytes(IMemoryBlock* block) {
  uint8_t* begin = nullptr;
  int32_t size = 0;
  if (block->GetBeginMemory(&begin) != S_OK || block->GetSize(&size) != S_OK) return "<no view>";
  return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
}

// An outer object that aggregates a MappedFile and counts its references.
struct Outer final : IUnknown {
  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    // IUnknown must lead to the outer object itself, since that is the identity of the whole
    // aggregate; other requests go to the inner unknown.
    if (riid == IUnknown::iid) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes, because the object lives on the test's stack; the count is there to be read by
  // the test.
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
  IUnknown* inner = nullptr;
};

class MappedFileTest : public ::testing::Test {
 protected:
  // The folder and VEL_CONFIG_DIR must be in place before regsvr runs, so that registration lands
  // in the temporary registry and later lookups by CLSID read the same one.
  static void SetUpTestSuite() {
    temp_.emplace("vel-blockview");
    dir_ = temp_->path();
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ASSERT_EQ(RunRegsvr({VEL_BLOCKVIEW_PATH}), 0);
  }
  static void TearDownTestSuite() {
    ::unsetenv("VEL_CONFIG_DIR");
    temp_.reset();
  }
  // S_OK means this is the first initialisation on the thread; a repeated one would answer
  // S_FALSE. Each test therefore depends on the CoUninitialize in the TearDown before it.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. The
  // caller has to check the pointer before using it.
  ComPtr<IMappedFile> Create() {
    ComPtr<IMappedFile> file;
    EXPECT_EQ(com::CreateInstance(CLSID_MappedFile, file), S_OK);
    return file;
  }

  // Optional, so that the folder is made in SetUpTestSuite and removed in TearDownTestSuite rather
  // than at program start and exit.
  static std::optional<testsupport::TempFolder> temp_;
  static fs::path dir_;
};
std::optional<testsupport::TempFolder> MappedFileTest::temp_;
fs::path MappedFileTest::dir_;

TEST_F(MappedFileTest, RegistersBothProgIdsTheAppIdAndTheFreeModel) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kMappedFileProgId, &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_MappedFile);
  ASSERT_EQ(CLSIDFromProgID(kMappedFileIndependentProgId, &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_MappedFile);

  const std::string key = "CLSID\\" + com::GuidToString(CLSID_MappedFile);
  // An empty name stands for the default value of the key.
  struct {
    std::string path, name, value;
  } expected[] = {
      {key, "", "MappedFile Class"},
      {key, "AppID", com::GuidToString(APPID_Blockview)},
      {key + "\\InprocServer32", "ThreadingModel", "Free"},
      {key + "\\ProgID", "", kMappedFileProgId},
      {key + "\\VersionIndependentProgID", "", kMappedFileIndependentProgId},
      {key + "\\TypeLib", "", com::GuidToString(LIBID_BlockviewLib)},
      {std::string(kMappedFileIndependentProgId) + "\\CurVer", "", kMappedFileProgId},
      {"AppID\\" + com::GuidToString(APPID_Blockview), "", "Blockview"},
      {"AppID\\Blockview.DLL", "AppID", com::GuidToString(APPID_Blockview)},
  };
  for (const auto& e : expected) {
    plat::RegKey k;
    std::string value;
    ASSERT_EQ(plat::RegKey::Open(plat::RegHive::ClassesRoot, e.path, k), plat::RegOk) << e.path;
    EXPECT_EQ(k.GetString(e.name, value), plat::RegOk) << e.path;
    EXPECT_EQ(value, e.value) << e.path;
  }
}

TEST_F(MappedFileTest, MapsAFileWholeAndReportsItsCurrentSize) {
  const fs::path path = dir_ / "data.bin";
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  WriteFile(path, std::string("abc\0def", 7));
  ComPtr<IMappedFile> file = Create();
  ASSERT_TRUE(file);
  ASSERT_EQ(file->MapReadFile(Bstr(path).get()), S_OK);
  EXPECT_EQ(BlockBytes(file.Get()), std::string("abc\0def", 7));

  // The size is asked of the file at every call.
  { std::ofstream(path, std::ios::binary | std::ios::app) << "gh"; }
  int32_t size = 0;
  EXPECT_EQ(file->GetSize(&size), S_OK);
  // 7 bytes mapped plus 2 appended. The stream lives in its own block above, so it is closed and
  // its bytes are written before the size is asked.
  EXPECT_EQ(size, 9);

  // A writer that replaces the file by renaming leaves the view intact.
  ASSERT_EQ(com::CreateInstance(CLSID_MappedFile, file), S_OK);
  WriteFile(path, "original");
  ASSERT_EQ(file->MapReadFile(Bstr(path).get()), S_OK);
  // The rename gives the path a new file, while the view and the open descriptor stay with the old
  // one. The reported size thus remains 8, and BlockBytes reads just "original".
  ASSERT_TRUE(plat::WriteFileAtomic(path, "replaced by rename"));
  EXPECT_EQ(BlockBytes(file.Get()), "original");
}

TEST_F(MappedFileTest, EmptyMissingAndSecondFiles) {
  const fs::path empty = dir_ / "empty.bin", first = dir_ / "first.bin", second = dir_ / "second.bin";
  WriteFile(empty, "");
  WriteFile(first, "first");
  WriteFile(second, "second file");
  ComPtr<IMappedFile> file = Create();
  ASSERT_TRUE(file);

  ASSERT_EQ(file->MapReadFile(Bstr(first).get()), S_OK);
  ASSERT_EQ(file->MapReadFile(Bstr(second).get()), S_OK);
  EXPECT_EQ(BlockBytes(file.Get()), "second file");

  // An empty file maps, but leaves no view.
  EXPECT_EQ(file->MapReadFile(Bstr(empty).get()), S_OK);
  // Start values other than null and 0 show that the failing calls really write to their out
  // parameters.
  uint8_t* begin = reinterpret_cast<uint8_t*>(1);
  int32_t size = 7;
  EXPECT_EQ(file->GetBeginMemory(&begin), E_UNEXPECTED);
  EXPECT_EQ(begin, nullptr);
  EXPECT_EQ(file->GetSize(&size), E_UNEXPECTED);
  EXPECT_EQ(size, 0);

  // A failed mapping drops the file mapped before.
  ASSERT_EQ(file->MapReadFile(Bstr(first).get()), S_OK);
  EXPECT_EQ(file->MapReadFile(Bstr(dir_ / "missing.bin").get()), E_UNEXPECTED);
  EXPECT_EQ(file->GetBeginMemory(&begin), E_UNEXPECTED);
  EXPECT_EQ(begin, nullptr);

  // Other paths that cannot be mapped.
  EXPECT_EQ(file->MapReadFile(nullptr), E_UNEXPECTED);
  EXPECT_EQ(file->MapReadFile(Bstr(dir_).get()), E_UNEXPECTED);  // a folder
  // Built with an explicit length of 3 so that the zero becomes part of the name. Passed on as a C
  // string, it would end at "a" and name another file.
  com::UniqueBstr withZero(SysAllocStringLen(u"a\0b", 3));
  EXPECT_EQ(file->MapReadFile(withZero.get()), E_UNEXPECTED);

  // Null out pointers.
  EXPECT_EQ(file->GetBeginMemory(nullptr), E_POINTER);
  EXPECT_EQ(file->GetSize(nullptr), E_POINTER);
}

TEST_F(MappedFileTest, RefusesAFileBeyondTheThirtyTwoBitSize) {
  const fs::path big = dir_ / "big.bin";
  {
    int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // 0x80000000 is 2147483648, one more than the largest signed 32-bit value, so this is the
    // smallest size that must be refused.
    ASSERT_EQ(::ftruncate(fd, 0x80000000LL), 0);  // sparse: costs no disk
    ::close(fd);
  }
  ComPtr<IMappedFile> file = Create();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->MapReadFile(Bstr(big).get()), E_UNEXPECTED);
  uint8_t* begin = nullptr;
  EXPECT_EQ(file->GetBeginMemory(&begin), E_UNEXPECTED);
  fs::remove(big);
}

TEST_F(MappedFileTest, WriteViewsReachTheFileCopyViewsDoNot) {
  const fs::path path = dir_ / "rw.bin";
  WriteFile(path, "aaaa");
  ComPtr<IMappedFile> file = Create();
  ASSERT_TRUE(file);
  uint8_t* begin = nullptr;

  ASSERT_EQ(file->MapCopyFile(Bstr(path).get()), S_OK);
  ASSERT_EQ(file->GetBeginMemory(&begin), S_OK);
  // Changes only the private copy. The mapping made next reads "aaaa" from the file again.
  begin[0] = 'c';
  ASSERT_EQ(file->MapWriteFile(Bstr(path).get()), S_OK);
  EXPECT_EQ(BlockBytes(file.Get()), "aaaa");
  // The pointer has to be fetched again, because mapping anew has removed the view it pointed
  // into.
  ASSERT_EQ(file->GetBeginMemory(&begin), S_OK);
  begin[1] = 'w';
  file.Reset();
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  // The 'w' written through the shared view has arrived, and the 'c' from the copy view has not.
  EXPECT_EQ(bytes, "awaa");
}

TEST_F(MappedFileTest, AnswersOnlyIUnknownAndIMappedFile) {
  ComPtr<IMappedFile> file = Create();
  ASSERT_TRUE(file);
  void* p = reinterpret_cast<void*>(1);
  // Refused even though IMappedFile can be passed as an IMemoryBlock, as BlockBytes does with it.
  EXPECT_EQ(file->QueryInterface(IMemoryBlock::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(file->QueryInterface(IClassFactory::iid, &p), E_NOINTERFACE);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(file->QueryInterface(IUnknown::iid, unknown.PutVoid()), S_OK);
  ComPtr<IMappedFile> again;
  ASSERT_EQ(unknown->QueryInterface(IMappedFile::iid, again.PutVoid()), S_OK);
  // Going through IUnknown and back must give the same interface pointer.
  EXPECT_EQ(again.Get(), file.Get());
}

TEST_F(MappedFileTest, AggregatesUnderAnOuterObject) {
  Outer outer;
  void* p = reinterpret_cast<void*>(1);
  // With an outer object only IUnknown may be requested, since the creator needs the inner unknown
  // to control the object's life.
  EXPECT_EQ(CoCreateInstance(CLSID_MappedFile, &outer, CLSCTX_INPROC_SERVER, IMappedFile::iid, &p),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);

  ASSERT_EQ(CoCreateInstance(CLSID_MappedFile, &outer, CLSCTX_INPROC_SERVER, IUnknown::iid,
                             reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  IMappedFile* file = nullptr;
  // The request goes to the inner unknown, but the reference for the result is taken on the outer
  // object: its count goes from 1 to 2.
  ASSERT_EQ(outer.inner->QueryInterface(IMappedFile::iid, reinterpret_cast<void**>(&file)), S_OK);
  // The interface counts on and answers through the outer object.
  EXPECT_EQ(outer.refs, 2u);
  file->AddRef();
  EXPECT_EQ(outer.refs, 3u);
  void* viaFile = nullptr;
  ASSERT_EQ(file->QueryInterface(IUnknown::iid, &viaFile), S_OK);
  // Asked through the interface, IUnknown is the outer object and not the inner one, so a client
  // sees a single identity.
  EXPECT_EQ(viaFile, static_cast<IUnknown*>(&outer));
  EXPECT_EQ(outer.refs, 4u);
  const fs::path path = dir_ / "aggregated.bin";
  WriteFile(path, "inner");
  ASSERT_EQ(file->MapReadFile(Bstr(path).get()), S_OK);
  EXPECT_EQ(BlockBytes(file), "inner");
  // The creator's one reference on the inner unknown ends the object.
  EXPECT_EQ(outer.inner->Release(), 0u);
}

TEST_F(MappedFileTest, CanUnloadOnlyWithoutObjectsFactoriesOrLocks) {
  ComPtr<IMappedFile> warm = Create();  // makes sure the library is loaded
  warm.Reset();
  // RTLD_NOLOAD gives a handle only if the library is already loaded, which is why an object was
  // created first. The handle also keeps the library in memory while `canUnload` is being called.
  void* handle = ::dlopen(VEL_BLOCKVIEW_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  {
    ComPtr<IMappedFile> file = Create();
    EXPECT_EQ(canUnload(), S_FALSE);
  }
  EXPECT_EQ(canUnload(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_MappedFile, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.PutVoid()),
            S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IMappedFile::iid, nullptr), E_POINTER);
  // The object is built before the interface is refused, and the factory must destroy it again.
  // Otherwise its share of the module count would remain and the final check would fail.
  EXPECT_EQ(factory->CreateInstance(nullptr, IMemoryBlock::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  factory->LockServer(true);
  // With the factory gone, only the server lock still holds the count above zero.
  factory.Reset();
  EXPECT_EQ(canUnload(), S_FALSE);
  // A fresh factory to give the lock back.
  ASSERT_EQ(CoGetClassObject(CLSID_MappedFile, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.PutVoid()),
            S_OK);
  factory->LockServer(false);
  // The new factory counts as well, so it must be released before the last check can see zero.
  factory.Reset();
  EXPECT_EQ(canUnload(), S_OK);
  ::dlclose(handle);
}

}  // namespace
