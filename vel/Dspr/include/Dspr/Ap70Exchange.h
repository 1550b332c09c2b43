#pragma once
// The file exchange with the outside dispatching system: whoever sends a
// message drops a file into a shared folder (the exchange catalogue); the
// other side takes it and deletes it. This is the sending side of the
// exchange: its settings and the numbered transfer and request files.
//
// Settings ([настройка]): "каталог_АП70" (the catalogue; a value holding
// "<пусто>\" disables it, the default), "вариант_АП70" (the variant, compared
// with the pack's two variant names; anything else, the default "сеть"
// included, exchanges nothing), "передача_АП70" (default "%d.DK") and
// "запрос_АП70" (default "%d.DKZ"), the name patterns of the transfer and
// request files, each with one integer placeholder for the file counter.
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
