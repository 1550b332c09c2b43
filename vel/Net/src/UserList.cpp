// The user list, the current user and the test of rights.
#include "Net/UserList.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <string>

#include "Net/TeamFeature.h"
#include "qzlib/Qz_class.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

HeapBlock g_users = nullptr;
// Ids go up in steps of 4, so the first user gets 4 and the next 8. 0 is never given out and means
// no user.
int32_t g_lastId = 0;
int32_t g_currentUser = 0;

// A row's `password` field begins with these salt bytes, followed by the first 16 bytes of the
// SHA-256 digest over salt and password.
constexpr size_t kSaltSize = 4;
constexpr size_t kPasswordChars = 19;  // the logon's field holds 19 characters

// False when the digest cannot be made; `out16` then holds all 0xFF.
bool HashPassword(const uint8_t* salt, std::string_view password, uint8_t* out16) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The chain stops at the first step that fails, so a missing context is never used; freeing a
  // null context below does nothing.
  const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, salt, kSaltSize) == 1 &&
                  EVP_DigestUpdate(ctx, password.data(), password.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length >= 16;
  EVP_MD_CTX_free(ctx);
  if (ok) std::memcpy(out16, digest, 16);
  else std::memset(out16, 0xFF, 16);
  OPENSSL_cleanse(digest, sizeof digest);
  return ok;
}

// Returns a pointer into the block itself, to be used only as long as the list is not changed. A
// null result covers id 0, an unknown id and a block without data.
const UserRow* RowOf(int32_t id, HeapBlock users) {
  if (id == 0) return nullptr;
  int32_t size = 0;
  const auto* rows = static_cast<const UserRow*>(HeapBlockData(users, &size));
  for (int32_t i = 0; rows && i < size / int32_t(sizeof(UserRow)); ++i)
    if (rows[i].id == id) return &rows[i];
  return nullptr;
}

// The settings file comes first, the resource text is the fallback. The local buffer is wiped
// here; wiping the returned string is up to the caller.
std::string AdministratorPassword() {
  const ResourceText fallback(kTextAdministratorPassword);
  char value[kPasswordChars + 1] = {};
  ProfileReadString("настройка", "ПарольАдминистратора", fallback.narrow, value, sizeof value);
  std::string password(value);
  OPENSSL_cleanse(value, sizeof value);
  return password;
}

}  // namespace

UserRow NewUserRow(const char* name, std::string_view password, uint32_t rights) {
  UserRow row{};
  // The row starts as all zeros and the last byte is left out of the copy, so a long name is cut
  // and still ends in zero.
  std::strncpy(row.name, name ? name : "", sizeof row.name - 1);
  if (RAND_bytes(row.password, kSaltSize) != 1) {
    // Without the random source the salt still differs per row and run.
    static uint32_t fallback = 0x9E3779B9u;
    fallback = fallback * 1664525u + 1013904223u + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&row));
    std::memcpy(row.password, &fallback, kSaltSize);
  }
  // Cut to the length the check accepts: of a 25-character password the first 19 count, and
  // UserPasswordMatches refuses a typed text longer than that.
  HashPassword(row.password, password.substr(0, kPasswordChars), row.password + kSaltSize);
  row.rights = rights;
  return row;
}

HeapBlock& UserList() { return g_users; }

// Names are unique. A name already in the list returns 0 and uses up no id; the id in the given
// row is ignored.
int32_t AddUser(const UserRow& row) {
  qz_VectorOf<UserRow> users(&g_users);
  for (uint32_t i = 0; i < users.Count(); ++i)
    if (std::strncmp(users[i].name, row.name, sizeof row.name) == 0) return 0;
  g_lastId += 4;
  UserRow added = row;
  added.id = g_lastId;
  users.Append(added);
  return added.id;
}

// The order fixes the ids: on a fresh list the plain user gets 4 and the administrator 8. A second
// call adds nothing, since both names are taken.
void BuildUserList() {
  AddUser(NewUserRow("Пользователь", "", 0));
  std::string password = AdministratorPassword();
  AddUser(NewUserRow("Администратор", password, kAdministratorRights));
  OPENSSL_cleanse(password.data(), password.size());
}

// One common bit is enough: rights 4 pass a mask of 6. An unknown user has no rights.
bool UserHasRight(uint32_t mask, int32_t userId, HeapBlock users) {
  const UserRow* row = RowOf(userId, users);
  return row && (row->rights & mask) != 0;
}

bool UserPasswordMatches(int32_t userId, std::string_view typed, HeapBlock users) {
  const UserRow* row = RowOf(userId, users);
  if (!row || typed.size() > kPasswordChars) return false;
  // A digest that cannot be made matches no password.
  uint8_t hash[16];
  if (!HashPassword(row->password, typed, hash)) return false;
  // CRYPTO_memcmp takes the same time wherever the first difference lies, so the timing tells
  // nothing about the stored digest.
  return CRYPTO_memcmp(hash, row->password + kSaltSize, sizeof hash) == 0;
}

int32_t CurrentUserId() { return g_currentUser; }
void SetCurrentUserId(int32_t id) { g_currentUser = id; }

// Team modes 3 and 2 settle the answer without looking at the user; in other modes the current
// user's rights decide.
bool IsAdministrator() {
  const int mode = CurrentTeamMode().Mode;
  if (mode == 3) return true;
  if (mode == 2) return false;
  return UserHasRight(kAdministratorRights, g_currentUser, g_users);
}
