// Names for stored series: a random UUID for each series, and a short
// digest of a text (the machine key, the test that a series is already
// stored).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace History {

// A random UUID, version 4 (RFC 9562), from getrandom(2), in its 36
// characters of lower-case hex and hyphens. Throws std::runtime_error when
// the kernel gives no random bytes.
std::string NewUuid();

// Whether `text` is a UUID as NewUuid writes it (any version, either case).
bool IsUuid(std::string_view text);

// FNV-1a, 64 bits: not a cryptographic hash, a stable name for a text.
std::uint64_t Fnv1a64(std::string_view text);

// `value`'s low `digits` hex digits, lower case, zero-padded.
std::string Hex(std::uint64_t value, int digits);

}  // namespace History
