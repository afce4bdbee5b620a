#include "textio/notation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "textio/layout.h"

namespace kova {
namespace {

// The items of a notation in a short text, "X2 I4 F6.2 [literal] / T10 A0",
// "|" where a group of the outermost level begins; the parser's mistake
// instead, as "what at N". Built in a fixed buffer so that it runs in the
// compiler as well as at run time.
struct Description {
  char text[200] = {};
  std::size_t size = 0;
  constexpr void put(char c) {
    if (size < sizeof text) text[size++] = c;
  }
  constexpr void put(std::string_view s) {
    for (char c : s) put(c);
  }
  constexpr void put(int n) {
    if (n >= 10) put(n / 10);
    put(static_cast<char>('0' + n % 10));
  }
  constexpr std::string_view view() const { return std::string_view(text, size); }
};

struct Describer {
  Description out;
  constexpr void separate() {
    if (out.size > 0) out.put(' ');
  }
  constexpr void item(const notation::Item& it) {
    separate();
    switch (it.kind) {
      case notation::ItemKind::kSkip: out.put('X'); out.put(it.width); break;
      case notation::ItemKind::kTab: out.put('T'); out.put(it.width); break;
      case notation::ItemKind::kInteger: out.put('I'); out.put(it.width); break;
      case notation::ItemKind::kReal:
        out.put('F');
        out.put(it.width);
        out.put('.');
        out.put(it.decimals);
        break;
      case notation::ItemKind::kText: out.put('A'); out.put(it.width); break;
      case notation::ItemKind::kLiteral: {
        out.put('[');
        int length = 0;
        it.forEachLiteralCharacter([&](char c) {
          out.put(c);
          ++length;
        });
        out.put(']');
        if (length != it.literalLength()) out.put("(length differs)");
        break;
      }
      case notation::ItemKind::kNewRecord: out.put('/'); break;
    }
  }
  constexpr void topLevelGroup() {
    separate();
    out.put('|');
  }
};

constexpr Description describe(std::string_view notation) {
  Describer d;
  if (const notation::Error error = notation::parse(notation, d)) {
    Description failed;
    failed.put(std::string_view(error.what));
    failed.put(" at ");
    failed.put(static_cast<int>(error.at));
    return failed;
  }
  return d.out;
}

struct NotationCase {
  std::string_view notation;
  std::string_view items;
};

void PrintTo(const NotationCase& c, std::ostream* os) { *os << c.notation; }

constexpr NotationCase kReadable[] = {
    {"(2X,3I4,6F6.2)", "X2 I4 I4 I4 F6.2 F6.2 F6.2 F6.2 F6.2 F6.2"},
    {"5X,2I3", "X5 I3 I3"},
    {"( 2x , i3 , f5.1, a3 , a , 2 x)", "X2 I3 F5.1 A3 A0 X2"},
    {"(X,T12,F0.0,I0)", "X1 T12 F0.0 I0"},
    {",,I2,,", "I2"},
    {"()", ""},
    {"", ""},
    {R"(('IT''S',"A""B",'"',"",''''))", R"([IT'S] [A"B] ["] [] ['])"},
    {R"(("A",3/,"B",/,2 /))", "[A] / / / [B] / / /"},
    // Repeated groups come once per repeat; reversion marks the outermost.
    {R"((I2,(I3),2(I4,"-")))", "I2 | I3 | I4 [-] I4 [-]"},
    {R"((2(I1,2("-",I1))))", "| I1 [-] I1 [-] I1 I1 [-] I1 [-] I1"},
    {"(I2),(I3)", "| I2 | I3"},
    // A count of 0: nothing of the group or item, X of no columns.
    {"(I1,0(I2,X),0I3,0X,T5)", "I1 | X0 T5"},
    // Parentheses inside a literal do not end the notation.
    {R"((")(",I2))", "[)(] I2"},
};

constexpr NotationCase kMalformed[] = {
    {"(I)", "number expected at 2"},
    {"(F6)", ". expected at 3"},
    {"(F6.)", "number expected at 4"},
    {"(F.2)", "number expected at 2"},
    {"(Q3)", "unknown item at 1"},
    {R"(("abc))", "unterminated literal at 6"},
    {"((I2)", "missing ) at 5"},
    {"0((I2)", "missing ) at 6"},
    {"(I2))", "unexpected character at 4"},
    {"(T)", "number expected at 2"},
    {"(3T5)", "count before T at 2"},
    {"(3)", "unknown item at 2"},
    {"(I2;I3)", "unknown item at 3"},
    {"(2\"A\")", "unknown item at 2"},
    {"(I99999999999)", "number too large at 11"},
};

constexpr bool allReadAsListed() {
  for (const NotationCase& c : kReadable)
    if (describe(c.notation).view() != c.items) return false;
  for (const NotationCase& c : kMalformed)
    if (describe(c.notation).view() != c.items) return false;
  return true;
}
// The compiler reads each notation as the run below does.
static_assert(allReadAsListed());

class NotationItems : public ::testing::TestWithParam<NotationCase> {};

TEST_P(NotationItems, AreReadInRecordOrder) {
  EXPECT_EQ(describe(GetParam().notation).view(), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Readable, NotationItems, ::testing::ValuesIn(kReadable));
INSTANTIATE_TEST_SUITE_P(Malformed, NotationItems, ::testing::ValuesIn(kMalformed));

TEST(NotationItems, LayoutNamesTheNotationAndTheMistake) {
  try {
    Layout("(2X,I4,F6)");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "layout (2X,I4,F6): . expected at 9");
  }
}

}  // namespace
}  // namespace kova
