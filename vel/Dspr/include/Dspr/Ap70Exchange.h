#pragma once
// The file exchange with the outside dispatching system: whoever sends a
// message drops a file into a shared folder (the exchange catalogue); the
// other side takes it and deletes it: the exchange's settings, the numbered
// transfer and request files it sends and the incoming files it takes.
//
// Settings ([настройка]): "каталог_АП70" (the catalogue; a value holding
// "<пусто>\" disables it, the default), "вариант_АП70" (the variant, compared
// with the pack's two variant names; anything else, the default "сеть"
// included, exchanges nothing), "передача_АП70" (default "%d.DK") and
// "запрос_АП70" (default "%d.DKZ"), the name patterns of the transfer and
// request files, each with one integer placeholder for the file counter;
// "прием_АП70" (default "*.DNC"), the mask of incoming files, whose folder
// part, if any, lies below the catalogue. Three more catalogues, read the
// same way: "каталог_ДИСК" (the disk program's queries, answers and
// notices), "каталог_предупреждений" and "каталог_окон" (the two XML feeds
// of speed warnings and track-possession windows).
#include <cstdint>
#include <optional>
#include <string>

// The variants of the exchange.
enum class Ap70Variant { None = 0, Asoup = 14, Files = 27 };

// The catalogues by index; 4 names none and is always disabled.
inline constexpr int kAp70Exchange = 0;
inline constexpr int kAp70Disk = 1;
inline constexpr int kAp70Warnings = 2;
inline constexpr int kAp70Windows = 3;
inline constexpr int kAp70Catalogues = 4;
// A taken file longer than this is not read: it is logged and moved aside
// (renamed ".<name>.oversize", which no listing takes).
inline constexpr uintmax_t kAp70LargestFile = 4u << 20;

// The ASOUP variant's message converter: `load` reads its table once when
// the variant starts, `apply` rewrites one received message in place and
// answers false when no rule recognises it (the message is then dropped).
// The shell installs it; without it the ASOUP variant takes no file.
struct Ap70AsoupConverter {
  void (*load)() = nullptr;
  bool (*apply)(std::string& message) = nullptr;
};
void SetAp70AsoupConverter(const Ap70AsoupConverter& converter);
// The converter by the rule file that [настройка] "Конвертор_АСОУП" names
// (Asoup_lang/AsoupConverter.h), which the shell installs.
Ap70AsoupConverter Ap70RuleFileConverter();

// Reads the exchange's settings and starts it afresh (the file counter
// at 0). At start-up, on the GUI thread, after the language pack is loaded.
void Ap70Init();
Ap70Variant Ap70CurrentVariant();
// The catalogue's folder with its trailing '/', empty while it is disabled.
std::string Ap70Catalogue();
// Catalogue `index` (0..3) with its trailing '/', empty while disabled.
std::string Ap70CatalogueOf(int index);

// Sends one text: it is written to a temporary file (prefix "VEL") and moved
// into the catalogue under the next numbered name (with `namePattern` the
// pattern filled with the counter, taken as a path as given; otherwise the
// catalogue followed by the request pattern when `requestFlag` is non-zero,
// else the transfer pattern). `messageKind` is not used by the exchange.
// True when delivered; the files variant only delivers, the ASOUP variant
// answers true and deposits nothing, and without the exchange it is false.
bool Ap70DeliverFile(const std::string& text, int messageKind, int requestFlag, const char* namePattern);
// A text for the outside system as a transfer file (with `namePattern`,
// under that name): the train graph's texts go this way.
bool Ap70SendText(const std::string& text, const char* namePattern = nullptr);
// Gives `source` the next counter value (1..999, then 0) and moves it into
// place as above.
bool Ap70DepositNumbered(const std::string& source, int requestFlag, const char* namePattern);
// Replaces `target` by `source` (moved, or copied when `move` is false; a
// copy refuses nothing since the target is removed first). On failure the
// message bar shows the error with both names and the answer is false.
bool CopyOrMoveExchangeFile(const std::string& source, const std::string& target, bool move);

