/*
 * Turns layout text into a store in one pass: a structural mistake voids the whole text, while an
 * unusable label or size costs only its own entry. The parser's events drive a state machine in
 * which the level says which object is open and the slot says which key the next value belongs to.
 * A handler that returns false stops the parse. Each entry is gathered in a scratch value and
 * stored when its brace closes; filtering and setting the version come last.
 */
#include "layout/layout_store_reader.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "common/json_reader.h"

namespace pomizell::layout {

namespace {

using Json = nlohmann::json;

// Reads the store from the parser's events. The JSON library's own document reader would keep the
// last of two equal keys and turn 10.5 into 10, so the rules are checked here, event by event.
class StrictStoreReader {
 public:
  WindowLayoutStore& store() { return store_; }
  bool complete() const { return level_ == Level::kDone; }

  // The parser's event interface.
  bool null() { return scalar(); }
  bool boolean(bool value) {
    if (ignoring()) return true;
    if (!in_member()) return false;
    switch (slot_) {
      case Slot::kOpen:
        entry_.open = value;
        return mark_field_seen();
      case Slot::kAlwaysOnTop:
        entry_.always_on_top = value;
        return mark_field_seen();
      default:
        return false;
    }
  }
  bool number_integer(Json::number_integer_t value) {
    if (value >= 0) return integer(false, static_cast<uint64_t>(value));
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing: -5 gives -(-4) + 1
    // = 5, and the minimum gives 2^63.
    return integer(true, static_cast<uint64_t>(-(value + 1)) + 1);
  }
  bool number_unsigned(Json::number_unsigned_t value) { return integer(false, value); }
  // An integer too large for 64 bits also arrives as a float, so under a known key it is refused
  // rather than rounded.
  bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
  bool string(Json::string_t&) { return scalar(); }
  bool binary(Json::binary_t&) { return scalar(); }

  bool start_object(std::size_t) {
    if (ignoring() || starts_ignored_value()) return enter_ignored();
    switch (level_) {
      case Level::kBeforeStore:
        level_ = Level::kStore;
        return true;
      case Level::kStore:
        if (slot_ != Slot::kWindows) return false;
        level_ = Level::kWindows;
        return true;
      case Level::kWindows:
        level_ = Level::kEntry;
        // One scratch entry serves all labels, so its values and both records of seen keys start
        // afresh; otherwise the second entry's "x" would count as a duplicate.
        entry_ = {};
        entry_keys_.clear();
        entry_keys_seen_ = 0;
        return true;
      default:
        return false;
    }
  }

  bool end_object() {
    if (ignoring()) return leave_ignored();
    switch (level_) {
      case Level::kEntry:
        // An entry with five of the six fields fails the whole text here, before it could be
        // stored with a default value.
        if (entry_keys_seen_ != kAllFields) return false;
        store_.windows.insert_or_assign(label_, entry_);  // of two equal labels the later wins
        level_ = Level::kWindows;
        return true;
      case Level::kWindows:
        windows_seen_ = true;
        level_ = Level::kStore;
        return true;
      case Level::kStore:
        if (!version_seen_ || !windows_seen_) return false;
        level_ = Level::kDone;
        return true;
      default:
        return false;
    }
  }

  bool start_array(std::size_t) {
    if (ignoring() || starts_ignored_value()) return enter_ignored();
    return false;
  }
  bool end_array() { return ignoring() ? leave_ignored() : false; }

  // Names inside a skipped value are not checked, so a repeat there is accepted. The two key sets
  // also hold unknown names, so an unknown key given twice in the store or in an entry is refused.
  bool key(Json::string_t& name) {
    if (ignoring()) return true;
    switch (level_) {
      case Level::kStore:
        if (!store_keys_.insert(name).second) return false;
        slot_ = name == "version"   ? Slot::kVersion
                : name == "windows" ? Slot::kWindows
                                    : Slot::kUnknown;
        return true;
      case Level::kWindows:
        label_ = name;
        return true;
      case Level::kEntry:
        if (!entry_keys_.insert(name).second) return false;
        slot_ = field_slot(name);
        return true;
      default:
        return false;
    }
  }

  // Returning false makes sax_parse() report failure instead of throwing, so malformed JSON ends
  // as an empty optional.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  enum class Level { kBeforeStore, kStore, kWindows, kEntry, kDone };
  // The six entry fields must stay together, starting at kX, because mark_field_seen() turns the
  // distance from kX into a bit: kWidth is 5 - 3 = 2 and sets 0b100. A new field needs another bit
  // in kAllFields.
  enum class Slot { kUnknown, kVersion, kWindows, kX, kY, kWidth, kHeight, kOpen, kAlwaysOnTop };
  static constexpr unsigned kAllFields = 0b111111;

