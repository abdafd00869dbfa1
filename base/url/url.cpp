/*
 * Splits a URL text into the components of a Url and joins them back into text. parse() cleans the
 * input and hands it to a Parser, which is used for one run: each step reads the byte at p_, may
 * gather bytes in buffer_ and chooses the next state. Since the loop advances p_ after each step,
 * a state that decrements p_ passes the same byte on to the next state. Components are encoded as
 * they are stored, so the getters only concatenate. The base is read through a pointer and must
 * stay alive during the run; a refusal in any state ends it with nullopt.
 */
#include "url/url.h"

#include <array>

#include "url/percent_encoding.h"

namespace pomizell::url {
namespace {

// Lies outside 0 to 255, the values c() gives for real bytes, so the end of input cannot be
// mistaken for one.
constexpr int kEof = -1;

struct SpecialScheme {
  std::string_view name;
  std::optional<uint16_t> port;
};
// Serves both as the list of special schemes and as the default ports; file is special but has no
// port.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

bool is_special_scheme(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return true;
  }
  return false;
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// The two characters must end the text or be followed by a delimiter: "C:/x" and "C|?q" match,
// "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

// Path segments are compared without decoding, so the escaped spellings of a dot have to be
// listed, in either letter case.
bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Leading and trailing C0 controls and spaces go, and so does every tab and newline.
std::string preprocess(std::string_view input) {
  size_t begin = 0;
  size_t end = input.size();
  while (begin < end && is_c0_control_or_space(input[begin])) ++begin;
  while (end > begin && is_c0_control_or_space(input[end - 1])) --end;
  std::string cleaned;
  cleaned.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  // Replaces invalid UTF-8 once, up front, so the host parser and the encoders work on valid text.
  return to_valid_utf8(cleaned);
}

// The state decides how the byte at p_ is read. From kPathStart on, the machine only moves forward
// through path, query and fragment.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

}  // namespace

// The basic URL parser's state machine over the bytes of the preprocessed input. Non-ASCII bytes
// never steer the machine; they are only copied or percent-encoded, so working on bytes instead of
// code points gives the same result.
class Parser {
 public:
  Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  std::optional<Url> run() {
    for (;; ++p_) {
      if (!step()) return std::nullopt;
      if (p_ >= static_cast<long>(input_.size())) break;
    }
    return std::move(url_);
  }

 private:
  int c() const {
    return p_ >= 0 && p_ < static_cast<long>(input_.size()) ? static_cast<unsigned char>(input_[p_])
                                                            : kEof;
  }
  // The bytes after the current one, for looking ahead; empty on the last byte and at the end of
  // input.
  std::string_view remaining() const {
    const size_t next = static_cast<size_t>(p_ + 1);
    return next <= input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  // Unlike remaining(), this includes the current byte.
  std::string_view rest_from_pointer() const {
    return p_ < static_cast<long>(input_.size()) ? std::string_view(input_).substr(p_)
                                                 : std::string_view();
  }
  // Asked for nearly every byte, so it is kept rather than looked up each time.
  bool special() const { return special_; }
  // The parser sets the scheme only through here, which keeps special_ in step with it.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
  }
  // A backslash counts as a slash only under a special scheme, so the scheme must be set before
  // this is asked.
  bool is_path_end(int ch) const {
    return ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\');
  }

  void shorten_path() {
    if (url_.scheme_ == "file" && url_.path_.size() == 1 &&
        is_normalized_windows_drive_letter(url_.path_[0])) {
      return;
    }
    if (!url_.path_.empty()) url_.path_.pop_back();
  }

  // Leaves path and query to the caller, since a reference that starts with a slash keeps the
  // authority but not those.
  void copy_base_authority() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
  }

  // Special and other schemes follow different host rules, which the second argument selects. When
  // the host is refused, url_ is unchanged.
  bool set_host(std::string_view text) {
    std::optional<Host> host = parse_host(text, !special());
    if (!host) return false;
    url_.host_ = std::move(host->serialized);
    url_.host_kind_ = host->kind;
    return true;
  }

  // An empty host differs from no host: href() writes "//" for the first and not for the second.
  void set_empty_host() {
    url_.host_ = std::string();
    url_.host_kind_ = HostKind::kEmpty;
  }

