/*
 * Checks a notification request before it reaches the desktop's service. The title is decoded code
 * point by code point until one is found that is not white space, while lengths are compared in
 * bytes. The first check that fails decides the text returned.
 */
#include "notifications/notification_request.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace pomizell::notifications {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the UTF-8 sequence at `at`, moving past it; nothing for a malformed sequence (then
// `at` moves one byte on).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the ASCII
  // test. The bytes E2 82 AC, for example, give 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 =
  // 8364, which is U+20AC.
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // Here `at` is already past the lead byte and moves on only after the whole sequence has been
  // read, so a failed call leaves the next one to start at the following byte.
  if (at + length > text.size()) return std::nullopt;
  for (int i = 0; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  at += length;
  return value;
}

bool is_alert_id_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '.' || c == '_' || c == ':';
}

}  // namespace

bool has_visible_character(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<char32_t> c = next_code_point(text, at);
    if (!c || !is_white_space(*c)) return true;
  }
  return false;
}

Status check_notification_texts(const DesktopNotificationRequest& request) {
  // An empty title fails here too, as it has no visible character. Hangul syllables take three
  // bytes each, so a title holds at most 53 of them (159 bytes).
  if (!has_visible_character(request.title) || request.title.size() > kMaxTitleBytes ||
      request.body.size() > kMaxBodyBytes) {
    return fail(kInvalidTextsText);
  }
  return {};
}

Status check_alert_id(std::string_view alert_id) {
  // The empty id needs its own test, because all_of is true for an empty range.
  if (alert_id.empty() || alert_id.size() > kMaxAlertIdBytes ||
      !std::all_of(alert_id.begin(), alert_id.end(), is_alert_id_character)) {
    return fail(kInvalidAlertIdText);
  }
  return {};
}

Status check_notification_request(const DesktopNotificationRequest& request) {
  if (Status texts = check_notification_texts(request); !texts) return texts;
  return check_alert_id(request.alert_id);
}

}  // namespace pomizell::notifications