  static Slot field_slot(const std::string& name) {
    if (name == "x") return Slot::kX;
    if (name == "y") return Slot::kY;
    if (name == "width") return Slot::kWidth;
    if (name == "height") return Slot::kHeight;
    if (name == "open") return Slot::kOpen;
    if (name == "alwaysOnTop") return Slot::kAlwaysOnTop;
    return Slot::kUnknown;
  }

  // A member value of the store or of an entry is expected (rather than a label's entry).
  bool in_member() const { return level_ == Level::kStore || level_ == Level::kEntry; }
  // The slot alone is not enough: it starts as kUnknown and keeps its last value between entries,
  // so without in_member() the outermost object would be skipped, as would an entry following one
  // that ended in an unknown key.
  bool starts_ignored_value() const { return in_member() && slot_ == Slot::kUnknown; }
  bool ignoring() const { return ignored_depth_ > 0; }
  // Objects and arrays share one count while level_ stands still: for "extra": {"a": [1]} the
  // depth goes 1, 2, 1, 0, and reading resumes at the level it left.
  bool enter_ignored() {
    ++ignored_depth_;
    return true;
  }
  bool leave_ignored() {
    --ignored_depth_;
    return true;
  }

  // A null, a fraction or exponent number, a string: only the value of an unknown key may be one.
  bool scalar() const { return ignoring() || starts_ignored_value(); }

  bool integer(bool negative, uint64_t magnitude) {
    if (ignoring()) return true;
    if (!in_member()) return false;
    constexpr uint64_t kMaxI32 = std::numeric_limits<int32_t>::max();
    constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
    switch (slot_) {
      case Slot::kUnknown:
        return true;
      case Slot::kVersion:
        if (negative || magnitude > std::numeric_limits<uint8_t>::max()) return false;
        store_.version = static_cast<uint8_t>(magnitude);
        version_seen_ = true;
        return true;
      case Slot::kX:
      case Slot::kY: {
        // The negative side reaches one further: -2147483648 fits, while 2147483648 is refused.
        if (magnitude > (negative ? kMaxI32 + 1 : kMaxI32)) return false;
        const int64_t signed_value =
            negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        (slot_ == Slot::kX ? entry_.x : entry_.y) = static_cast<int32_t>(signed_value);
        return mark_field_seen();
      }
      case Slot::kWidth:
      case Slot::kHeight:
        if ((negative && magnitude != 0) || magnitude > kMaxU32) return false;
        (slot_ == Slot::kWidth ? entry_.width : entry_.height) = static_cast<uint32_t>(magnitude);
        return mark_field_seen();
      default:
        return false;
    }
  }

  bool mark_field_seen() {
    entry_keys_seen_ |= 1u << (static_cast<unsigned>(slot_) - static_cast<unsigned>(Slot::kX));
    return true;
  }

  WindowLayoutStore store_;
  Level level_ = Level::kBeforeStore;
  Slot slot_ = Slot::kUnknown;
  int ignored_depth_ = 0;
  std::set<std::string> store_keys_;
  bool version_seen_ = false;
  bool windows_seen_ = false;
  std::string label_;
  WindowLayout entry_;
  std::set<std::string> entry_keys_;
  unsigned entry_keys_seen_ = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<WindowLayoutStore> parse_layout_store(std::string_view text) {
  // The JSON library skips a leading byte order mark; a layout file must not have one.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) return std::nullopt;
  // The same bounds as every JSON from outside: a NUL byte or nesting past the limit is no store.
  if (scan_json_text(text, kMaxJsonDepth) != JsonReadError::kNone) return std::nullopt;
  StrictStoreReader reader;
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed || !reader.complete()) return std::nullopt;
  return std::move(reader.store());
}

// Both ends of each range are kept: a width of 220 stays and 219 goes. The position is not looked
// at.
void retain_valid_layouts(WindowLayoutStore& store) {
  std::erase_if(store.windows, [](const auto& item) {
    const auto& [label, layout] = item;
    return label.empty() || label.size() > kMaxLabelBytes || layout.width < kMinLayoutWidth ||
           layout.width > kMaxLayoutLength || layout.height < kMinLayoutHeight ||
           layout.height > kMaxLayoutLength;
  });
}

WindowLayoutStore read_layout_store(std::string_view text) {
  std::optional<WindowLayoutStore> store = parse_layout_store(text);
  if (!store) return {};
  retain_valid_layouts(*store);
  // The parser takes a version from 0 to 255 without reading the entries differently, so the
  // number is replaced only once parsing has succeeded.
  store->version = kLayoutStoreVersion;
  return std::move(*store);
}

}  // namespace pomizell::layout
