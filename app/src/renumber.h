#pragma once

// Positions of an ordered list of stored records: each takes its index, and only those whose position changes are
// saved.

#include "app/src/database/result.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace app {

template <class Record, class Save> database::Result<void> renumber(std::vector<Record> records, Save save) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (records[i].position == index)
            continue;
        records[i].position = index;
        if (auto saved = save(std::move(records[i])); !saved)
            return saved.error();
    }
    return {};
}

} // namespace app
