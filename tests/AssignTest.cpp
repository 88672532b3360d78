#include "Assign.h"

#include <gtest/gtest.h>

#include <string>

namespace quillarn::test {
namespace {

TEST(Assign, CopiesUpToTheFirstNulTheSourceEndOrAFullDestination) {
  struct Case {
    std::string source;  // May hold NULs; its size is the source's capacity.
    size_t destinationSize;
    std::string expected;  // The destination's whole content afterwards ('#' untouched).
  } cases[] = {
      {std::string("abc", 3), 6, std::string("abc\0##", 6)},     // No NUL: stops at its end.
      {std::string("ab\0cd", 5), 6, std::string("ab\0###", 6)},  // Stops at the first NUL.
      {std::string("abcdef", 6), 4, "abcd"},                     // Full: no NUL stored.
      {std::string("abcd", 4), 4, "abcd"},                       // Exactly full.
      {std::string("abc\0", 4), 4, std::string("abc\0", 4)},     // Room for the NUL.
      {std::string(), 3, std::string("\0##", 3)},                // Empty source.
      {std::string("abc", 3), 0, ""},                            // No room at all.
  };
  // Both arrays lie inside larger ones, so that a byte read past the source or stored past the
  // destination shows: past the source lie characters that are not NULs, and past the
  // destination the '#' must stay.
  const std::string pastSource = "ZZZZ", pastDestination = "########";
  for (const Case& c : cases) {
    std::string source = c.source + pastSource;
    std::string destination(c.destinationSize, '#');
    destination += pastDestination;
    Assign(destination.data(), c.destinationSize, source.data(), c.source.size());
    EXPECT_EQ(destination.substr(0, c.destinationSize), c.expected)
        << "source '" << c.source << "'";
    EXPECT_EQ(destination.substr(c.destinationSize), pastDestination)
        << "source '" << c.source << "'";
  }
}

TEST(Assign, ArraysCarryTheirCapacities) {
  char destination[8];
  const char source[4] = {'a', 'b', 'c', 'd'};  // No NUL.
  Assign(destination, source);
  EXPECT_STREQ(destination, "abcd");
}

}  // namespace
}  // namespace quillarn::test
