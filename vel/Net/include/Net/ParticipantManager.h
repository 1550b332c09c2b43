#pragma once
// The main program's hold on the participant and game controller
// (Orchestrix.NSController): the controller object that the teacher's or
// local trainer's start-up creates, and two wrappers that take one of its
// interfaces for the span of one operation and release it at their end.
#include "com/Orchestrix.h"

#include <cstdint>
#include <string>
#include <vector>

// The controller the application keeps: set by its start-up on the
// teacher's workstation and the local trainer, cleared at its end; null on
// every other workstation. With it the reports database object that the
// controller was given (Tallyhold.ReportsDBManager; null when none was made).
void SetParticipantController(IUnknown* controller, IUnknown* reports = nullptr);
com::ComPtr<IUnknown> ParticipantController();
com::ComPtr<IUnknown> ParticipantReports();
// The game the controller plays now; none without a controller, without
// its game interface or without an active game.
com::ComPtr<ISimulatorGame> ActiveSimulatorGame();

// Attach: S_OK when the interface was obtained; E_FAIL without a message
// when there is no controller; E_FAIL after a box when the controller lacks
// the interface. The pointer is used directly and released by the
// destructor.
class CParticipantManager {
 public:
  CParticipantManager() = default;
  CParticipantManager(const CParticipantManager&) = delete;
  CParticipantManager& operator=(const CParticipantManager&) = delete;
  virtual ~CParticipantManager();
  HRESULT Attach();
  IParticipantManager* pIPM = nullptr;
};

class CDataMaker {
 public:
  CDataMaker() = default;
  CDataMaker(const CDataMaker&) = delete;
  CDataMaker& operator=(const CDataMaker&) = delete;
  virtual ~CDataMaker();
  HRESULT Attach();
  IDataMaker* pIDM = nullptr;
};

// The name of a participant who has not logged on yet, as UTF-8 text.
std::string NotAuthorizedParticipantName();

// A user registered in the reports database: the id and the texts (UTF-8).
struct ReportUser {
  int32_t id = 0;
  std::string surname, name, patronymic, group;
};
// The users of the reports database the controller was given, in its
// order; none without one.
std::vector<ReportUser> ReadReportUsers();