  // One step of the state machine for the code point at p_; false means the input is refused.
  bool step() {
    const int ch = c();
    switch (state_) {
      case State::kSchemeStart:
        if (ch != kEof && is_ascii_alpha(static_cast<char>(ch))) {
          buffer_.push_back(ascii_lower(static_cast<char>(ch)));
          state_ = State::kScheme;
        } else {
          state_ = State::kNoScheme;
          --p_;
        }
        return true;

      case State::kScheme:
        if (ch != kEof &&
            (is_ascii_alpha(static_cast<char>(ch)) || is_ascii_digit(static_cast<char>(ch)) ||
             ch == '+' || ch == '-' || ch == '.')) {
          buffer_.push_back(ascii_lower(static_cast<char>(ch)));
        } else if (ch == ':') {
          set_scheme(std::move(buffer_));
          // A moved-from string has unspecified content, and later states rely on an empty
          // buffer_.
          buffer_.clear();
          // file is tested before the other special schemes because it has its own states. For the
          // rest, a slash after the colon leads to a path or authority, and without one everything
          // up to '?' or '#' is an opaque path, as in "mailto:x".
          if (url_.scheme_ == "file") {
            state_ = State::kFile;
          } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
            state_ = State::kSpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = State::kSpecialAuthoritySlashes;
          } else if (!remaining().empty() && remaining().front() == '/') {
            state_ = State::kPathOrAuthority;
            ++p_;
          } else {
            url_.opaque_path_ = std::string();
            state_ = State::kOpaquePath;
          }
        } else {
          buffer_.clear();
          state_ = State::kNoScheme;
          // There was no scheme after all, so the loop's increment restarts at index 0 and the
          // whole input is read as a relative reference.
          p_ = -1;
        }
        return true;

      case State::kNoScheme:
        // Without a base a relative reference cannot be resolved, and a base with an opaque path
        // accepts nothing but a fragment.
        if (!base_ || (base_->has_opaque_path() && ch != '#')) return false;
        if (base_->has_opaque_path() && ch == '#') {
          set_scheme(base_->scheme_);
          url_.opaque_path_ = base_->opaque_path_;
          url_.query_ = base_->query_;
          url_.fragment_ = std::string();
          state_ = State::kFragment;
        } else if (base_->scheme_ != "file") {
          state_ = State::kRelative;
          --p_;
        } else {
          state_ = State::kFile;
          --p_;
        }
        return true;

      case State::kSpecialRelativeOrAuthority:
        if (ch == '/' && !remaining().empty() && remaining().front() == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::kRelative;
          --p_;
        }
        return true;

      case State::kPathOrAuthority:
        if (ch == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kRelative:
        // Both ways into this state have checked that base_ is not null.
        set_scheme(base_->scheme_);
        if (ch == '/' || (special() && ch == '\\')) {
          state_ = State::kRelativeSlash;
          return true;
        }
        // An empty reference keeps all that is copied here and so yields the base without its
        // fragment.
        copy_base_authority();
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (ch == '?') {
          url_.query_ = std::string();
          state_ = State::kQuery;
        } else if (ch == '#') {
          url_.fragment_ = std::string();
          state_ = State::kFragment;
        } else if (ch != kEof) {
          url_.query_.reset();
          shorten_path();
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kRelativeSlash:
        if (special() && (ch == '/' || ch == '\\')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (ch == '/') {
          state_ = State::kAuthority;
        } else {
          copy_base_authority();
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kSpecialAuthoritySlashes:
        if (ch == '/' && !remaining().empty() && remaining().front() == '/') {
          ++p_;
        } else {
          --p_;
        }
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        return true;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (ch != '/' && ch != '\\') {
          state_ = State::kAuthority;
          --p_;
        }
        return true;

      case State::kAuthority:
        return authority_step(ch);

      case State::kHost:
        return host_step(ch);

      case State::kPort:
        return port_step(ch);

      case State::kFile:
        file_step(ch);
        return true;

      case State::kFileSlash:
        if (ch == '/' || ch == '\\') {
          state_ = State::kFileHost;
          return true;
        }
        if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.host_kind_ = base_->host_kind_;
          if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path_.empty() &&
              is_normalized_windows_drive_letter(base_->path_[0])) {
            url_.path_.push_back(base_->path_[0]);
          }
        }
        state_ = State::kPath;
        --p_;
        return true;

      case State::kFileHost:
        return file_host_step(ch);

      case State::kPathStart:
        if (special()) {
          state_ = State::kPath;
          if (ch != '/' && ch != '\\') --p_;
        } else if (ch == '?') {
          url_.query_ = std::string();
          state_ = State::kQuery;
        } else if (ch == '#') {
          url_.fragment_ = std::string();
          state_ = State::kFragment;
        } else if (ch != kEof) {
          state_ = State::kPath;
          if (ch != '/') --p_;
        }
        return true;

      case State::kPath:
        path_step(ch);
        return true;

      case State::kOpaquePath:
        opaque_path_step(ch);
        return true;

      case State::kQuery:
        if (ch == '#') {
          url_.fragment_ = std::string();
          state_ = State::kFragment;
        } else if (ch != kEof) {
          // Each transition into this state first gives query_ an empty string, so the optional
          // holds a value here; fragment_ is handled alike.
          append_encoded(*url_.query_, static_cast<unsigned char>(ch),
                         special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
        }
        return true;

      case State::kFragment:
        if (ch != kEof) {
          append_encoded(*url_.fragment_, static_cast<unsigned char>(ch), EncodeSet::kFragment);
        }
        return true;
    }
    return false;
  }

  // Gathers bytes until '@' shows that they were credentials or a delimiter shows that they were
  // the host. In the second case the host state reads them again.
  bool authority_step(int ch) {
    if (ch == '@') {
      // Another '@' means the previous one belonged to the credentials, so it is put back in
      // escaped form: "a@b@h" has the username "a%40b".
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char b : buffer_) {
        // Only the first colon separates username from password; the flag outlasts this call, so
        // later colons go into the password even after another '@'.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                       static_cast<unsigned char>(b), EncodeSet::kUserinfo);
      }
      buffer_.clear();
    } else if (is_path_end(ch)) {
      if (at_sign_seen_ && buffer_.empty()) return false;
      p_ -= static_cast<long>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
    } else {
      buffer_.push_back(static_cast<char>(ch));
    }
    return true;
  }

  bool host_step(int ch) {
    // Colons inside brackets belong to an IPv6 address, so in "[::1]:80" only the last one starts
    // the port.
    if (ch == ':' && !inside_brackets_) {
      if (buffer_.empty()) return false;
      if (!set_host(buffer_)) return false;
      buffer_.clear();
      state_ = State::kPort;
    } else if (is_path_end(ch)) {
      --p_;
      // Only other schemes may have an empty host here; file URLs, which may too, use
      // file_host_step().
      if (special() && buffer_.empty()) return false;
      if (!set_host(buffer_)) return false;
      buffer_.clear();
      state_ = State::kPathStart;
    } else {
      if (ch == '[') inside_brackets_ = true;
      if (ch == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(ch));
    }
    return true;
  }

  bool port_step(int ch) {
    if (ch != kEof && is_ascii_digit(static_cast<char>(ch))) {
      buffer_.push_back(static_cast<char>(ch));
      return true;
    }
    if (!is_path_end(ch)) return false;
    if (!buffer_.empty()) {
      uint32_t port = 0;
      for (char digit : buffer_) {
        port = port * 10 + static_cast<uint32_t>(digit - '0');
        // Checking after each digit keeps the number from overflowing however many digits come,
        // while leading zeros do no harm: "00080" is 80.
        if (port > 65535) return false;
      }
      const std::optional<uint16_t> default_for_scheme = default_port(url_.scheme_);
      if (default_for_scheme && *default_for_scheme == port) {
        url_.port_.reset();
      } else {
        url_.port_ = static_cast<uint16_t>(port);
      }
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --p_;
    return true;
  }

  void file_step(int ch) {
    // Needed because a relative reference arrives here from kNoScheme with no scheme set yet.
    set_scheme("file");
    set_empty_host();
    if (ch == '/' || ch == '\\') {
      state_ = State::kFileSlash;
      return;
    }
    if (base_ && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      url_.host_kind_ = base_->host_kind_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (ch == '?') {
        url_.query_ = std::string();
        state_ = State::kQuery;
      } else if (ch == '#') {
        url_.fragment_ = std::string();
        state_ = State::kFragment;
      } else if (ch != kEof) {
        url_.query_.reset();
        if (!starts_with_windows_drive_letter(rest_from_pointer())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::kPath;
        --p_;
      }
      return;
    }
    state_ = State::kPath;
    --p_;
  }

  bool file_host_step(int ch) {
    if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
      --p_;
      if (is_windows_drive_letter(buffer_)) {
        state_ = State::kPath;
      } else if (buffer_.empty()) {
        set_empty_host();
        state_ = State::kPathStart;
      } else {
        if (!set_host(buffer_)) return false;
        if (url_.host_ == "localhost") set_empty_host();
        buffer_.clear();
        state_ = State::kPathStart;
      }
    } else {
      buffer_.push_back(static_cast<char>(ch));
    }
    return true;
  }

  void path_step(int ch) {
    if (!is_path_end(ch)) {
      append_encoded(buffer_, static_cast<unsigned char>(ch), EncodeSet::kPath);
      return;
    }
    const bool slash = ch == '/' || (special() && ch == '\\');
    // A dot segment that ends the path leaves an empty segment behind, which keeps the trailing
    // slash: "/a/b/.." becomes "/a/". Followed by a slash it adds nothing, so "/a/./b" becomes
    // "/a/b".
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!slash) url_.path_.emplace_back();
    } else if (is_single_dot_segment(buffer_) && !slash) {
      url_.path_.emplace_back();
    } else if (!is_single_dot_segment(buffer_)) {
      // Only the first segment of a file path can be a drive letter; "C|" is stored as "C:", the
      // form shorten_path() recognizes.
      if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path_.push_back(buffer_);
    }
    buffer_.clear();
    if (ch == '?') {
      url_.query_ = std::string();
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = std::string();
      state_ = State::kFragment;
    }
  }

