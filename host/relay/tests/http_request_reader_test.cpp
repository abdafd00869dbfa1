/*
 * Pins down how read_http_request turns JSON text into an HttpRequest: which shapes it accepts,
 * the exact error text for a refusal, and how accepted fields come out. One table-driven test
 * compares success or the whole error string; the other inspects method, url and body after
 * reading. Both the object form and the positional array form [method, url, body] are exercised.
 * The tests share no state.
 */
#include "relay/http_request_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pomizell::relay {
namespace {

struct ReadCase {
  std::string text;
  std::string expected_error;  // "" when the record is read
};

TEST(HttpRequestReader, RefusesWhatTheRecordDoesNotAllow) {
  // Repeated keys are refused for the three known fields, while a repeated unknown key, or one
  // nested inside body, is let through. An object may leave body out, but an array must have
  // exactly three elements, so ["GET","u"] fails with length 2 even though its missing third
  // element could only have been an optional body.
  const std::vector<ReadCase> cases = {
      {R"({"method":"GET","url":"u"})", ""},
      {R"({"method":"GET","url":"u","body":null})", ""},
      {R"({"method":"GET","url":"u","body":{"a":1},"extra":[1,2]})", ""},
      {R"({"extra":1,"extra":2,"method":"GET","url":"u"})", ""},
      {R"({"method":"GET","url":"u","body":{"a":1,"a":2}})", ""},
      {R"(["GET","u",null])", ""},
      {R"(["GET","u",{"b":1}])", ""},
      {R"({"url":"u"})", "missing field `method`"},
      {R"({"method":"GET"})", "missing field `url`"},
      {R"({})", "missing field `method`"},
      {R"({"method":"GET","method":"POST","url":"u"})", "duplicate field `method`"},
      {R"({"method":"GET","url":"u","url":"v"})", "duplicate field `url`"},
      {R"({"method":"GET","url":"u","body":1,"body":2})", "duplicate field `body`"},
      {R"({"method":1,"url":"u"})", "invalid type: integer `1`, expected a string"},
      {R"({"method":"GET","url":null})", "invalid type: null, expected a string"},
      {R"({"method":"GET","url":["u"]})", "invalid type: sequence, expected a string"},
      {R"({"method":true,"url":"u"})", "invalid type: boolean `true`, expected a string"},
      {R"(5)", "invalid type: integer `5`, expected struct HttpRequest"},
      {R"(null)", "invalid type: null, expected struct HttpRequest"},
      {R"("GET")", "invalid type: string \"GET\", expected struct HttpRequest"},
      {R"(1.5)", "invalid type: floating point `1.5`, expected struct HttpRequest"},
      {R"([])", "invalid length 0, expected struct HttpRequest with 3 elements"},
      {R"(["GET","u"])", "invalid length 2, expected struct HttpRequest with 3 elements"},
      {R"(["GET","u",null,1])", "invalid length 4, expected fewer elements in array"},
      {R"([1,"u",null])", "invalid type: integer `1`, expected a string"},
      {R"(["GET",{},null])", "invalid type: map, expected a string"},
      {R"({"method":"GET",)", "invalid JSON text"},
  };
  for (const ReadCase& test : cases) {
    const Result<HttpRequest> result = read_http_request(test.text);
    if (test.expected_error.empty()) {
      EXPECT_TRUE(result.ok()) << test.text << ": " << (result.ok() ? "" : result.error());
    } else {
      // Stops the test here, because the next line reads error(), which has a meaning only for a
      // refused record. Rows after such a failure are not run.
      ASSERT_FALSE(result.ok()) << test.text;
      EXPECT_EQ(result.error(), test.expected_error) << test.text;
    }
  }
}

TEST(HttpRequestReader, ReadsFieldsAndBody) {
  const Result<HttpRequest> object = read_http_request(
      R"({"body":{"b":[1,{"d":1,"c":2}],"a":"x"},"url":"https://h/p","method":"get"})");
  ASSERT_TRUE(object.ok());
  // The method keeps the case it was written in; the reader neither uppercases nor checks it.
  EXPECT_EQ(object->method, "get");
  EXPECT_EQ(object->url, "https://h/p");
  ASSERT_TRUE(object->body.has_value());
  // dump() writes object keys in sorted order at both levels, so the expected text differs from
  // the input order, while the array keeps its sequence.
  EXPECT_EQ(object->body->dump(), R"({"a":"x","b":[1,{"c":2,"d":1}]})");

  const Result<HttpRequest> array = read_http_request(R"(["POST","https://h/q",null])");
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->method, "POST");
  // A null body reads as no body at all, the same as leaving the field out.
  EXPECT_FALSE(array->body.has_value());

  const Result<HttpRequest> last_wins =
      read_http_request(R"({"method":"GET","url":"u","body":{"k":1,"k":2}})");
  ASSERT_TRUE(last_wins.ok());
  EXPECT_EQ(last_wins->body->dump(), R"({"k":2})");

  // Presence depends on null, not on truthiness: 0 is a real body and must survive as one.
  const Result<HttpRequest> falsy_body =
      read_http_request(R"({"method":"GET","url":"u","body":0})");
  ASSERT_TRUE(falsy_body.ok());
  ASSERT_TRUE(falsy_body->body.has_value());
  EXPECT_EQ(falsy_body->body->dump(), "0");
}

}  // namespace
}  // namespace pomizell::relay
