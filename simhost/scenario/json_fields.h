// Reading JSON objects field by field with the field's path at hand, so that every refusal can
// say which field and why. Used inside the scenario parser only: FieldError is thrown within it
// and turned into a message at its boundary.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "win32/types.h"

namespace scenario_file {

struct FieldError {
    std::string path;
    std::string reason;
};

[[noreturn]] void Refuse(std::string path, std::string reason);

// Parses JSON text, refusing a key that appears twice in one object (the parser would otherwise
// keep the last one and silently drop the first). Syntax errors carry line and column.
nlohmann::json ParseJsonStrict(std::string_view text);

// "adapters" + 1 -> "adapters[1]"; "" + "os" -> "os"; "os" + "name" -> "os.name".
std::string IndexPath(const std::string& path, size_t index);
std::string KeyPath(const std::string& path, std::string_view key);

// "\"text\"" with control characters escaped, for quoting values in messages.
std::string Quote(std::string_view text);

// One JSON object at a path. Construction refuses a key outside the allowed list: a misspelt
// key must not be ignored and leave the field at its default.
class ObjectReader {
  public:
    ObjectReader(const nlohmann::json& value, std::string path,
                 std::initializer_list<std::string_view> allowedKeys);

    const std::string& Path() const { return path_; }
    std::string PathOf(std::string_view key) const { return KeyPath(path_, key); }
    bool Has(std::string_view key) const;
    // The value of the key, or null when it is absent.
    const nlohmann::json* Find(std::string_view key) const;
    const nlohmann::json& Require(std::string_view key) const;

    std::optional<std::string> String(std::string_view key) const;
    std::string RequireString(std::string_view key) const;
    std::optional<bool> Bool(std::string_view key) const;
    std::optional<LONGLONG> Integer(std::string_view key, LONGLONG min, LONGLONG max) const;

  private:
    const nlohmann::json& object_;
    std::string path_;
};

std::string AsString(const nlohmann::json& value, const std::string& path);
LONGLONG AsInteger(const nlohmann::json& value, const std::string& path, LONGLONG min,
                   LONGLONG max);
const nlohmann::json& AsArray(const nlohmann::json& value, const std::string& path,
                              size_t maxItems);

}  // namespace scenario_file
