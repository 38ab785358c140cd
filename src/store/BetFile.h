#pragma once
// Public interface of the bet files (implementation to come in its own change).
#include <string>

#include "Table.h"

namespace store {

// Writes the whole bet table to `path`: XML when the extension is ".xml" (any case), binary
// otherwise. A closed table writes nothing. Errors: "Cannot create file "<path>". <reason>", a
// refused post.
void SaveToFile(Table& bets, const std::string& path);

// Replaces the bet table with the file's rows, either encoding. On failure the table stays closed.
void LoadFromFile(Table& bets, const std::string& path);

}  // namespace store
