#pragma once
// The workstation's users and their rights: a short process-wide list built
// by the loading pass, and the current user that the logon chooses.
//
// A user's password is never kept in the clear: the row's 20-byte password
// field holds a 4-byte salt and the first 16 bytes of SHA-256 over the salt
// and the password. The list lives in memory only.
#include <cstdint>
#include <string_view>

#include "qzlib/QZ_TrustMem.h"

#pragma pack(push, 1)
struct UserRow {
  int32_t id;  // unique; 0 is never used
  char name[40];
  uint8_t password[20];  // salt, then the truncated hash
  uint32_t rights;
};
static_assert(sizeof(UserRow) == 68);
#pragma pack(pop)

// The rights bits of the administrator (all of them).
inline constexpr uint32_t kAdministratorRights = 31;

// A row with the name (cut to 39 bytes) and the password's salted hash.
UserRow NewUserRow(const char* name, std::string_view password, uint32_t rights);

// The process-wide list (a heap block of UserRow, for qz_Vector).
HeapBlock& UserList();
// Appends the row under a new id (the process-wide counter grows by 4) and
// returns the id; a row with exactly the same name already there: nothing is
// added and the result is 0.
int32_t AddUser(const UserRow& row);
// "Пользователь" without rights and no password, then "Администратор" with
// every right and the administrator's password ([настройка]
// "ПарольАдминистратора", default the language pack's text of kTextAdministratorPassword).
void BuildUserList();

// The one test of rights: the row of that id has a bit of the mask; false for
// an unknown id.
bool UserHasRight(uint32_t mask, int32_t userId, HeapBlock users);
// True when the typed password is that of the user (false for an unknown id).
bool UserPasswordMatches(int32_t userId, std::string_view typed, HeapBlock users);

int32_t CurrentUserId();
void SetCurrentUserId(int32_t id);

// The local trainer (team mode 3) always; a pupil's workstation never;
// otherwise the current user holds one of the administrator's rights.
bool IsAdministrator();
