#pragma once
// A description file of the freight work that may be replaced by a text
// built into the program: the reader opens the one path it is given, the
// file's own or that of a temporary copy of the built-in text, which lives
// as long as the object. Paths are Windows-1251 texts as the settings hold
// them.
#include <string>

class FileDefContent {
 public:
  // `name` as given when such a file exists (never copied, never removed);
  // otherwise with `create` a fresh temporary file ("VLL..." in the
  // temporary folder) holding `content`; otherwise no path.
  FileDefContent(const std::string& name, const std::string& content, bool create);
  ~FileDefContent();
  FileDefContent(const FileDefContent&) = delete;
  FileDefContent& operator=(const FileDefContent&) = delete;

  // The path to read; empty when there is neither file nor copy.
  const std::string& Path() const { return path_; }
  // Whether the path is the temporary copy.
  bool IsTemporary() const { return tempHandle_ >= 0; }

 private:
  std::string path_;
  int tempHandle_ = -1;
};

// The folder the description files are also looked up in (the folder of the
// station composition files), with a trailing '/'; empty until set.
const std::string& DataFolder();
// Makes `path`'s folder absolute and keeps it as the data folder; the data
// folder afterwards (unchanged when the folder cannot be made absolute).
std::string SetDataFolder(const std::string& path);
// `name` when such a file exists; else the data folder followed by the name
// when that file exists; else "".
std::string ResolveDataFile(const std::string& name);
