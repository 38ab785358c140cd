#pragma once
// Saving and loading the bet table, in either encoding.
#include <string>

#include "Table.h"

namespace store {

// Writes the whole bet table to `path`: XML when the extension is ".xml" (any case), binary
// otherwise. A closed table writes nothing. Errors: "Cannot create file "<path>". <reason>", a
// refused post.
void SaveToFile(Table& bets, const std::string& path);

// Replaces the bet table with the file's rows, either encoding (told by the content). On failure
// the table keeps the rows, current row and pending row it had. Errors: "Cannot open file
// "<path>". <reason>", a damaged file, a field missing or of the wrong type, a refused post.
void LoadFromFile(Table& bets, const std::string& path);

}  // namespace store
