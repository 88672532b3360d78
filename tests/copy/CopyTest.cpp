#include "copy/Copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quillarn::copy {

// The builds' tests are named for them, and so are they in gtest's messages.
void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

}  // namespace quillarn::copy

namespace quillarn::test {
namespace {

using copy::Line;

const char* Name(Line line) {
  switch (line) {
    case Line::Start:
      return "Start";
    case Line::Kept:
      return "Kept";
    case Line::Annotation:
      return "Annotation";
  }
  return "?";
}

// The block copy one byte at a time.
std::string Reference(Line& line, const std::string& block) {
  std::string kept;
  for (char ch : block) {
    if (line == Line::Start) line = ch == '@' ? Line::Annotation : Line::Kept;
    if (line == Line::Kept) kept += ch;
    if (ch == '\n') line = Line::Start;
  }
  return kept;
}

// What lies around a block: what the copy may read there must never change what it does.
enum class Around { LineFeedsAndMarks, RandomBytes, Zeros };

// One block in a heap allocation of its own, `offset` bytes past an address that is a multiple
// of 8 (a build may take another way where a block is not aligned so), with copy::Padding bytes
// before and after it of the given kind, and an output of exactly the room the copy may use, so
// that AddressSanitizer sees every byte it touches outside them.
class Block {
 public:
  Block(const std::string& bytes, Around around, std::mt19937& random, size_t offset = 0)
      : size_(bytes.size()),
        offset_(offset),
        in_(new unsigned char[copy::Padding + offset_ + size_ + copy::Padding]),
        out_(new unsigned char[size_ + copy::Padding]) {
    unsigned char* all = in_.get();
    for (size_t i = 0; i < copy::Padding + offset_ + size_ + copy::Padding; ++i) {
      switch (around) {
        case Around::LineFeedsAndMarks:
          all[i] = "\n@"[i % 2];
          break;
        case Around::RandomBytes:
          all[i] = static_cast<unsigned char>(random());
          break;
        case Around::Zeros:
          all[i] = 0;
          break;
      }
    }
    memcpy(all + copy::Padding + offset_, bytes.data(), size_);
    memset(out_.get(), '#', size_ + copy::Padding);
  }
  std::string Copy(const copy::Build& build, Line& line) {
    const unsigned char* p = in_.get() + copy::Padding + offset_;
    unsigned char* end = build.copy(line, p, p + size_, out_.get());
    return std::string(out_.get(), end);
  }

