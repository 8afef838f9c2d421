// A symbol's spelling holds up to 15 characters in place and a longer one
// in storage of its own; either way it reads back as it was given, across
// copies, moves and assignments of every length in either direction, also
// from its own text.
#include "asm/symbol_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace {

using zlas::SymbolName;

// Each length a short name is copied in a way of its own for: none, up to
// three bytes, one or two words of four, of eight; then the longer ones.
const std::string kLengths[] = {"",
                                "a",
                                "ab",
                                "abc",
                                "abcd",
                                "abcdefg",
                                "abcdefgh",
                                "abcdefghi",
                                "fifteen_chars_x",
                                "sixteen_chars_xy",
                                std::string(70000, 'z')};

TEST(SymbolName, ReadsBackEveryLength) {
  for (const std::string& text : kLengths) {
    const SymbolName name(text);
    EXPECT_EQ(name.view(), text);
    EXPECT_EQ(name.size(), text.size());
    EXPECT_EQ(std::string(name), text);
    EXPECT_EQ(name.empty(), text.empty());
  }
}

TEST(SymbolName, AssignsFromEveryLengthToEveryLength) {
  for (const std::string& from : kLengths) {
    for (const std::string& to : kLengths) {
      SymbolName name(from);
      name = std::string_view(to);
      EXPECT_EQ(name.view(), to);
      SymbolName copy(name);
      EXPECT_EQ(copy.view(), to);
      SymbolName other(from);
      other = copy;
      EXPECT_EQ(other.view(), to);
      SymbolName moved(std::move(copy));
      EXPECT_EQ(moved.view(), to);
      SymbolName target(from);
      target = std::move(moved);
      EXPECT_EQ(target.view(), to);
    }
  }
}

TEST(SymbolName, TakesItsOwnTextOrAPartOfIt) {
  for (const std::string& text : kLengths) {
    SymbolName name(text);
    name = name.view();
    EXPECT_EQ(name.view(), text);
    const SymbolName& same = name;
    name = same;
    EXPECT_EQ(name.view(), text);
    if (text.size() < 2) continue;
    name = name.view().substr(1);
    EXPECT_EQ(name.view(), text.substr(1));
    name = name.view().substr(0, 3);
    EXPECT_EQ(name.view(), text.substr(1, 3));
  }
}

TEST(SymbolName, JoinsAndCutsAsAString) {
  const SymbolName name("LongPublicNameAlpha");
  EXPECT_EQ("phase error: " + name + " is", "phase error: LongPublicNameAlpha is");
  EXPECT_EQ(name.substr(0, 8), "LongPubl");
  EXPECT_TRUE(name == std::string_view("LongPublicNameAlpha"));
  EXPECT_FALSE(name == std::string_view("longpublicnamealpha"));
}

}  // namespace
