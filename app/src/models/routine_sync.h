#pragma once

// Conversions between the stored routine and its wire record.

#include "app/src/models/routine.h"
#include "shared/sync.h"

#include <optional>

namespace models {

// The stored form of a routine received from the sync server; not dirty. Variants are joined as received;
// a received weekday set of 0 becomes the bit of its one weekday.
Routine from(const shared::sync::Routine& routine);

} // namespace models

namespace shared::sync {

// The wire form of a stored routine for a push; none when a stored id is not a UUID.
std::optional<Routine> from(const models::Routine& routine);

} // namespace shared::sync
