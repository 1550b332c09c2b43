// GUIDs, BSTRs, reference counting and the per-thread initialisation, without
// a component library.
#include "com/com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

TEST(Guid, TextFormAndByteLayout) {
  constexpr GUID g = com::GuidLiteral("{00112233-4455-6677-8899-aabbccddeeff}");
  EXPECT_EQ(com::GuidToString(g), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  const uint8_t expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(std::memcmp(&g, expected, 16), 0);

  GUID parsed{};
  ASSERT_TRUE(com::ParseGuid("00112233-4455-6677-8899-AABBCCDDEEFF", parsed));
  EXPECT_TRUE(parsed == g);
  EXPECT_FALSE(parsed == IUnknown::iid);
  EXPECT_TRUE(IUnknown::iid < IClassFactory::iid);

  for (const char* bad : {"", "{00112233-4455-6677-8899-AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFF}",
                          "{00112233-4455-6677-8899-AABBCCDDEEF}", "{0011223-34455-6677-8899-AABBCCDDEEFF}",
                          "{00112233-4455-6677-8899-AABBCCDDEEFG}", "{00112233-4455-6677-8899_AABBCCDDEEFF}",
                          "(00112233-4455-6677-8899-AABBCCDDEEFF)"}) {
    GUID out{};
    EXPECT_FALSE(com::ParseGuid(bad, out)) << bad;
  }
}

TEST(Bstr, LengthPrefixAndConversions) {
  const std::string text = "Сбой системы: Ёлка №5";  // 1251
  com::UniqueBstr b(com::BstrFrom1251(text));
  ASSERT_TRUE(b);
  EXPECT_EQ(SysStringLen(b.get()), 21u);
  uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const char*>(b.get()) - 4, 4);
  EXPECT_EQ(prefix, 42u);
  EXPECT_EQ(b.get()[21], u'\0');
  EXPECT_EQ(b.get()[0], u'С');
  EXPECT_EQ(com::BstrTo1251(b.get()), text);

  const std::string utf8 = reinterpret_cast<const char*>(u8"Вагон Ё — ok");
  com::UniqueBstr u(com::BstrFromUtf8(utf8));
  EXPECT_EQ(com::BstrToUtf8(u.get()), utf8);

  // Embedded zeros are part of the text; a null source gives zeros.
  com::UniqueBstr z(SysAllocStringLen(u"a\0b", 3));
  EXPECT_EQ(SysStringLen(z.get()), 3u);
  EXPECT_EQ(com::BstrTo1251(z.get()), std::string("a\0b", 3));
  com::UniqueBstr zeros(SysAllocStringLen(nullptr, 4));
  EXPECT_EQ(SysStringByteLen(zeros.get()), 8u);
  EXPECT_EQ(zeros.get()[3], u'\0');

  com::UniqueBstr plain(SysAllocString(u"Привет"));
  EXPECT_EQ(SysStringLen(plain.get()), 6u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(com::BstrTo1251(nullptr), "");
  SysFreeString(nullptr);
}

struct ISample : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{9D0A1B2C-0000-4000-8000-000000000001}");
  virtual int Value() = 0;
};
struct IOther : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{9D0A1B2C-0000-4000-8000-000000000002}");
};

class Sample final : public com::ComObject<ISample, IOther> {
 public:
  int Value() override { return 5; }
};

TEST(ComObject, InterfaceMapAndIdentity) {
  const long before = com::LiveObjectCount();
  {
    com::ComPtr<ISample> s = com::MakeObject<Sample>().Get();
    EXPECT_EQ(com::LiveObjectCount(), before + 1);
    com::ComPtr<IOther> other;
    ASSERT_EQ(s.As(other), S_OK);
    com::ComPtr<IUnknown> u1, u2;
    ASSERT_EQ(s.As(u1), S_OK);
    ASSERT_EQ(other.As(u2), S_OK);
    EXPECT_EQ(u1.Get(), u2.Get()) << "IUnknown must be the same pointer from every interface";
    com::ComPtr<ISample> back;
    ASSERT_EQ(other.As(back), S_OK);
    EXPECT_EQ(back->Value(), 5);

    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(IClassFactory::iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(s->QueryInterface(ISample::iid, nullptr), E_POINTER);
  }
  EXPECT_EQ(com::LiveObjectCount(), before);
}

TEST(CoInitialize, CountsPerThreadAndModelMustMatch) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);

  // Another thread is not initialised by this one's calls.
  HRESULT other = S_OK;
  void* p = reinterpret_cast<void*>(1);
  std::thread([&] { other = CoCreateInstance(IUnknown::iid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, &p); })
      .join();
  EXPECT_EQ(other, CO_E_NOTINITIALIZED);
  EXPECT_EQ(p, nullptr);

  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(IUnknown::iid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, &p), CO_E_NOTINITIALIZED);
  // Fully uninitialised, the thread may choose another model.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  CoUninitialize();
}

TEST(TaskMemory, AllocReallocFree) {
  char* p = static_cast<char*>(CoTaskMemAlloc(0));
  ASSERT_NE(p, nullptr);
  p = static_cast<char*>(CoTaskMemRealloc(p, 3));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "ab", 3);
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  EXPECT_STREQ(p, "ab");
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

}  // namespace
