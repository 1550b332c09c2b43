#include "SqlQuote/SqlQuote.h"

#include <mysql++/mysql++.h>

std::string SqlQuoted(const std::string& text) {
  // The escaping without a connection uses the client library's default
  // character set, which exists only once the library is initialised: before
  // the first connection of the process it would be read through a null
  // pointer. The call is counted by the library, so once is enough.
  static const bool initialised = mysql_library_init(0, nullptr, nullptr) == 0;
  (void)initialised;
  mysqlpp::Query q(nullptr);
  q << mysqlpp::quote << text;
  return q.str();
}
