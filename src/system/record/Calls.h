// The calls the recording fake stores: one plain struct per sys::System
// method, named after it, holding the arguments in order and, for calls that
// answer, the answer (Result), made from the list of calls
// (system/SystemCalls.def). A whole recorded stream compares with == so a
// test can state the calls it expects:
//
//   EXPECT_EQ(fake.Since(mark), (std::vector<Call>{
//       SelectPen{DcId{1}, PenId{2}}, Ellipse{DcId{1}, 7, 2, 107, 102}}));
//
// Text arguments are copied into std::string; an icon's image is kept as its
// size only, since tests compare icons by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "system/Events.h"
#include "system/Types.h"

namespace sys::record {

// One struct per call of system/SystemCalls.def, named after it, with its
// fields as listed there, each value-initialised (0, none, empty):
//   struct SetWindowText { WindowId Window{}; std::string Text{}; ... };
#define SYS_CALL(Returns, Name, Params, Args, Fields)    \
  struct Name {                                          \
    Fields bool operator==(const Name&) const = default; \
  };
#define SYS_ARG(Type, Field) Type Field{};
#define SYS_COLOUR(Field) Color Field{};
#define SYS_RESULT(Type) Type Result{};
#define SYS_COLOUR_RESULT Color Result{};
#include "system/SystemCalls.def"

// Any one call: the structs above in the order of the list. (The list gives
// each name with a comma before it; the first parameter takes the place of
// the missing first name.)
template <class Placeholder, class... Calls>
using VariantOfCalls = std::variant<Calls...>;
using Call = VariantOfCalls<void
#define SYS_CALL(Returns, Name, Params, Args, Fields) , Name
#include "system/SystemCalls.def"
                            >;

// True for the call structs above, the alternatives of Call.
template <class T, class Variant>
struct IsAlternativeOf;
template <class T, class... Alternatives>
struct IsAlternativeOf<T, std::variant<Alternatives...>>
    : std::bool_constant<(std::is_same_v<T, Alternatives> || ...)> {};
template <class T>
concept CallStruct = IsAlternativeOf<T, Call>::value;

// One line that reads like the call: `Ellipse(dc1, 7, 2, 107, 102)`, with
// the answer after an arrow: `CreatePen({Solid, 1, 0x0000FF}) -> pen1`.
// Handles print as dc1, pen2, win3; zero handles as stock or none; colours
// as 0xBBGGRR like the platform stores them.
std::string Describe(const Call& call);
std::string Describe(const Event& event);

// Handle names as Describe prints them.
std::string HandleName(WindowId id);
std::string HandleName(DcId id);
std::string HandleName(PenId id);
std::string HandleName(BrushId id);
std::string HandleName(FontId id);
std::string HandleName(IconId id);

// For gtest: a failed comparison of calls or streams prints Describe's
// lines. gtest 1.12 prints a std::variant through its own printer, which
// shows the alternative's type name and then streams the alternative itself,
// hence the operator<< for each call struct; PrintTo serves gtest versions
// (and callers) that print the Call as a whole.
void PrintTo(const Call& call, std::ostream* os);
template <CallStruct T>
std::ostream& operator<<(std::ostream& os, const T& call) {
  return os << Describe(Call{call});
}

}  // namespace sys::record
