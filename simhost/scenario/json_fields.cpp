/*
 * Parses scenario JSON and converts its values with checks; refusals leave as a FieldError thrown
 * by Refuse. ParseJsonStrict comes first, with DuplicateKeyGuard watching the parser's events,
 * because the finished document no longer shows a repeated key. An ObjectReader is then built over
 * each object to be read: its constructor checks the keys, and its getters look a value up with
 * Find or Require before checking its type. An absent optional field gives nullopt, but one
 * present with the wrong type is refused, and JSON null counts as a wrong type.
 */
#include "json_fields.h"

#include <cstdio>
#include <functional>
#include <set>

using nlohmann::json;

namespace scenario_file {

namespace {

const char* TypeName(const json& value) {
    // The library keeps signed and unsigned integers as separate types; this test covers both, so
    // the switch needs no number cases.
    if (value.is_number_integer()) {
        return "an integer";
    }
    if (value.is_number_float()) {
        return "a number with a fraction";
    }
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

[[noreturn]] void RefuseType(const json& value, const std::string& path, const char* expected) {
    Refuse(path, std::string("expected ") + expected + ", found " + TypeName(value));
}

// Follows the parser's events to know the path of every key, so that a repeated key can be
// refused with its place in the document.
class DuplicateKeyGuard {
  public:
    bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                // The new container is an element of the one around it, so it must be counted
                // before its own frame is pushed.
                ElementStarts();
                frames_.push_back(Frame{false, 0, {}, {}});
                break;
            case json::parse_event_t::array_start:
                ElementStarts();
                frames_.push_back(Frame{true, 0, {}, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                frames_.pop_back();
                break;
            case json::parse_event_t::key:
                OnKey(parsed.get<std::string>());
                break;
            case json::parse_event_t::value:
                ElementStarts();
                break;
        }
        // Returning true keeps the value in the document; false would make the parser discard it.
        return true;
    }

  private:
    // One open object or array. The stack runs from the outermost container to the innermost, and
    // key holds the latest key of an object, the one whose value is being parsed.
    struct Frame {
        bool array;
        size_t count;  // elements seen so far (arrays)
        std::string key;
        std::set<std::string> keys;  // keys seen so far (objects)
    };

    // Counts a value only when it sits directly in an array, so the current element's index is
    // count - 1. An object's member is located by its key instead.
    void ElementStarts() {
        if (!frames_.empty() && frames_.back().array) {
            ++frames_.back().count;
        }
    }

    void OnKey(const std::string& key) {
        Frame& frame = frames_.back();
        if (!frame.keys.insert(key).second) {
            std::string path;
            // The innermost frame is left out because the repeated key itself ends the path. For
            // {"adapters":[{"mac":1,"mac":2}]} the outer object gives "adapters", the array with
            // count 1 gives "adapters[0]", and the refusal names "adapters[0].mac". An enclosing
            // array has already counted the element being parsed, so count - 1 cannot wrap.
            for (size_t i = 0; i + 1 < frames_.size(); ++i) {
                path = frames_[i].array ? IndexPath(path, frames_[i].count - 1)
                                        : KeyPath(path, frames_[i].key);
            }
            Refuse(KeyPath(path, key), "duplicate key");
        }
        frame.key = key;
    }

    std::vector<Frame> frames_;
};

}  // namespace

void Refuse(std::string path, std::string reason) {
    throw FieldError{std::move(path), std::move(reason)};
}

json ParseJsonStrict(std::string_view text) {
    DuplicateKeyGuard guard;
    try {
        // std::ref makes copies of the callback share this guard's stack. A FieldError from the
        // guard is not a parse_error, so it passes the handler below with its path intact.
        return json::parse(text.begin(), text.end(), std::ref(guard));
    } catch (const json::parse_error& e) {
        // The library's message starts with its own exception tag, which means nothing to
        // someone who wrote a scenario file.
        std::string message = e.what();
        size_t tagEnd = message.find("] ");
        if (tagEnd != std::string::npos) {
            message.erase(0, tagEnd + 2);
        }
        Refuse("scenario", "bad JSON: " + message);
    }
}

std::string IndexPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string KeyPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the "below
        // 0x20" test; as unsigned they are copied unchanged. A tab becomes \x09.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The reader keeps a reference to the value, not a copy, so the document must outlive it.
ObjectReader::ObjectReader(const json& value, std::string path,
                           std::initializer_list<std::string_view> allowedKeys)
    : object_(value), path_(std::move(path)) {
    // The type is checked before the keys, since the getters rely on having an object.
    if (!object_.is_object()) {
        RefuseType(object_, path_.empty() ? "scenario" : path_, "an object");
    }
    for (const auto& item : object_.items()) {
        bool allowed = false;
        for (std::string_view key : allowedKeys) {
            allowed = allowed || item.key() == key;
        }
        if (!allowed) {
            std::string known;
            for (std::string_view key : allowedKeys) {
                known += known.empty() ? "" : ", ";
                known += key;
            }
            Refuse(PathOf(item.key()), "unknown key (known: " + known + ")");
        }
    }
}

// True for a key whose value is null as well: only absence counts as not having it.
bool ObjectReader::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

const json* ObjectReader::Find(std::string_view key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

const json& ObjectReader::Require(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr) {
        Refuse(PathOf(key), "missing");
    }
    return *value;
}

std::optional<std::string> ObjectReader::String(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return AsString(*value, PathOf(key));
}

std::string ObjectReader::RequireString(std::string_view key) const {
    return AsString(Require(key), PathOf(key));
}

std::optional<bool> ObjectReader::Bool(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        RefuseType(*value, PathOf(key), "true or false");
    }
    return value->get<bool>();
}

// The limits, both inclusive, apply only to a value that is present; a default the caller
// substitutes is not checked here.
std::optional<LONGLONG> ObjectReader::Integer(std::string_view key, LONGLONG min,
                                              LONGLONG max) const {
    const json* value = Find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return AsInteger(*value, PathOf(key), min, max);
}

std::string AsString(const json& value, const std::string& path) {
    if (!value.is_string()) {
        RefuseType(value, path, "a string");
    }
    return value.get<std::string>();
}

LONGLONG AsInteger(const json& value, const std::string& path, LONGLONG min, LONGLONG max) {
    // Goes by how the number is written: 2.0 is stored as a float and refused.
    if (!value.is_number_integer()) {
        RefuseType(value, path, "an integer");
    }
    bool inRange;
    LONGLONG number = 0;
    if (value.is_number_unsigned()) {
        auto unsignedNumber = value.get<ULONGLONG>();
        // A negative max is ruled out first, because its cast to unsigned would give a huge limit.
        // Once the number is known not to exceed max, it fits LONGLONG and can be compared with
        // min. With limits 1 to 14, 18446744073709551615 fails the unsigned comparison instead of
        // being taken for -1.
        inRange = max >= 0 && unsignedNumber <= static_cast<ULONGLONG>(max) &&
                  static_cast<LONGLONG>(unsignedNumber) >= min;
        number = static_cast<LONGLONG>(unsignedNumber);
    } else {
        number = value.get<LONGLONG>();
        inRange = number >= min && number <= max;
    }
    if (!inRange) {
        Refuse(path, "out of range (" + std::to_string(min) + " to " + std::to_string(max) +
                         "): " + value.dump());
    }
    return number;
}

// Exactly maxItems entries still pass, and so does an empty array. The elements are not checked
// here.
const json& AsArray(const json& value, const std::string& path, size_t maxItems) {
    if (!value.is_array()) {
        RefuseType(value, path, "an array");
    }
    if (value.size() > maxItems) {
        Refuse(path, "more than " + std::to_string(maxItems) + " entries");
    }
    return value;
}

}  // namespace scenario_file
