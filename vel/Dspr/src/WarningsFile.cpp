#include "Dspr/WarningsFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Dspr/WarningImport.h"
#include "Dspr/WarningsOnGraph.h"
#include "Hem/HemFile.h"
#include "Net/PeerLinkRights.h"
#include "Se/SimulationServices.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

// A file larger than this holds no warnings of this program.
constexpr uintmax_t kWarningFileLimit = 64u << 20;

bool KnownType(uint8_t type) { return type == 1 || type == 2 || type == 4; }

}  // namespace

std::string WarningFilePath() {
  char folder[248] = {};
  ProfileReadPath("пути", "ЧерныйЯщик", "", folder, sizeof folder, true);
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "warning.wrn";
}

std::vector<THemGlobal::RestoredWarning> WarningsTableForFile() {
  std::vector<THemGlobal::RestoredWarning> warnings;
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    THemGlobal::RestoredWarning w;
    w.hasText = WarningHasComment(e.record);
    // The store's block number means nothing outside this run: the file
    // says only whether a text follows (1), so that equal tables give equal
    // files.
    WarningRecord saved = e.record;
    SetWarningCommentBlock(saved, w.hasText ? 1 : 0);
    std::memcpy(w.bytes, &saved, sizeof w.bytes);
    // The block is the text with its terminating zero.
    if (w.hasText) w.text = WarningCommentText(e.record) + '\0';
    warnings.push_back(std::move(w));
  }
  return warnings;
}

std::string WarningsFileBytes() {
  qz::ByteWriter out;
  HemWriteFileHeader(out);
  HemSaveWarnings(out, WarningsTableForFile());
  return out.Take();
}

bool ReadWarningsFileBytes(std::string_view bytes, std::vector<WarningFileRecord>& out, std::string& reason) {
  out.clear();
  qz::ByteReader in(bytes);
  std::string build;
  const int32_t version = HemReadFileHeader(in, build);
  if (version != 0) {
    reason = version < 0 ? "нет заголовка файла ГИД" : "версия файла " + std::to_string(version) + " не читается";
    return false;
  }
  const int32_t count = in.I32();
  if (!in.ok() || count < 0 || !in.HasElements(static_cast<uint64_t>(count), sizeof(WarningRecord))) {
    reason = "число предупреждений не сходится с длиной файла";
    return false;
  }
  std::vector<WarningFileRecord> records;
  for (int32_t i = 0; i < count; ++i) {
    WarningFileRecord r;
    r.record = in.Record<WarningRecord>();
    if (WarningCommentBlock(r.record) != 0) {
      const int32_t n = in.I32();
      if (!in.ok() || n < 0 || static_cast<size_t>(n) > kWarningFileCommentLimit || !in.Has(static_cast<size_t>(n))) {
        reason = "текст предупреждения " + std::to_string(i + 1) + " поврежден";
        return false;
      }
      const std::string_view text = in.View(static_cast<size_t>(n));
      r.text.assign(text.substr(0, text.find('\0')));
      r.hasText = true;
    }
    if (!in.ok()) {
      reason = "файл обрезан в предупреждении " + std::to_string(i + 1);
      return false;
    }
    SetWarningCommentBlock(r.record, 0);
    if (!KnownType(r.record.Type)) {
      LogError("Файл предупреждений: запись %d типа %u пропущена", i + 1, unsigned{r.record.Type});
      continue;
    }
    records.push_back(std::move(r));
  }
  if (!in.AtEnd()) {
    reason = "после предупреждений лишние байты";
    return false;
  }
  out = std::move(records);
  return true;
}

bool SaveWarningsFileTo(const std::string& path, std::string& reason) {
  if (plat::WriteFileAtomic(path, WarningsFileBytes())) return true;
  reason = std::strerror(errno);
  return false;
}

namespace {

// An entry removed without the door: the peers, the XML import and the
// graph are told as a cancellation tells them.
void RemoveFirstEntry(const WarningEntry& e) {
  HemWarningsTransmit(11, e.record.Id);
  ForgetImportedWarning(e.record.Id);
  HemNoteWarningCancelled(GraphRecordOf(e));
  WarningsTableRemove(0);
}

}  // namespace

void CancelAllWarnings() {
  WarningEntry e{};
  while (WarningsTableAt(0, e)) {
    const size_t before = WarningsTableCount();
    if (e.record.Type == 4 && WarningHasComment(e.record)) {
      RemoveFirstEntry(e);
      continue;
    }
    WarningRecord copy = e.record;
    CancelWarning(copy);
    ApplyWarning(copy, kWarningChangeOrCancel);
    // One the cancellation leaves (already cancelled, so unchanged) goes
    // directly, so the loop always ends.
    WarningEntry first{};
    if (WarningsTableCount() == before && WarningsTableAt(0, first) && first.record.Id == e.record.Id)
      RemoveFirstEntry(first);
  }
}

namespace {

// Reads the file whole and applies its warnings (after cancelling those in
// force when asked, and only for a good file).
bool ApplyWarningsFile(const std::string& path, bool replace, std::string& reason) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    reason = error.message();
    return false;
  }
  if (size > kWarningFileLimit) {
    reason = "файл больше " + std::to_string(kWarningFileLimit) + " байт";
    return false;
  }
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) {
    reason = std::strerror(errno);
    return false;
  }
  std::vector<WarningFileRecord> records;
  if (!ReadWarningsFileBytes(bytes, records, reason)) return false;
  if (replace) CancelAllWarnings();
  ApplyWarningFileRecords(records);
  return true;
}

}  // namespace

void ApplyWarningFileRecords(std::vector<WarningFileRecord>& records) {
  const int32_t now = GameClock::Instance().Now();
  for (WarningFileRecord& f : records) {
    WarningRecord& r = f.record;
    if (r.EsrOne == 0) continue;
    if ((r.Type == 4 || (r.Flags & 0x8000) != 0) && r.TimeStart >= now) continue;
    if (r.Type == 1 && r.EsrTwo == 0 && r.ObjName[0] != 0) {
      const std::string name(r.ObjName, strnlen(r.ObjName, sizeof r.ObjName));
      r.DistanceFrom = static_cast<int32_t>(FindObjectRecordByName(name));
    }
    r.Id = 0;
    if (f.hasText) SetWarningComment(r, f.text);
    ApplyWarning(r, kWarningNew);  // a refusal releases the text
  }
}

bool LoadWarningsFileFrom(const std::string& path, std::string& reason) { return ApplyWarningsFile(path, true, reason); }

// The warnings of the default warnings file join those in force; one that is
// there already is refused as a duplicate.
void WarningsReloadFromLog() {
  const std::string path = WarningFilePath();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  std::string reason;
  if (!ApplyWarningsFile(path, false, reason)) LogError("Файл предупреждений %s не прочитан: %s", path.c_str(), reason.c_str());
}
