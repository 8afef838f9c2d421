// One search of the library takes a routine with exactly the modules it
// needs: a program that calls one routine links it and what it uses, and no
// other module (the symbol listing names every routine linked in). A module
// of the library placed after one it needs would be left out, and the link
// would fail.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

const std::set<std::string> kRoutines = {"PUTC", "PUTS", "PUTNL",  "PUTU",   "PUTD",   "PUTH",   "GETC",    "GETS",
                                         "MUL",  "UDIV", "UREM",   "SDIV",   "SREM",   "LSHIFT", "URSHIFT", "SRSHIFT",
                                         "UCMP", "SCMP", "MEMCPY", "MEMSET", "MEMCMP", "STRCPY", "STRCMP",  "STRLEN"};

struct SearchCase {
  std::string routine;
  std::set<std::string> linked;  // the library's routines in the link
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.routine; }

class LibrarySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LibrarySearch, TakesTheRoutineAndOnlyWhatItNeeds) {
  const SearchCase& c = GetParam();
  Program p;
  p.with_show = false;
  p.source = "        NAME    PROG\n        PUBLIC  MAIN\n        EXTRN   " + c.routine +
             "\n        CSEG\nMAIN:   JMP     " + c.routine + "\n        END\n";
  Sandbox sb;
  Built built = build(sb, p);
  ASSERT_TRUE(built.linked) << built.link_output;
  std::set<std::string> linked;
  for (const auto& [name, address] : built.symbols)
    if (kRoutines.count(name)) linked.insert(name);
  EXPECT_EQ(linked, c.linked);
}

const SearchCase kSearches[] = {
    {"PUTC", {"PUTC"}},
    {"PUTS", {"PUTS", "PUTC"}},
    {"PUTNL", {"PUTNL", "PUTC"}},
    {"PUTU", {"PUTU", "UDIV", "PUTC"}},
    {"PUTD", {"PUTD", "PUTU", "UDIV", "PUTC"}},
    {"PUTH", {"PUTH", "PUTC"}},
    {"GETC", {"GETC"}},
    {"GETS", {"GETS", "MEMCPY"}},
    {"MUL", {"MUL"}},
    {"UDIV", {"UDIV"}},
    {"UREM", {"UREM", "UDIV"}},
    {"SDIV", {"SDIV", "UDIV"}},
    {"SREM", {"SREM", "SDIV", "UDIV"}},
    {"LSHIFT", {"LSHIFT"}},
    {"URSHIFT", {"URSHIFT"}},
    {"SRSHIFT", {"SRSHIFT"}},
    {"UCMP", {"UCMP"}},
    {"SCMP", {"SCMP", "UCMP"}},
    {"MEMCPY", {"MEMCPY"}},
    {"MEMSET", {"MEMSET"}},
    {"MEMCMP", {"MEMCMP"}},
    {"STRCPY", {"STRCPY"}},
    {"STRCMP", {"STRCMP"}},
    {"STRLEN", {"STRLEN"}},
};
INSTANTIATE_TEST_SUITE_P(Runtime, LibrarySearch, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return info.param.routine; });

TEST(LibrarySearchTable, NamesEveryRoutineOfTheLibrary) {
  std::set<std::string> tabled;
  for (const SearchCase& c : kSearches) tabled.insert(c.routine);
  EXPECT_EQ(tabled, kRoutines);
}

}  // namespace
}  // namespace runtime_test
