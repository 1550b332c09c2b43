#pragma once
// The archive viewers: a replay of this workstation's black box, a piece of
// another workstation's black box, and an archived shift of another
// workstation's train graph. Each starts a second `vel` on the look copy of
// the settings file ("<name>_look.<ext>"), in which the replay is switched
// on and the folders it would write into are redirected to folders of its
// own ("$" beside the setting's folder, "Asoup" for the ASOUP folder) that
// are emptied before each replay. The network viewers ask the archive
// keeper by files in the shared folder [пути] "ЧерныйЯщик_сеть_инфо": a
// request "<name>.<address>.req", an answer "<name>.<address>.ans".
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/LookAnswers.h"
#include "qzlib/IniText.h"
#include "wl/rpcdialog.h"
#include "wl/timedbox.h"

namespace wl { class TDateTimePicker; class TListBox; class TStatic; }

// ---- the look copy ----

class TLookCopy {
 public:
  // The copy's path from the main settings file's.
  TLookCopy();
  const std::string& Path() const { return path_; }
  bool Failed() const { return failed_; }
  const std::vector<std::string>& Folders() const { return folders_; }

  // Deletes an old copy and copies the main settings file to the path;
  // false when it cannot be written.
  bool Make();
  // Writable again; without "dbLGK" and "СвязьГИД", with the temporary,
  // protocol and ASOUP folders redirected, [настройка] "Время" = "клавиша"
  // and without [настройка] "ЛК.рассылка".
  void Prepare();
  // [section] key of the copy = the main file's folder (as a path) with "$"
  // ("Asoup" for [настройка] "каталог_АП70", read from [пути]
  // "Протоколы"); the new folder is remembered.
  void Redirect(const char* section, const char* key);
  // Edits of the copy.
  bool Set(const char* section, const char* key, const std::string& value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  std::optional<std::string> Value(const char* section, const char* key) const;
  // Deletes each remembered folder with its content and makes it anew,
  // then forgets them. A folder that is empty, relative, the root, or not
  // one this copy formed is refused with a log line: false, and nothing is
  // deleted.
  bool EmptyFolders();
  // Starts `vel` with `argument` and "/I:<copy>", an argument vector and no
  // shell. A copy that could not be made writable shows the
  // auxiliary-file box and starts nothing. False (with the reason shown)
  // when nothing was started.
  bool StartReplay(const std::string& argument);
  // The argument vector StartReplay uses.
  std::vector<std::string> ReplayArguments(const std::string& argument) const;
  // Deletes the copy.
  void Remove();

 private:
  bool Load();
  bool Save();

  std::string path_;
  bool failed_ = false;
  std::vector<std::string> folders_;
  qz_ini::IniText ini_;
};

// Sets the program the replay starts (tests: a stand-in); none: the
// program's own file.
void SetReplayStarter(std::function<bool(const std::vector<std::string>& argv, std::string& why)> starter);

// This workstation's address (the first IPv4 address of its host name).
std::string LookOwnAddress();

// ---- the dialogs ----

// The countdown box of a network viewer: it closes with 2 as soon as the
// answer file is there (with `waitForFile`) or the dialog has read the
// answer (without).
class TLookNetDialog;
class TBBXTimeMessageBox : public TTimeMessageBox {
 public:
  TBBXTimeMessageBox(const std::string& answerPath, bool waitForFile, TLookNetDialog* parent, const char* text,
                     const char* caption, int style, int seconds, int defaultAnswer, const wl::TResId& templateId = 49);
  void EvTimer(unsigned timerId) override;

 private:
  std::string answer_;
  bool waitForFile_;
  TLookNetDialog* dialog_;
};

class TLookBBXDialog : public TRpcDialog {
 public:
  static constexpr int kDialog = 1005, kPicker = 103, kBegin = 51700, kEnd = 1007, kOk = 1;
  explicit TLookBBXDialog(wl::TWindow* parent, int templateId = kDialog, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TLookBBXDialog)
 public:
  void SetupWindow() override;
  wl::TDateTimePicker& Picker() const { return *picker_; }
  TLookCopy& Copy() { return copy_; }

 private:
  void CmOk();

  TLookCopy copy_;
  wl::TDateTimePicker* picker_;
  time_t first_ = 0, last_ = 0;
};

class TLookNetDialog : public TRpcDialog {
 public:
  TLookNetDialog(wl::TWindow* parent, int templateId, const char* rangeName, wl::TModule* module);
  // Asks for the range at set-up (false closes the dialog) and reads the
  // answer during the wait.
  virtual bool RequestRange() = 0;
  virtual bool ReadAnswer() = 0;
  TLookCopy& Copy() { return copy_; }
  const std::string& SharedFolder() const { return shared_; }

 protected:
  // The shared folder, or the box and false.
  bool FindSharedFolder();
  // Writes the request `name` with `text` and names its request and answer
  // files (the answer `answerName` in the shared folder when given).
  void WriteRequest(const std::string& name, const std::string& text, const std::string& answerName = {});
  // The countdown box over the answer.
  void Wait(bool waitForFile);
  void RemoveRequest();
  // The range question: its request, the wait, the files removed.
  bool AskRange(const char* kind);
  std::string ReadAnswerBytes() const;

  TLookCopy copy_;
  std::string shared_, request_, answer_;
  std::string rangeName_;
};

class TLookNetBBXDialog : public TLookNetDialog {
 public:
  static constexpr int kDialog = 1006, kFrom = 330, kTo = 331, kBegin = 51704, kEnd = 51705, kOk = 1;
  explicit TLookNetBBXDialog(wl::TWindow* parent, int templateId = kDialog, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TLookNetBBXDialog)
 public:
  void SetupWindow() override;
  bool RequestRange() override;
  bool ReadAnswer() override;
  wl::TDateTimePicker& From() const { return *from_; }
  wl::TDateTimePicker& To() const { return *to_; }

 private:
  void CmOk();

  wl::TDateTimePicker* from_;
  wl::TDateTimePicker* to_;
  time_t first_ = -1, last_ = -1;
};

class TLookHEMDialog : public TLookNetDialog {
 public:
  static constexpr int kDialog = 1008, kList = 51708, kOk = 1;
  explicit TLookHEMDialog(wl::TWindow* parent, int templateId = kDialog, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TLookHEMDialog)
 public:
  void SetupWindow() override;
  bool RequestRange() override;
  bool ReadAnswer() override;
  wl::TListBox& List() const { return *list_; }

 private:
  void CmOk();

  wl::TListBox* list_;
  std::map<std::string, std::string> archives_;
};

void RunLookBBXDialog(wl::TWindow* parent);
void RunLookNetBBXDialog(wl::TWindow* parent);
void RunLookHEMDialog(wl::TWindow* parent);