 private:
  size_t size_;
  size_t offset_;
  std::unique_ptr<unsigned char[]> in_;
  std::unique_ptr<unsigned char[]> out_;
};

class Copy : public testing::TestWithParam<copy::Build> {
 protected:
  void SetUp() override {
    if (!GetParam().runs())
      GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " build";
  }
};

// Blocks that begin and end at each place in a line, in each state.
TEST_P(Copy, CopiesTheCasesThatMatter) {
  using namespace std::string_literals;  // NUL is data too.
  struct Case {
    Line line;
    std::string block;
    std::string kept;
    Line after;
  } cases[] = {
      {Line::Start, "@x\nkept\n", "kept\n", Line::Start},
      {Line::Start, "kept\n@x\n", "kept\n", Line::Start},
      {Line::Start, "@", "", Line::Annotation},
      {Line::Start, "\n", "\n", Line::Start},
      {Line::Start, "a@b\n@c", "a@b\n", Line::Annotation},
      {Line::Kept, "@ inside\n@x\n", "@ inside\n", Line::Start},
      {Line::Kept, "tail", "tail", Line::Kept},
      {Line::Annotation, "still\nkept", "kept", Line::Kept},
      {Line::Annotation, "\n@\n@x", "", Line::Annotation},
      {Line::Annotation, "\n", "", Line::Start},
      {Line::Start, "\r@x\n@y\r\n\r\n", "\r@x\n\r\n", Line::Start},
      {Line::Start, "@@\n\0@\n"s, "\0@\n"s, Line::Start},
      {Line::Start, std::string(64, 'k') + "@x\n", std::string(64, 'k') + "@x\n", Line::Start},
      // Whole groups kept whole, to the block's end: a build may store each group twice, the
      // second time into the output's padding.
      {Line::Kept, std::string(128, 'k'), std::string(128, 'k'), Line::Kept},
      {Line::Start, std::string(63, 'k') + "\n@x\nk", std::string(63, 'k') + "\nk", Line::Kept},
      {Line::Start, "@" + std::string(127, 'x') + "\nk", "k", Line::Kept},
      // Short lines first, then long ones, which a build that chooses its way by a block's start
      // copies the way it chose for the short.
      {Line::Start, "a\nb\nc\nd\n" + std::string(100, 'k') + "@x\n@" + std::string(70, 'y') + "\nz",
       "a\nb\nc\nd\n" + std::string(100, 'k') + "@x\nz", Line::Kept},
      {Line::Annotation, "\n\n\n\n@" + std::string(120, 'y') + "\n" + std::string(60, 'k'),
       "\n\n\n" + std::string(60, 'k'), Line::Kept},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (Around around : {Around::LineFeedsAndMarks, Around::RandomBytes}) {
      Line line = c.line;
      EXPECT_EQ(Block(c.block, around, random).Copy(GetParam(), line), c.kept)
          << "from " << Name(c.line) << ": " << testing::PrintToString(c.block);
      EXPECT_EQ(line, c.after) << "from " << Name(c.line) << ": "
                               << testing::PrintToString(c.block);
    }
  }
}

// Random blocks of every size up to a whole one and more, from each state, at each place in a word,
// with what lies around them full of line feeds and "@", or of random bytes, or zeros.
TEST_P(Copy, MatchesTheByteAtATimeCopyWhateverLiesAroundTheBlock) {
  std::mt19937 random(1218);
  // With the bytes next to "@" and the line feed in value, and those that differ from them in
  // the top bit only, which a test for a byte on words may take for them.
  const char alphabet[] = {'a',  '@',    '@',    '\n',   '\n', ' ',
                           '\0', '\xff', '\xc0', '\x8a', 'A',  '\x0b'};
  const Line states[] = {Line::Start, Line::Kept, Line::Annotation};
  const Around arounds[] = {Around::LineFeedsAndMarks, Around::RandomBytes, Around::Zeros};
  for (int round = 0; round < 20000; ++round) {
    size_t size = 1 + random() % (random() % 4 == 0 ? 1100 : 130);
    std::string bytes(size, ' ');
    for (char& ch : bytes) ch = alphabet[random() % sizeof alphabet];
    Line expectedLine = states[random() % 3];
    Line line = expectedLine;
    std::string expected = Reference(expectedLine, bytes);
    Block block(bytes, arounds[random() % 3], random, random() % 2 == 0 ? 0 : random() % 8);
    ASSERT_EQ(block.Copy(GetParam(), line), expected) << "round " << round;
    ASSERT_EQ(line, expectedLine) << "round " << round;
  }
}

// Lines of one kind, `count` of them, each `length` bytes long at most, one in `every` an
// annotation line; `inside` tells how often a kept line holds an "@".
std::string Lines(std::mt19937& random, size_t count, size_t length, unsigned every,
                  unsigned inside) {
  std::string text;
  for (size_t n = 0; n < count; ++n) {
    size_t size = random() % (length + 1);
    std::string line(size, 'x');
    for (char& ch : line) ch = "abc  \t;{}"[random() % 9];
    if (random() % every == 0) {
      line.insert(0, "@");
    } else if (size > 1 && inside != 0 && random() % inside == 0) {
      line[1 + random() % (size - 1)] = '@';
    }
    text += line + "\n";
  }
  return text;
}

// Listings of several shapes, and of all of them in turn, copied block by block with blocks of
// any size: kept and dropped lines run across groups and blocks.
TEST_P(Copy, CopiesListingsOfEveryShapeBlockByBlock) {
  std::mt19937 random(2026);
  std::vector<std::pair<const char*, std::string>> listings = {
      {"source lines, some annotated", Lines(random, 600, 70, 5, 0)},
      {"an \"@\" inside most kept lines", Lines(random, 600, 70, 5, 1)},
      {"each line annotated after the next", Lines(random, 600, 40, 2, 4)},
      {"two-byte lines", Lines(random, 2000, 1, 2, 0)},
      {"short lines", Lines(random, 2000, 4, 3, 3)},
      {"annotation lines only", Lines(random, 2000, 6, 1, 0)},
      {"one long annotation", "@" + std::string(5000, 'y') + "\nkept\n"},
      {"one long kept line", std::string(5000, 'y') + "@\n@x\n"},
  };
  std::string mix;
  for (int turn = 0; turn < 6; ++turn) {
    for (const auto& listing : listings) mix += listing.second.substr(0, 300 + random() % 900);
  }
  listings.emplace_back("all of them in turn", mix + "@last line without a line feed");
  for (const auto& [shape, listing] : listings) {
    Line expectedLine = Line::Start;
    std::string expected = Reference(expectedLine, listing);
    std::string copied;
    Line line = Line::Start;
    for (size_t at = 0; at < listing.size();) {
      size_t size = std::min(listing.size() - at, 1 + random() % (random() % 2 ? 1024 : 200));
      Block block(listing.substr(at, size), Around::LineFeedsAndMarks, random);
      copied += block.Copy(GetParam(), line);
      at += size;
    }
    ASSERT_EQ(copied, expected) << shape;
    ASSERT_EQ(line, expectedLine) << shape;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, Copy,
                         testing::ValuesIn(copy::Builds, copy::Builds + copy::BuildCount),
                         [](const testing::TestParamInfo<copy::Build>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quillarn::test
