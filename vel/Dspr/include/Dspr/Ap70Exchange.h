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
// part, if any, lies below the catalogue.
#include <optional>
#include <string>

// The variants of the exchange.
enum class Ap70Variant { None = 0, Asoup = 14, Files = 27 };

// Reads the exchange's settings and starts it afresh (the file counter
// at 0). At start-up, on the GUI thread, after the language pack is loaded.
void Ap70Init();
Ap70Variant Ap70CurrentVariant();
// The catalogue's folder with its trailing '/', empty while it is disabled.
std::string Ap70Catalogue();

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
// The whole contents of `path`, which is then deleted. Nothing when it
// cannot be opened (the message bar names it) or cannot be read whole (the
// file stays and is taken again later).
std::optional<std::string> Ap70ReadAndRemove(const std::string& path);
// Receives one incoming file: its contents, or nothing when none waits.
// With `name`, it gets the file's name when the file is a reply (its name
// holds the reply marker; in the ASOUP variant always), else it is emptied.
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
