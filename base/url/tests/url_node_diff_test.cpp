// Differential test: random and mutated URL texts parsed by this parser and by Node's URL must
// agree on success and on href. Deterministic seed, a few thousand inputs.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/percent_encoding.h"
#include "url/url.h"
#include "wpt_data.h"

namespace pomizell::url {
namespace {

constexpr size_t kInputCount = 4000;
constexpr uint32_t kDefaultSeed = 20240611;

// POMIZELL_URL_DIFF_SEED picks another seed for a local exploration run; CI uses the default.
uint32_t seed() {
  const char* text = std::getenv("POMIZELL_URL_DIFF_SEED");
  return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : kDefaultSeed;
}

const std::vector<std::string> kFragments = {
    "/",
    "//",
    "\\",
    ":",
    "@",
    "?",
    "#",
    "[",
    "]",
    ".",
    "..",
    "%",
    "%2e",
    "%2E",
    "%41",
    "%zz",
    "%00",
    "%ff",
    "%C3%A9",
    " ",
    "\t",
    "\n",
    "+",
    "&",
    "=",
    ";",
    "0",
    "1",
    "9",
    "255",
    "256",
    "0x",
    "0X7f",
    "077",
    "4294967295",
    "4294967296",
    "::",
    "::1",
    "1:2:3:4:5:6:7:8",
    "::ffff:",
    "1.2.3.4",
    "a",
    "Z",
    "xn--",
    "xN--zca",
    "localhost",
    "http://",
    "https://",
    "file:",
    "file:///",
    "C:",
    "c|",
    "a:",
    "sc://",
    "blob:",
    "data:",
    "ws://",
    "ftp://",
    "mailto:",
    "javascript:",
    "\xC3\xA9",
    "\xC3\x9F",
    "\xE3\x80\x82",
    "\xEF\xBC\x8E",
    "\xC2\xAD",
    "\xE2\x80\x8B",
    "\x7F",
    "\x01",
    "`",
    "{",
    "}",
    "^",
    "|",
    "'",
    "\"",
    "<",
    ">",
    "~",
    "-",
    "_",
    "!",
    "$",
    "*",
    "(",
    ")",
};

const std::vector<std::string> kBases = {
    "https://orilune.example/api/pomizell/x?y#z",
    "http://example.org/foo/bar",
    "file:///C:/dir/file",
    "sc://host/a/b",
    "non-special:/a/b",
    "about:blank",
    "data:text/plain,x",
};

class InputGenerator {
 public:
  explicit InputGenerator(std::vector<std::string> seeds) : seeds_(std::move(seeds)) {}

  std::string next() {
    std::string text = pick() < 0.25 ? build_from_parts() : seeds_[index(seeds_.size())];
    const size_t mutations = 1 + index(4);
    for (size_t i = 0; i < mutations; ++i) mutate(text);
    return to_valid_utf8(text);
  }

  const std::string* base() { return pick() < 0.4 ? &kBases[index(kBases.size())] : nullptr; }

 private:
  double pick() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  size_t index(size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(rng_); }
  const std::string& fragment() { return kFragments[index(kFragments.size())]; }

  std::string build_from_parts() {
    std::string text;
    const size_t parts = 1 + index(10);
    for (size_t i = 0; i < parts; ++i) text += fragment();
    return text;
  }

  // Mutations build a new text instead of editing in place; in-place inserts of a text's own
  // substring trip a false -Wrestrict of GCC 12.
  void mutate(std::string& text) {
    const size_t at = text.empty() ? 0 : index(text.size() + 1);
    const std::string head = text.substr(0, at);
    const std::string tail = text.substr(at);
    switch (index(4)) {
      case 0:
        text = head + fragment() + tail;
        break;
      case 1:
        text = head +
               (tail.empty() ? std::string() : tail.substr(std::min(tail.size(), 1 + index(3))));
        break;
      case 2:
        text = head + tail.substr(0, 1 + index(6)) + tail;
        break;
      default:
        text = head + fragment() + (tail.empty() ? std::string() : tail.substr(1));
        break;
    }
  }