// The mask of incoming files and the reply marker: "_7_7_7_" followed by the
// mask's extension from its last '.' ("_7_7_7_.DNC" with the default). A
// caller waiting for an answer names the marker in its request; an incoming
// name holding it is that answer.
std::string Ap70ReceptionMask();
std::string Ap70ReplyMarker();

// Chooses the oldest incoming file of the catalogue that matches `mask`
// (names compared without regard to case; a folder part of the mask is
// taken below the catalogue): true with its full name in `path`. The
// catalogue is listed when the files of the previous listing are all handed
// out; a listing keeps the 32 files of the oldest last-write times and
// leaves out empty files and names beginning with '.'. After an empty
// listing the catalogue rests 3 game seconds; after ten takes in a row one
// call takes nothing.
bool Ap70TakeOldestFile(const std::string& mask, std::string& path);
// The same for catalogue `catalogue` (0..3; each keeps its own listing,
// takes and rest); false for any other index.
bool Ap70TakeOldestFile(int catalogue, const std::string& mask, std::string& path);
// The whole contents of `path`, which is then deleted. Nothing when it
// cannot be opened (the message bar names it) or cannot be read whole (the
// file stays and is taken again later).
std::optional<std::string> Ap70ReadAndRemove(const std::string& path);
// Receives one incoming file: its contents, or nothing when none waits.
// With `name`, it gets the file's name when the file is a reply (its name
// holds the reply marker; in the ASOUP variant always), else it is emptied.
// The ASOUP variant takes every file of the catalogue and hands on what the
// converter made of it; a message the converter refuses gives nothing.
std::optional<std::string> Ap70Exchange(std::string* name);
// Deletes a file of the catalogue by its name (a reply kept by its caller)
// and clears the name. Only a plain name inside the catalogue is deleted.
void Ap70RemoveDoneFile(std::string& name);

// Proves that the catalogue can be written: a file "VELxxxxxx" is made in
// it, written with its own name, closed and deleted. True without a
// catalogue; false for any variant but the files one. A failure keeps its
// kind for ShowAP70_PathError: 1 other, 2 not a folder, 3 not found, 4 no
// access, 5 the write failed (the file made is then left).
bool Ap70CheckCatalogue();
// The kind of the last failed check, 0 when none is waiting.
int Ap70CatalogueErrorKind();
// The graph's periodic task: a failed check waiting (files variant, with a
// catalogue) is shown once in a top-most error box with the error sound,
// and forgotten.
void ShowAP70_PathError();

// ---- The disk program (catalogue 1) ----
// Answers the query `queryName` with `text` (written to a temporary file
// first), or without a name sends it as a notice to every known requester.
bool Ap70SendDiskReply(const std::string& text, const char* queryName);
// Moves `source` into the disk catalogue: with `queryName` as the answer,
// the query's name with its first six characters replaced by "anASDK", the
// name's last character learned as a requester letter; without a name as
// the notice "anASDK%02u.qr%c" (counter 1..99, then 0) once per requester
// letter, copied for all letters but the last, which receives the source.
// False without the catalogue, without any letter known for a notice, and
// for a query name of six characters or less or with a folder part (logged,
// not answered). A last character that is not a letter, a digit, '_' or
// '-' is not learned (logged); at most 9 letters are kept.
bool Ap70DiskRequest(const std::string& source, const char* queryName);
// The oldest query "qrDISK*.da*" of the disk catalogue, read and deleted,
// with its name (without folder) in `name`; nothing (and an empty name)
// when none waits. Files variant only.
std::optional<std::string> Ap70TakeDiskQuery(std::string& name);

// ---- The XML feeds (catalogues 2 and 3, files variant only) ----
// The oldest "*.xml" of the warnings catalogue, read and deleted; a file
// whose name begins with "DEL_" is deleted too and gives nothing.
std::optional<std::string> Ap70TakeWarningsXml();
// The oldest "*.xml" of the windows catalogue, read and deleted.
std::optional<std::string> Ap70TakePossessionXml();
