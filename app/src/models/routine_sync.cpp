/*
 * Converts routines between the stored form, which keeps the variants in one text, and the wire
 * form, which keeps them as a list. One direction joins the list with newlines, and the other
 * splits the text through `variant_lines`.
 */
#include "app/src/models/routine_sync.h"

namespace models {

Routine from(const shared::sync::Routine& routine) {
    std::string variants;
    for (std::size_t i = 0; i < routine.variants.size(); ++i) {
        // The separator depends on the index, not on whether the text is still empty, so a leading
        // empty variant keeps its line: an empty one and "a" become "\na", which splits into two
        // again.
        if (i > 0)
            variants += '\n';
        variants += routine.variants[i];
    }
    // With a received set of 0 and weekday 2 the stored set becomes 4, which `Routine::on` can
    // match; it does not read `weekday`.
    return Routine {
        .id = shared::uuid_text(routine.id),
        .goal_id = shared::uuid_text(routine.goal_id),
        .title = routine.title,
        .weekday = routine.weekday,
        .variants = std::move(variants),
        .next_variant = routine.next_variant,
        .position = routine.position,
        .updated_at = routine.updated_at,
        .deleted = routine.deleted,
        .dirty = false,
        .repeat = routine.repeat,
        .weekdays = routine.weekdays != 0 ? routine.weekdays : weekday_bit(routine.weekday),
        .day = routine.day,
    };
}

} // namespace models

namespace shared::sync {

std::optional<Routine> from(const models::Routine& routine) {
    const auto id = parse_uuid(routine.id);
    const auto goal_id = parse_uuid(routine.goal_id);
    if (!id || !goal_id)
        return std::nullopt;
    // `variant_lines` returns views into the routine's own text, so each line is copied into a
    // string that the wire record owns.
    std::vector<std::string> variants;
    for (const auto line : routine.variant_lines())
        variants.emplace_back(line);
    return Routine {
        .id = *id,
        .goal_id = *goal_id,
        .title = routine.title,
        .weekday = routine.weekday,
        .repeat = routine.repeat,
        .weekdays = routine.weekdays,
        .day = routine.day,
        .variants = std::move(variants),
        .next_variant = routine.next_variant,
        .position = routine.position,
        .updated_at = routine.updated_at,
        .deleted = routine.deleted,
    };
}

} // namespace shared::sync
