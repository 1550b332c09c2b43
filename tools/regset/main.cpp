// regset: sets a string value in the registry substitute (the hives of the
// config folder, platform/registry.h), creating its key when missing. The
// key path, the value name and the text are given in UTF-8 and stored as the
// program's 1251 texts. With --dword the value is a 32-bit number, given in
// decimal.
//
//   regset [--dword] HKLM|HKCU <key path> <value name> <text>
//
// Exit code 0 on success, 1 on any failure.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  const bool dword = argc > 1 && std::strcmp(argv[1], "--dword") == 0;
  if (dword) {
    --argc;
    ++argv;
  }
  if (argc != 5 || (std::strcmp(argv[1], "HKLM") != 0 && std::strcmp(argv[1], "HKCU") != 0)) {
    std::fprintf(stderr, "usage: regset [--dword] HKLM|HKCU <key path> <value name> <text>\n");
    return 1;
  }
  unsigned long number = 0;
  if (dword) {
    char* end = nullptr;
    errno = 0;
    number = std::strtoul(argv[4], &end, 10);
    if (errno != 0 || end == argv[4] || *end != 0 || argv[4][0] == '-' || number > 0xFFFFFFFFul) {
      std::fprintf(stderr, "regset: '%s' is no 32-bit number\n", argv[4]);
      return 1;
    }
  }
  const plat::RegHive hive = std::strcmp(argv[1], "HKLM") == 0 ? plat::RegHive::LocalMachine : plat::RegHive::CurrentUser;
  std::string parts[3];
  for (int i = 0; i < 3; ++i) {
    parts[i] = plat::FromUtf8(argv[i + 2]);
    if (plat::ToUtf8(parts[i]) != argv[i + 2]) {
      std::fprintf(stderr, "regset: '%s' has letters outside code page 1251\n", argv[i + 2]);
      return 1;
    }
  }
  plat::RegKey key;
  if (const plat::RegStatus status = plat::RegKey::Create(hive, parts[0], key); status != plat::RegOk) {
    std::fprintf(stderr, "regset: the key '%s' cannot be created (error %ld)\n", argv[2], static_cast<long>(status));
    return 1;
  }
  const plat::RegStatus status =
      dword ? key.SetDword(parts[1], static_cast<uint32_t>(number)) : key.SetString(parts[1], parts[2]);
  if (status != plat::RegOk) {
    std::fprintf(stderr, "regset: the value '%s' cannot be set (error %ld)\n", argv[3], static_cast<long>(status));
    return 1;
  }
  return 0;
}
