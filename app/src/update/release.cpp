/*
 * Answers whether the site offers a release newer than the running one. The path runs from the
 * fetched feed through its version text to a numeric comparison, and each step that fails hands
 * back a message instead of throwing. Nothing is kept between calls.
 */
#include "app/src/update/release.h"

#include "app/src/update/built_in.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace update {

Settings built_in() {
    Settings settings;
    settings.site = std::string(configured::site);
    settings.public_key = std::string(configured::public_key);
    settings.version = std::string(configured::version);
    return settings;
}

std::optional<std::array<std::uint64_t, 3>> parse(std::string_view version) {
    std::array<std::uint64_t, 3> numbers {};
    size_t index = 0;
    while (true) {
        const auto dot = version.find('.');
        auto part = version.substr(0, dot);
        if (index == numbers.size())
            return std::nullopt;
        // from_chars takes no "+", so one is dropped here; "++1" still starts with "+" and fails
        // the digit test below.
        if (!part.empty() && part.front() == '+')
            part.remove_prefix(1);
        if (part.empty() || part.front() < '0' || part.front() > '9')
            return std::nullopt;
        const auto* end = part.data() + part.size();
        const auto [stop, error] = std::from_chars(part.data(), end, numbers[index]);
        // Refuses a part beyond 64 bits and one with trailing text, such as "3-beta".
        if (error != std::errc {} || stop != end)
            return std::nullopt;
        ++index;
        if (dot == std::string_view::npos)
            break;
        version.remove_prefix(dot + 1);
    }
    if (index != numbers.size())
        return std::nullopt;
    return numbers;
}

bool is_newer(std::string_view offered, std::string_view current) {
    const auto a = parse(offered);
    const auto b = parse(current);
    // Arrays compare as numbers from the left, so 1.10.0 is greater than 1.9.9.
    return a && b && *a > *b;
}

Result<std::string> read_release(std::string_view json) {
    nlohmann::json feed;
    try {
        feed = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        return Failure { error.what() };
    }
    if (!feed.is_object())
        return Failure { "the release feed is not a JSON object" };
    const auto version = feed.find("version");
    if (version == feed.end())
        return Failure { "missing member \"version\"" };
    if (!version->is_string())
        return Failure { "member \"version\" is not a string" };
    return version->get<std::string>();
}

Result<std::optional<std::string>> newer(const Settings& settings) {
    const auto failed = [&](const std::string& reason) {
        return Failure { "get the newest version from " + settings.site + ": " + reason };
    };
    const auto body = http::text(settings.site + "/releases/release.json", settings.timeouts, settings.cancel.get());
    if (!body)
        return failed(body.error());
    auto version = read_release(*body);
    if (!version)
        return failed(version.error());
    // An offered text that does not parse also ends here, as no update rather than a failure.
    if (!is_newer(*version, settings.version))
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(*version));
}

} // namespace update