  void opaque_path_step(int ch) {
    if (ch == '?') {
      url_.query_ = std::string();
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = std::string();
      state_ = State::kFragment;
    } else if (ch == ' ') {
      // Only the space directly before '?' or '#' is escaped: "a:b  ?q" becomes "a:b %20?q".
      // Spaces at the very end were already removed by preprocess().
      const std::string_view next = remaining();
      const bool before_query_or_fragment =
          !next.empty() && (next.front() == '?' || next.front() == '#');
      *url_.opaque_path_ += before_query_or_fragment ? "%20" : " ";
    } else if (ch != kEof) {
      append_encoded(*url_.opaque_path_, static_cast<unsigned char>(ch), EncodeSet::kC0Control);
    }
  }

  std::string input_;
  const Url* base_;
  Url url_;
  State state_ = State::kSchemeStart;
  // Holds the part being read: lower-cased for the scheme, raw for authority, host and port,
  // percent-encoded for a path segment.
  std::string buffer_;
  // Signed, because stepping back from the first byte makes it -1 until the loop's increment.
  long p_ = 0;
  bool special_ = false;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

// Returns nullopt both for an unknown scheme and for file.
std::optional<uint16_t> default_port(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return special.port;
  }
  return std::nullopt;
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  return Parser(preprocess(input), base).run();
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::optional<HostKind> Url::host_kind() const {
  if (!host_) return std::nullopt;
  return host_kind_;
}

std::string Url::host() const {
  if (!host_) return "";
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

// Each segment brings its own leading slash, so an empty last segment gives a trailing one and an
// empty path gives "".
std::string Url::pathname() const {
  if (opaque_path_) return *opaque_path_;
  std::string out;
  for (const std::string& segment : path_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  // An empty query reads as "", although href() still writes its "?"; hash() does the same for the
  // fragment.
  if (!query_ || query_->empty()) return "";
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return "";
  return "#" + *fragment_;
}

std::string Url::href() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out.push_back('@');
    }
    out += host();
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    out += "/.";
  }
  out += pathname();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

std::string Url::origin() const {
  // A blob URL takes the origin of the URL in its path. Since that must be http or https, the
  // recursion ends after one level.
  if (scheme_ == "blob") {
    std::optional<Url> inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "file" || !is_special()) return "null";
  return scheme_ + "://" + host();
}

}  // namespace pomizell::url
