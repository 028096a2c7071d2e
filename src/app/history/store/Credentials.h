// A server store's target and what of it may be shown. A target is a libpq
// connection URI ("postgresql://...", "postgres://..."), "postgresql:"
// alone (everything from the PG* environment, ~/.pgpass and
// pg_service.conf), or "postgresql:" before a conninfo string of
// keyword=value pairs. A password may be in any of them; no message,
// listing or stored field shows it.
#pragma once

#include <string>

namespace History {

// Whether `target` names a server store rather than a file.
bool IsServerTarget(const std::string& target);

// What libpq connects with: the URI as it is, the conninfo after
// "postgresql:", or "" for "postgresql:" alone. `target` is a server's.
std::string ConnectionString(const std::string& target);

// The target as it may be shown: as given when it holds no password, else
// the same connection (a URI for a URI, a conninfo string for a conninfo)
// made again from libpq's reading of it without the password. A target
// libpq cannot read is shown as its scheme alone, since where a password
// would be in it is not known.
std::string ShownTarget(const std::string& target);

// Why libpq cannot read the target's connection string, in its words with
// every quoted part left out (a quoted part may be a password's text);
// empty when it can.
std::string TargetError(const std::string& target);

}  // namespace History
