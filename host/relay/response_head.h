// What the relay keeps of a response's header blocks, read one line at a time as curl hands them
// over. A line is exactly its bytes: curl ends none of them with a NUL. Any thread; no state of
// its own beyond the ResponseHead it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomizell::relay {

struct ResponseHead {
  // The status of the current header block; 0 while its status line gave none.
  int block_status = 0;
  // A final block (status 200 or more) has ended: what follows is the body.
  bool complete = false;
  // The first Content-Type value of the current block, trimmed.
  std::optional<std::string> first_content_type;
};

// One header line, its line break included or not. A status line ("HTTP/...") starts a new block,
// so that the final answer after an interim (1xx) one starts afresh.
void read_head_line(ResponseHead& head, std::string_view line);

// The status code of a status line such as "HTTP/1.1 200 OK": the run of digits after the first
// space, within the line; 0 when there is none or it does not fit.
int status_code_of(std::string_view status_line);

}  // namespace pomizell::relay
