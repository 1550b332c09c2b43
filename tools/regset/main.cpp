// regset: sets a string value in the registry substitute (the hives of the
// config folder, platform/registry.h), creating its key when missing. The
// key path, the value name and the text are given in UTF-8 and stored as the
// program's 1251 texts.
//
//   regset HKLM|HKCU <key path> <value name> <text>
//
// Exit code 0 on success, 1 on any failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[1], "HKLM") != 0 && std::strcmp(argv[1], "HKCU") != 0)) {
    std::fprintf(stderr, "usage: regset HKLM|HKCU <key path> <value name> <text>\n");
    return 1;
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
  if (const plat::RegStatus status = key.SetString(parts[1], parts[2]); status != plat::RegOk) {
    std::fprintf(stderr, "regset: the value '%s' cannot be set (error %ld)\n", argv[3], static_cast<long>(status));
    return 1;
  }
  return 0;
}
