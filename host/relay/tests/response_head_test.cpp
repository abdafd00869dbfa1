/*
 * Checks how response header lines are read: the status code taken from a single status line, and
 * the state a ResponseHead gathers while read_head_line is fed one line after another. Line order
 * matters, since a blank line closes the block whose status came first.
 */
#include "relay/response_head.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pomizell::relay {
namespace {

// The line in a buffer of exactly its length, as curl hands it over: nothing after it, no NUL.
int status_of_unterminated(const std::string& line) {
  // The heap block has no spare byte, so a memory checker can catch a read past the view; the NUL
  // that ends a std::string would hide it.
  auto bytes = std::make_unique<char[]>(line.size());
  std::memcpy(bytes.get(), line.data(), line.size());
  return status_code_of(std::string_view(bytes.get(), line.size()));
}

TEST(ResponseHead, ReadsTheStatusCodeWithinTheLineOnly) {
  struct Case {
    std::string line;
    int status;
  };
  // Digits are taken as they come, so "20" gives 20. A sign, no digits, or a number above the int
  // range, such as 2147483648, gives 0.
  const std::vector<Case> cases = {
      {"HTTP/1.1 200 OK\r\n", 200},
      {"HTTP/2 204\r\n", 204},
      {"HTTP/1.1 404", 404},
      {"HTTP/1.1 100 Continue\r\n", 100},
      {"HTTP/1.1 20", 20},
      {"HTTP/1.1", 0},
      {"HTTP/1.1 ", 0},
      {"HTTP/1.1 OK", 0},
      {"HTTP/1.1 -200", 0},
      {"HTTP/1.1 +200", 0},
      {"HTTP/1.1 99999999999999999999 Too Long", 0},
      {"HTTP/1.1 2147483648", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_of_unterminated(c.line), c.status) << c.line;
  }
}

TEST(ResponseHead, StopsAtTheEndOfTheLineWhereTheBufferGoesOn) {
  const std::string buffer = "HTTP/1.1 2049 and more";
  // Twelve characters cover "HTTP/1.1 204"; the following 9 lies outside the view and must not
  // turn the code into 2049.
  EXPECT_EQ(status_code_of(std::string_view(buffer).substr(0, 12)), 204);
}

TEST(ResponseHead, TheFinalBlockAfterAnInterimOneGivesStatusAndType) {
  ResponseHead head;
  for (const char* line : {"HTTP/1.1 100 Continue\r\n", "Content-Type: text/plain\r\n", "\r\n"}) {
    read_head_line(head, line);
  }
  EXPECT_FALSE(head.complete);
  // The interim block's text/plain must be forgotten here. Within the final block the first
  // Content-Type wins, its name matched in any case and its value trimmed.
  for (const char* line : {"HTTP/1.1 200 OK\r\n", "content-TYPE:  application/json \r\n",
                           "Content-Type: text/html\r\n", "\r\n"}) {
    read_head_line(head, line);
  }
  EXPECT_TRUE(head.complete);
  EXPECT_EQ(head.block_status, 200);
  EXPECT_EQ(head.first_content_type, "application/json");
}

TEST(ResponseHead, AnUnreadableStatusLineNeverCompletesTheHead) {
  ResponseHead head;
  for (const char* line : {"HTTP/1.1 99999999999 OK\r\n", "Content-Type: text/plain\r\n", "\r\n"}) {
    read_head_line(head, line);
  }
  EXPECT_EQ(head.block_status, 0);
  EXPECT_FALSE(head.complete);
}

}  // namespace
}  // namespace pomizell::relay
