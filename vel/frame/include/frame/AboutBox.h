#pragma once
// The about box and the version record it shows.
//
// The program file carries its version record in the ELF section
// ".velversion" (written by VersionRecord.cpp): the mark "VELVER1", the
// translation as eight hex digits (language id in the high four, code page
// in the low four), then pairs of key and value, each text ended by a NUL,
// the pairs ended by an empty key. Keys: "ProductName", "ProductVersion",
// "LegalCopyright" (the legal notice), "SpecialBuild". Texts are in the
// interface code page (1251).
#include <map>
#include <string>
#include <string_view>

#include "wl/rpcdialog.h"

// The version record of a program file, read back at run time.
class TProjectRCVersion {
 public:
  // The record of the ELF file `moduleFile` (the running program when
  // empty); none when the file has no record, a cut one or no translation.
  explicit TProjectRCVersion(const std::string& moduleFile = std::string());
  // The record from the bytes of its section.
  static TProjectRCVersion FromRecord(std::string_view section);

  bool HasBlock() const { return hasBlock_; }
  uint32_t Translation() const { return translation_; }
  // Each fills `out` with the string and answers true when the record has it.
  bool GetProductName(const char*& out) const { return Query("ProductName", out); }
  bool GetProductVersion(const char*& out) const { return Query("ProductVersion", out); }
  bool GetLegalNotice(const char*& out) const { return Query("LegalCopyright", out); }
  bool GetSpecialBuild(const char*& out) const { return Query("SpecialBuild", out); }

 private:
  struct NoFile {};
  explicit TProjectRCVersion(NoFile) {}
  bool Query(const std::string& key, const char*& out) const;
  void Parse(std::string_view section);

  bool hasBlock_ = false;
  uint32_t translation_ = 0;
  std::map<std::string, std::string> strings_;
};

// The bytes of the ".velversion" section of an ELF file; empty when the
// file is no 64-bit little-endian ELF file, has no such section or the
// section lies beyond the file's end.
std::string ReadVersionSection(const std::string& file);

// The about box (kAboutDialog): the product line (its template text between
// the product name and version), the legal notice and the special build,
// from the version record of `moduleFile` (the running
// program when empty).
class TVelAboutDlg : public TRpcDialog {
 public:
  explicit TVelAboutDlg(wl::TWindow* parent, std::string moduleFile = std::string());
  void SetupWindow() override;

 private:
  std::string moduleFile_;
};
