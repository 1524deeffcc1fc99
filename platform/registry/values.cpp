// Reading, writing, deleting and listing values.
#include "registry/core.h"
#include "registry/registry.h"
#include "registry/text.h"

namespace registry {
namespace {

// A value name, like Win32's, holds at most 16383 characters.
constexpr size_t kMaxValueNameLength = 16383;

}  // namespace

// The types whose bytes depend on the family of the call; others, REG_BINARY and REG_DWORD
// included, pass through unconverted.
bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Brings a value just read into the caller's form. It returns early for other types and for
// strings already in that form, so those keep their exact bytes, odd lengths and missing NULs
// included; a conversion can change data.size().
void PresentFor(Family family, StoredValue* value) {
    if (!IsStringType(value->type) || value->wide == (family == Family::Wide))
        return;
    value->data = family == Family::Wide ? AnsiDataToWide(value->data.data(), value->data.size())
                                         : WideDataToAnsi(value->data.data(), value->data.size());
    value->wide = family == Family::Wide;
}

LONG ReadValue(HKEY handle, std::string_view name, Family family, StoredValue* value) {
    return OnKey(handle, Transaction::Kind::Read, KEY_QUERY_VALUE, false,
                 [&](KeyScope& scope) -> LONG {
                     // The arguments pick the overload that reads the row over the connection, not
                     // this function again.
                     if (!registry::ReadValue(scope.connection, scope.key.key, name, value))
                         return ERROR_FILE_NOT_FOUND;
                     PresentFor(family, value);
                     return ERROR_SUCCESS;
                 });
}

LONG SetValue(HKEY handle, std::string_view name, Family family, DWORD type, const BYTE* data,
              DWORD size) {
    // This check and the next come before OnKey, so bad arguments are reported without a look at
    // the handle.
    if (size > REGISTRY_MAX_VALUE_SIZE || (!data && size != 0))
        return ERROR_INVALID_PARAMETER;
    // Counted in UTF-16 units, not in the bytes of name: an accented e is 2 bytes but one
    // character.
    if (Utf8ToWide(name).size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return OnKey(handle, Transaction::Kind::Write, KEY_SET_VALUE, true,
                 [&](KeyScope& scope) -> LONG {
                     // The bytes are stored as given, with the family beside them; PresentFor
                     // converts them when the other family reads.
                     WriteValue(scope.connection, scope.key.key, name, type, family == Family::Wide,
                                data, size);
                     return ERROR_SUCCESS;
                 });
}

LONG DeleteValue(HKEY handle, std::string_view name) {
    return OnKey(
        handle, Transaction::Kind::Write, KEY_SET_VALUE, false, [&](KeyScope& scope) -> LONG {
            return DeleteValueRow(scope.connection, scope.key.key, name) ? ERROR_SUCCESS
                                                                         : ERROR_FILE_NOT_FOUND;
        });
}

LONG EnumValue(HKEY handle, DWORD index, Family family, StoredValue* value) {
    return OnKey(handle, Transaction::Kind::Read, KEY_QUERY_VALUE, false,
                 [&](KeyScope& scope) -> LONG {
                     // An index past the last value is how a caller's loop learns to stop.
                     if (!ValueAt(scope.connection, scope.key.key, index, value))
                         return ERROR_NO_MORE_ITEMS;
                     PresentFor(family, value);
                     return ERROR_SUCCESS;
                 });
}

}  // namespace registry
