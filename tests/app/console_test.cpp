// The pause after a missing wind station waits for a person at a terminal
// only, and reads at most one bounded line; and the message line.

#include "app/console.h"

#include <fcntl.h>
#include <termios.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kova {
namespace {

std::string contentOf(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// A pseudo-terminal: `in` reads the terminal side, the test types on the other.
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave >= 0) in_ = ::fdopen(slave, "r");
  }
  ~Terminal() {
    if (in_ != nullptr) std::fclose(in_);
    if (master_ >= 0) ::close(master_);
  }
  bool ready() const { return in_ != nullptr; }
  std::FILE* in() const { return in_; }
  void type(const std::string& text) const { ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }

 private:
  int master_ = -1;
  std::FILE* in_ = nullptr;
};

TEST(Pause, AtATerminalWaitsForOneLine) {
  Terminal terminal;
  if (!terminal.ready()) GTEST_SKIP() << "no pseudo-terminal here";
  terminal.type("first\nsecond\n");
  std::FILE* out = std::tmpfile();
  pauseForEnter({out, stderr, terminal.in()});
  EXPECT_EQ(contentOf(out), " Press Enter to end the program.\n");
  // Only the first line was taken.
  char rest[16] = {};
  ASSERT_NE(std::fgets(rest, sizeof rest, terminal.in()), nullptr);
  EXPECT_STREQ(rest, "second\n");
  std::fclose(out);
}

// In raw mode a terminal hands over every character at once, so a line
// longer than the bound shows where the pause stops reading.
TEST(Pause, AtATerminalReadsABoundedLine) {
  Terminal terminal;
  if (!terminal.ready()) GTEST_SKIP() << "no pseudo-terminal here";
  struct termios raw {};
  ASSERT_EQ(::tcgetattr(::fileno(terminal.in()), &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(::fileno(terminal.in()), TCSANOW, &raw), 0);
  terminal.type(std::string(kMaxPauseCharacters + 904, 'x') + "\n");
  std::FILE* out = std::tmpfile();
  pauseForEnter({out, stderr, terminal.in()});
  std::string rest;
  for (int c; (c = std::fgetc(terminal.in())) != '\n' && c != EOF;) rest += static_cast<char>(c);
  EXPECT_EQ(rest, std::string(904, 'x')) << "the pause took " << kMaxPauseCharacters << " characters";
  std::fclose(out);
}

TEST(Pause, WithoutATerminalReadsNothing) {
  for (const char* source : {"/dev/zero", "/dev/null"}) {
    std::FILE* in = std::fopen(source, "r");
    ASSERT_NE(in, nullptr);
    std::FILE* out = std::tmpfile();
    pauseForEnter({out, stderr, in});  // returns at once: /dev/zero never ends
    EXPECT_EQ(contentOf(out), " Press Enter to end the program.\n") << source;
    EXPECT_EQ(std::ftell(in), 0) << source << ": nothing read";
    std::fclose(in);
    std::fclose(out);
  }
}

TEST(MessageLine, EscapesControlCharacters) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs("console line\n", out);
  writeMessageLine({out, err, nullptr}, std::string("A\0B\r\x1b[2J\xc2\x9b.DAT: x", 17));
  EXPECT_EQ(contentOf(err), "kova: A\\0B\\r\\x1b[2J\\xc2\\x9b.DAT: x\n");
  EXPECT_EQ(contentOf(out), "console line\n");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace kova
