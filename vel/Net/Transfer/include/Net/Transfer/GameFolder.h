#pragma once
// The game folder: "game/" below the current folder, into which every
// workstation of a networked game (and a local trainer) writes the chosen
// game's files, one file name per data kind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// An error box of the transfer (texts 1251, MB_OK with `icon`, top-most):
// shown at once on the GUI thread; from another thread posted to the GUI
// thread (and written to the error log), so that the thread does not wait.
void TrnErrorBox(const std::string& text, const std::string& caption, unsigned icon);

// The game folder's path, created when missing; nullopt (after the box
// "CreateDirectory failed: …") when it cannot be made, or when the current
// folder is unknown or longer than 512 characters.
std::optional<std::filesystem::path> TrnMakeGameDir();

// Deletes every file and subfolder of `folder` (read-only ones included),
// then the folder itself. Refuses (false, nothing deleted) an empty or
// relative path and the root folder; a missing folder is already clear.
bool ClearFolder(const std::filesystem::path& folder);

// The file name of a data kind, or null for a kind without one.
const char* TrnDbFileName(int32_t kind);

// The game folder's main settings file (ambrin.ini), or nullopt.
std::optional<std::filesystem::path> GameFolderIniPath();
// Makes the game folder's composition file the source of the station
// composition files; false when it is missing.
bool UseGameFolderCompositions();
// Makes the game folder's main settings file the one in use; false when it
// is missing.
bool UseGameFolderSettings();

// One file of game data, written into the game folder under its kind's
// name (the topology where the registry value "Топология" of
// "Software\Ambrin\Vel\Paths" names, when it is set).
class CTrnFile {
 public:
  explicit CTrnFile(int32_t kind) : kind_(kind) {}
  ~CTrnFile() { Close(); }
  CTrnFile(const CTrnFile&) = delete;
  CTrnFile& operator=(const CTrnFile&) = delete;

  // 1 when the file was created for writing (an old one replaced); 0 after
  // the log line and the box, and, without a box, for a kind without a name.
  int Open();
  // As Open, but the bytes go to a temporary name of their own beside the
  // file ("<name>.XXXXXX.part") until Commit renames it: a file that never
  // ends leaves no half file under its real name, the old one stays until
  // the new one is whole, and two receptions of one file at once each
  // give it whole (the later rename wins).
  int OpenStaged();
  // Closes a staged file and gives it its real name; false (the temporary
  // file removed) when the rename fails or nothing was staged.
  bool Commit();
  // True when every byte was written; `written` says how many were.
  bool Write(std::string_view bytes, size_t& written);
  // Closes the file; a staged file that was not committed is removed.
  void Close();
  // Where the file goes (empty before Open).
  const std::filesystem::path& Path() const { return path_; }

 private:
  int OpenAs(bool staged);

  int32_t kind_;
  int fd_ = -1;
  std::filesystem::path path_;
  std::filesystem::path staged_;  // the temporary name while staged
};
