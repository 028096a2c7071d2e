// Passwords that a server store's target carries on the command line
// (postgresql://user:PASSWORD@host/db, ...?password=PASSWORD) or in
// PGPASSWORD, kept out of everything the program shows: its output, its
// messages, the stored command line and its own command line as other
// processes read it (/proc/PID/cmdline, ps).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace History {

// The passwords, as written (percent-encoded or quoted where they were),
// of the server target in `argument`: one at its start or after its first
// '=' (--history=TARGET). In a URI (postgresql://, postgres://) the user
// info is what precedes the first '@' before any '/', as libpq reads it,
// its password what follows its first ':', and each query parameter whose
// name decodes to "password" is one too. After "postgresql:" alone comes a
// conninfo string, whose password pairs hold one each (given then also
// unescaped, as libpq reads it).
std::vector<std::string> Passwords(std::string_view argument);

// `argument` without the passwords of Passwords: the user info's
// ":PASSWORD", each password parameter with its '&', and a '?' left with
// no parameter go; in a conninfo string each password pair goes, and the
// others are kept, one space apart. The rest is as it was, so the target
// still means the same server, database and settings, and is never longer.
std::string WithoutPasswords(std::string_view argument);

// `text` percent-decoded (as libpq decodes a URI's parts); a '%' not
// followed by two hex digits stays as it is.
std::string PercentDecoded(std::string_view text);

// Early in main, before anything reads its arguments: returns the
// arguments as given (the program parses these and connects with them) and
// rewrites argv's strings in place without their passwords. When the
// strings lie one after another, as the kernel lays them out, the ones
// after a shortened string move up and the bytes freed at the end become
// NULs, so the command line others read stays the arguments, whole. Every
// password found, and PGPASSWORD's value, is remembered for Redacted.
std::vector<std::string> HideArgumentPasswords(int argc, char** argv);

// Remembers `secret` (and its percent-decoded form) for Redacted; an empty
// one is ignored.
void RememberSecret(std::string_view secret);

// `text` with every remembered secret in it replaced by "***": for a
// message that carries words of another program (libpq, the option
// parser) that might quote a password.
std::string Redacted(std::string text);

}  // namespace History
