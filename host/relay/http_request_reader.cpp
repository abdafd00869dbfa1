/*
 * Reads a request given as JSON text or as a parsed value, in object form or as an array of three.
 * Text goes through a depth check, then a parse that notes repeated fields, then the reader of its
 * form; a parsed value goes straight to that reader. The form readers are templates because text
 * is parsed into ordered_json while the other entry takes plain json. Both end in an HttpRequest
 * or in a text naming the first problem found.
 */
#include "relay/http_request_reader.h"

#include <array>
#include <set>
#include <vector>

#include "common/json_reader.h"

namespace pomizell::relay {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr std::string_view kExpectedRecord = "struct HttpRequest";
constexpr std::array<std::string_view, 3> kFields = {"method", "url", "body"};

bool is_field(const std::string& key) {
  for (std::string_view field : kFields) {
    if (key == field) return true;
  }
  return false;
}

// Parses the text and notes the first field of the record (the outermost object) given twice.
// Keys of nested objects, such as those inside the body, may repeat; the last one counts.
std::optional<OrderedJson> parse_noting_duplicate_field(std::string_view text,
                                                        std::optional<std::string>& duplicate) {
  // Slot 0 holds the outermost object's fields. The parser reports that object's start at depth 0
  // and its keys at depth 1, so an object nested at depth 1 or more resizes the list without
  // clearing slot 0.
  std::vector<std::set<std::string>> keys_by_depth;
  const OrderedJson::parser_callback_t callback = [&](int depth, OrderedJson::parse_event_t event,
                                                      OrderedJson& parsed) {
    if (event == OrderedJson::parse_event_t::object_start) {
      keys_by_depth.resize(static_cast<size_t>(depth) + 1);
      keys_by_depth[depth].clear();
    } else if (event == OrderedJson::parse_event_t::key && depth == 1 && parsed.is_string()) {
      const std::string key = parsed.get<std::string>();
      // insert() reports false for a key already there: in {"url":"a","method":"GET","url":"b"}
      // the second "url" sets `duplicate`. A later repeat does not replace it, and a repeated
      // unknown key is let through.
      if (is_field(key) && !keys_by_depth[0].insert(key).second && !duplicate) duplicate = key;
    }
    return true;
  };
  // The last argument turns exceptions off: bad text gives a discarded value instead.
  OrderedJson value = OrderedJson::parse(text.begin(), text.end(), callback, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// How the reader names a value it did not expect.
template <class JsonType>
std::string describe(const JsonType& value) {
  switch (value.type()) {
    case JsonType::value_t::null:
      return "null";
    case JsonType::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case JsonType::value_t::number_integer:
    case JsonType::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case JsonType::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case JsonType::value_t::string:
      return "string " + value.dump();
    case JsonType::value_t::array:
      return "sequence";
    case JsonType::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// A method given as 5 reads: invalid type: integer `5`, expected a string.
template <class JsonType>
Failure invalid_type(const JsonType& value, std::string_view expected) {
  return fail("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

// An explicit null counts as no body, the same as a missing field.
std::optional<nlohmann::json> body_of(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> body_of(const OrderedJson& value) {
  if (value.is_null()) return std::nullopt;
  // Objects of the plain json type keep their keys in ascending byte order.
  return nlohmann::json::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                               nullptr, false);
}

// The positions are method, url, body. All three must be there, so a request without a body needs
// null in the last place; two elements fail with "invalid length 2".
template <class JsonType>
Result<HttpRequest> read_array_form(const JsonType& array) {
  if (array.size() < 3) {
    return fail("invalid length " + std::to_string(array.size()) + ", expected " +
                std::string(kExpectedRecord) + " with 3 elements");
  }
  if (array.size() > 3) {
    return fail("invalid length " + std::to_string(array.size()) +
                ", expected fewer elements in array");
  }
  if (!array[0].is_string()) return invalid_type(array[0], "a string");
  if (!array[1].is_string()) return invalid_type(array[1], "a string");
  return HttpRequest{array[0].template get<std::string>(), array[1].template get<std::string>(),
                     body_of(array[2])};
}

// Unknown keys are skipped. Fields are checked in iteration order, which decides the failure
// reported: {"url":1,"method":2} names `1` when read from text, but `2` from plain json, where
// "method" sorts before "url".
template <class JsonType>
Result<HttpRequest> read_object_form(const JsonType& object) {
  std::optional<std::string> method;
  std::optional<std::string> url;
  std::optional<nlohmann::json> body;
  for (const auto& [key, value] : object.items()) {
    if (key == "method" || key == "url") {
      if (!value.is_string()) return invalid_type(value, "a string");
      (key == "method" ? method : url) = value.template get<std::string>();
    } else if (key == "body") {
      body = body_of(value);
    }
  }
  if (!method) return fail("missing field `method`");
  if (!url) return fail("missing field `url`");
  return HttpRequest{std::move(*method), std::move(*url), std::move(body)};
}

}  // namespace

Result<HttpRequest> read_http_request(std::string_view request_json) {
  // Done before parsing because dump(), used later on the body, recurses once per nesting level.
  // Other scan errors are not reported here; the parse below decides whether the text is valid.
  if (scan_json_text(request_json, kMaxJsonDepth) == JsonReadError::kTooDeep) {
    return fail("nested too deeply");
  }
  std::optional<std::string> duplicate;
  const std::optional<OrderedJson> value = parse_noting_duplicate_field(request_json, duplicate);
  if (!value) return fail("invalid JSON text");
  if (value->is_array()) return read_array_form(*value);
  if (!value->is_object()) return invalid_type(*value, kExpectedRecord);
  // Checked before the fields are read, so {"url":1,"url":2} fails as a duplicate and not for its
  // type.
  if (duplicate) return fail("duplicate field `" + *duplicate + "`");
  return read_object_form(*value);
}

}  // namespace pomizell::relay

namespace pomizell::relay {

// No duplicate check here: an object of the plain json type holds each key once.
Result<HttpRequest> read_http_request_value(const nlohmann::json& request) {
  if (request.is_array()) return read_array_form(request);
  if (!request.is_object()) return invalid_type(request, kExpectedRecord);
  return read_object_form(request);
}

}  // namespace pomizell::relay
