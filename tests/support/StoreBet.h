#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/BetTables.h"

namespace testing_support {

// Stores one bet row through Insert/Post: the key (left without a value when empty) and the
// given numbers into DEZENA1 onwards (the rest left without a value).
inline void storeBet(store::Table& t, const std::string& key,
                     const std::vector<std::int32_t>& nums) {
    t.Insert();
    if (!key.empty()) t.FieldByName("CHAVE").setString(key);
    for (std::size_t i = 0; i < nums.size(); ++i)
        t.fieldAt(store::kDezena1 + static_cast<int>(i)).setInteger(nums[i]);
    t.Post();
}

}  // namespace testing_support
