#pragma once

#include <stdexcept>
#include <string>

namespace store {

// Error raised by a table; what() is the full message shown to the user,
// "<component name>: <text>".
class TableError : public std::runtime_error {
public:
    TableError(const std::string& tableName, const std::string& text)
        : std::runtime_error(tableName + ": " + text) {}
};

// The engine's fixed error texts.
namespace msg {
inline constexpr const char* closed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* notEditing = "Dataset not in edit or insert mode";
inline constexpr const char* empty = "Cannot perform this operation on an empty dataset";
// "Field '%s' not found"
inline std::string fieldNotFound(const std::string& name) {
    return "Field '" + name + "' not found";
}
// Refused post in a table with a unique key.
inline std::string keyViolation(const std::string& key) {
    return "Key violation: a row with the key \"" + key + "\" already exists";
}
}  // namespace msg

}  // namespace store
