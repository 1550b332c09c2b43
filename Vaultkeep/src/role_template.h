#pragma once
// LessonRoleTemplate: the participants of a lesson or game and their roles,
// kept in "Participants.ini" of its folder.
#include "com/Vaultkeep.h"

#include <string>
#include <string_view>

namespace vaultkeep {

inline constexpr const char* kParticipantsSection = "Участники";

// A role line of "Participants.ini" and the role it stands for.
std::string RoleLine(const tagGameRole& role);
// The key and role line of a role: the key is its station number (the low
// 24 bits), or its ESR code when the number is 0.
int32_t RoleKeyNumber(const tagGameRole& role);
tagGameRole ParseRoleLine(int32_t stationNumber, std::string_view line);

class LessonRoleTemplate final : public com::ComObject<ILessonRoleTemplate> {
 public:
  HRESULT Init(uint8_t* path, int32_t len) override;
  HRESULT GetParticipant(ParticipantAddress** ppPrt, int32_t* pCount) override;
  HRESULT SetParticipant(ParticipantAddress* pPrt, int32_t count) override;
  HRESULT GetParticipantRoles(const uint8_t part[4], tagGameRole** ppGr, int32_t* pCount) override;
  HRESULT SetParticipantRoles(const uint8_t part[4], tagGameRole* pGR, int32_t count) override;

 private:
  std::string file_;  // <folder>/Participants.ini; empty before Init
};

}  // namespace vaultkeep