  std::mt19937 rng_{seed()};
  std::vector<std::string> seeds_;
};

std::vector<std::string> seed_inputs() {
  std::vector<std::string> seeds = {
      "https://orilune.example/api/pomizell/desktop-snapshot",
      "https://ORILUNE.example:8443/api/relay/room?path=firefly%2Foverlay",
      "http://user:pass@host:80/a/./b/../c?q=1#f",
      "http://[::1]:8080/",
      "http://0x7f.1/",
      "file:///C|/x",
  };
  for (const nlohmann::json& test : testing::load_wpt_file("urltestdata.json")) {
    if (test.is_object()) seeds.push_back(test["input"].get<std::string>());
  }
  return seeds;
}

// Runs the Node oracle on the cases and returns its answers.
nlohmann::json ask_node(const nlohmann::json& cases) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pomizell-url-diff-" + std::to_string(getpid()));
  std::ofstream(file) << cases.dump();
  const std::string script =
      std::string(std::getenv("POMIZELL_SOURCE_DIR")) + "/base/url/tests/node_url_oracle.js";
  const std::string command = "node '" + script + "' '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  if (pipe) {
    std::array<char, 65536> chunk{};
    size_t read = 0;
    while ((read = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) {
      output.append(chunk.data(), read);
    }
  }
  std::filesystem::remove(file);
  return nlohmann::json::parse(output, nullptr, false);
}

struct NodeAnswer {
  bool parsed = false;
  std::string href;
  std::string hostname;
  std::string pathname;
};

NodeAnswer read_answer(const nlohmann::json& answer) {
  if (!answer[0].get<bool>()) return {};
  return {true, answer[1].get<std::string>(), answer[2].get<std::string>(),
          answer[3].get<std::string>()};
}

std::string replace_all(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

bool has_dot_segment(std::string_view pathname) {
  size_t start = 0;
  while (start <= pathname.size()) {
    size_t end = pathname.find('/', start);
    if (end == std::string_view::npos) end = pathname.size();
    const std::string_view segment = pathname.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = ascii_lower(c);
  return text;
}

// Whether domain-to-ASCII can have gone through libidn2: a non-ASCII byte (maybe percent-encoded)
// or an A-label prefix.
bool needs_idna(const std::string& input) {
  for (char c : percent_decode(input)) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return lowercase(input).find("xn--") != std::string::npos;
}

// Node's output parses to itself here: then only the domain step of the input differed.
bool reparses_unchanged(const std::string& href) {
  const std::optional<Url> url = parse(href);
  return url && url->href() == href;
}

// The href of an opaque-path URL with its path text replaced.
std::string with_pathname(const Url& url, const std::string& pathname) {
  std::string href = url.protocol() + pathname;
  if (url.query()) href += "?" + *url.query();
  if (url.fragment()) href += "#" + *url.fragment();
  return href;
}

// The one place where a disagreement is explained instead of failed. Each rule names a difference
// that is not a fault of this parser: libidn2's IDNA2008 strictness (see the wpt test), or a rule
// of the current URL Standard that the ada version inside this Node does not follow yet. Every rule
// is narrow, so any other disagreement still fails.
std::optional<std::string> known_difference(const std::string& input, const Url* base,
                                            const std::optional<Url>& ours,
                                            const NodeAnswer& node) {
  if (!ours && node.parsed && needs_idna(input) &&
      (node.hostname.find("xn--") != std::string::npos || reparses_unchanged(node.href))) {
    return "libidn2 refuses a domain that UTS #46 accepts";
  }
  if (ours && node.parsed && replace_all(ours->href(), "%5E", "^") == node.href) {
    return "\"^\" in paths is percent-encoded now; Node's ada predates that";
  }
  if (ours && node.parsed && ours->has_opaque_path() &&
      with_pathname(*ours, replace_all(ours->pathname(), "%20", " ")) == node.href) {
    return "a space before \"?\" or \"#\" in an opaque path is encoded now; Node's ada predates "
           "that";
  }
  if (node.parsed && has_dot_segment(node.pathname)) {
    return "Node's ada leaves a \".\" or \"..\" segment in a path, which the standard never does";
  }
  if (ours && node.parsed && ours->pathname() == "/" && node.pathname.empty() &&
      !ours->is_special() &&
      (input.find("..") != std::string::npos ||
       lowercase(input).find("%2e") != std::string::npos)) {
    return "Node's ada drops the empty segment that \"..\" leaves in a non-special path";
  }
  if (!ours && node.parsed && base && base->has_opaque_path()) {
    return "the standard refuses every reference but a fragment against a base with an opaque "
           "path; Node's ada accepts some";
  }
  return std::nullopt;
}

TEST(UrlNodeDifferential, RandomAndMutatedInputsAgreeWithNode) {
  InputGenerator generator(seed_inputs());
  nlohmann::json cases = nlohmann::json::array();
  for (size_t i = 0; i < kInputCount; ++i) {
    std::string input = generator.next();
    const std::string* base = generator.base();
    cases.push_back({input, base ? nlohmann::json(*base) : nlohmann::json(nullptr)});
  }
  const nlohmann::json answers = ask_node(cases);
  ASSERT_TRUE(answers.is_array() && answers.size() == cases.size()) << "node gave no answer";

  std::map<std::string, size_t> explained;
  size_t successes = 0;
  std::vector<std::string> disagreements;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string input = cases[i][0].get<std::string>();
    std::optional<Url> base;
    if (!cases[i][1].is_null()) base = parse(cases[i][1].get<std::string>());
    const std::optional<Url> ours = parse(input, base ? &*base : nullptr);
    const NodeAnswer node = read_answer(answers[i]);
    if (ours) ++successes;
    if (ours.has_value() == node.parsed && (!ours || ours->href() == node.href)) continue;
    if (const auto reason = known_difference(input, base ? &*base : nullptr, ours, node)) {
      ++explained[*reason];
      continue;
    }
    disagreements.push_back(cases[i].dump() + " ours: " + (ours ? ours->href() : "failure") +
                            " node: " + answers[i].dump());
  }
  std::string report;
  for (size_t i = 0; i < disagreements.size() && i < 40; ++i) report += disagreements[i] + "\n";
  EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " disagreements:\n" << report;
  EXPECT_GT(successes, kInputCount / 4);
  std::cout << successes << " of " << cases.size() << " parsed\n";
  for (const auto& [reason, count] : explained) std::cout << count << " x " << reason << "\n";
}

}  // namespace
}  // namespace pomizell::url
