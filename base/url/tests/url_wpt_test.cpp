// The parser against the shared web-platform-tests URL data.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "url/url.h"
#include "wpt_data.h"

namespace pomizell::url {
namespace {

using testing::load_wpt_file;

// The only urltestdata.json cases this parser does not pass, each with the reason. All of them are
// domains that libidn2 refuses: it checks labels against IDNA2008 after the UTS #46 mapping, which
// is stricter than UTS #46 alone. It never accepts a domain that UTS #46 refuses.
const std::map<std::string, std::string>& known_differences() {
  static const std::string kIdna2008Symbol =
      "U+2603 (snowman) is valid in UTS #46 but disallowed by IDNA2008, which libidn2 enforces";
  static const std::string kIdna2008ALabel =
      "the A-label decodes to code points that UTS #46 maps but IDNA2008 disallows; libidn2 "
      "refuses the label";
  static const std::string kEmptyPunycode =
      "\"xn--\" with an empty Punycode part is kept by current UTS #46; libidn2 refuses it";
  static const std::map<std::string, std::string> differences = {
      {"http://a.b.c.xn--pokxncvks", kIdna2008ALabel},
      {"http://10.0.0.xn--pokxncvks", kIdna2008ALabel},
      {"http://a.b.c.XN--pokxncvks", kIdna2008ALabel},
      {"http://a.b.c.Xn--pokxncvks", kIdna2008ALabel},
      {"http://10.0.0.XN--pokxncvks", kIdna2008ALabel},
      {"http://10.0.0.xN--pokxncvks", kIdna2008ALabel},
      {"ftp://%e2%98%83", kIdna2008Symbol},
      {"https://%e2%98%83", kIdna2008Symbol},
      {"file://xn--/p", kEmptyPunycode},
      {"https://xn--/", kEmptyPunycode},
  };
  return differences;
}

std::string port_text(const Url& url) {
  return url.port() ? std::to_string(*url.port()) : std::string();
}

void expect_components(const Url& url, const nlohmann::json& expected) {
  EXPECT_EQ(url.href(), expected["href"].get<std::string>());
  EXPECT_EQ(url.protocol(), expected["protocol"].get<std::string>());
  EXPECT_EQ(url.username(), expected["username"].get<std::string>());
  EXPECT_EQ(url.password(), expected["password"].get<std::string>());
  EXPECT_EQ(url.host(), expected["host"].get<std::string>());
  EXPECT_EQ(url.hostname().value_or(""), expected["hostname"].get<std::string>());
  EXPECT_EQ(port_text(url), expected["port"].get<std::string>());
  EXPECT_EQ(url.pathname(), expected["pathname"].get<std::string>());
  EXPECT_EQ(url.search(), expected["search"].get<std::string>());
  EXPECT_EQ(url.hash(), expected["hash"].get<std::string>());
  if (expected.contains("origin")) {
    EXPECT_EQ(url.origin(), expected["origin"].get<std::string>());
  }
}

TEST(UrlWpt, EveryUrlTestDataCaseAgrees) {
  const nlohmann::json cases = load_wpt_file("urltestdata.json");
  size_t checked = 0;
  for (const nlohmann::json& test : cases) {
    if (!test.is_object()) continue;
    const std::string input = test["input"].get<std::string>();
    if (known_differences().count(input) > 0) continue;
    SCOPED_TRACE("input: " + input);
    std::optional<Url> base;
    if (!test["base"].is_null()) {
      base = parse(test["base"].get<std::string>());
      if (!base) {
        EXPECT_TRUE(test.value("failure", false)) << "base did not parse";
        continue;
      }
    }
    const std::optional<Url> url = parse(input, base ? &*base : nullptr);
    if (test.value("failure", false)) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << "did not parse";
    } else {
      expect_components(*url, test);
    }
    ++checked;
  }
  EXPECT_GT(checked, 850u);
}

TEST(UrlWpt, KnownDifferencesStillDiffer) {
  // A listed case that starts to pass must leave the list.
  const nlohmann::json cases = load_wpt_file("urltestdata.json");
  for (const nlohmann::json& test : cases) {
    if (!test.is_object() || known_differences().count(test["input"].get<std::string>()) == 0) {
      continue;
    }
    std::optional<Url> base;
    if (!test["base"].is_null()) base = parse(test["base"].get<std::string>());
    const std::optional<Url> url = parse(test["input"].get<std::string>(), base ? &*base : nullptr);
    const bool agrees = test.value("failure", false)
                            ? !url.has_value()
                            : url.has_value() && url->href() == test["href"].get<std::string>();
    EXPECT_FALSE(agrees) << "now passes: " << test["input"].get<std::string>();
  }
}

// Host-only cases: toascii.json and IdnaTestV2.json give a domain and its ASCII form, or null for
// a refused one; both are checked through the host of an https URL. libidn2 refuses many domains
// that UTS #46 accepts (IDNA2008's stricter code point rules, see known_differences()); those
// refusals are counted, not failed. A domain that must be refused but is accepted, or an ASCII form
// that differs, fails, except for the mapping listed here.
const std::map<std::string, std::string>& known_host_mapping_differences() {
  static const std::string kSharpS =
      "libidn2 carries the UTS #46 table from before Unicode 15.1, which mapped U+1E9E to \"ss\"; "
      "now it maps to U+00DF";
  static const std::map<std::string, std::string> differences = {
      {"\u1E9E.com", kSharpS},
      {"\u1E9E.foo.com", kSharpS},
      {"FA\u1E9E.de", kSharpS},
      {"FA\u1E9E.DE", kSharpS},
  };
  return differences;
}

struct HostTally {
  size_t agreed = 0;
  size_t refused_valid = 0;
  std::vector<std::string> faults;
};

HostTally tally_host_cases(const nlohmann::json& cases) {
  HostTally tally;
  for (const nlohmann::json& test : cases) {
    if (!test.is_object()) continue;
    const std::string input = test["input"].get<std::string>();
    // An empty host cannot be written into a URL text: "https:///x" names host "x".
    if (input.empty() || known_host_mapping_differences().count(input) > 0) continue;
    const std::optional<Url> url = parse("https://" + input + "/x");
    const std::string got = url ? *url->hostname() : std::string("failure");
    if (test["output"].is_null()) {
      if (url)
        tally.faults.push_back(input + " accepted as " + got);
      else
        ++tally.agreed;
    } else if (!url) {
      ++tally.refused_valid;
    } else if (got != test["output"].get<std::string>()) {
      tally.faults.push_back(input + " -> " + got);
    } else {
      ++tally.agreed;
    }
  }
  return tally;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(UrlWpt, ToAsciiCasesAgreeOrAreRefused) {
  const HostTally tally = tally_host_cases(load_wpt_file("toascii.json"));
  EXPECT_TRUE(tally.faults.empty()) << join(tally.faults);
  EXPECT_GT(tally.agreed, 60u);
  std::cout << "toascii.json: " << tally.agreed << " agree, " << tally.refused_valid
            << " valid domains refused by libidn2\n";
}

TEST(UrlWpt, IdnaTestV2CasesAgreeOrAreRefused) {
  const HostTally tally = tally_host_cases(load_wpt_file("IdnaTestV2.json"));
  EXPECT_TRUE(tally.faults.empty()) << join(tally.faults);
  EXPECT_GT(tally.agreed, 1500u);
  std::cout << "IdnaTestV2.json: " << tally.agreed << " agree, " << tally.refused_valid
            << " valid domains refused by libidn2\n";
}

TEST(UrlWpt, KnownHostMappingDifferencesStillDiffer) {
  for (const auto& [input, reason] : known_host_mapping_differences()) {
    const std::optional<Url> url = parse("https://" + input + "/x");
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_EQ(url->hostname()->find("xn--"), std::string::npos) << "now passes: " << input;
  }
}

TEST(UrlWpt, QueryPercentEncodingOfUtf8Agrees) {
  for (const nlohmann::json& test : load_wpt_file("percent-encoding.json")) {
    if (!test.is_object()) continue;
    const std::string input = test["input"].get<std::string>();
    const std::optional<Url> url = parse("https://doesnotmatter.invalid/?" + input);
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_EQ(url->search(), "?" + test["output"]["utf-8"].get<std::string>()) << input;
  }
}

}  // namespace
}  // namespace pomizell::url
