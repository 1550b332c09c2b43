// regsvr: registers a component library in the class registry by calling
// its DllRegisterServer, or with /u (-u) removes it by DllUnregisterServer.
//
//   regsvr [/u | -u] <library>
//
// Exit code 0 on success, 1 on any failure (usage, load, entry point, or the
// entry point's own failure).
#include "com/runtime.h"
#include "com/server.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: regsvr [/u | -u] <library>\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "/u" || arg == "-u" || arg == "/U" || arg == "-U")
      unregister = true;
    else if (!library)
      library = argv[i];
    else
      return Usage();
  }
  if (!library) return Usage();

  // dlopen searches the library path for a bare name; a name given on the
  // command line means a file, relative to the current folder.
  std::error_code ec;
  const std::string path = std::filesystem::absolute(library, ec).string();
  if (ec) {
    std::fprintf(stderr, "regsvr: bad library path \"%s\"\n", library);
    return 1;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "regsvr: cannot load \"%s\": %s\n", path.c_str(), ::dlerror());
    return 1;
  }
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto entry = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entryName));
  if (!entry) {
    std::fprintf(stderr, "regsvr: \"%s\" has no entry point %s\n", path.c_str(), entryName);
    return 1;
  }

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT hr = entry();
  CoUninitialize();
  if (FAILED(hr)) {
    std::fprintf(stderr, "regsvr: %s in \"%s\" failed with code 0x%08X\n", entryName, path.c_str(),
                 static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("%s in \"%s\" succeeded.\n", entryName, path.c_str());
  return 0;
}
