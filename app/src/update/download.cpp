/*
 * Turns a version into an archive address, fetches the small signature text before the large
 * archive, and hands the bytes back only once they verify against the configured key and the
 * signed comment names this very version. Progress passes from the transfer through a percent
 * filter to the caller, whose refusal ends the download without an error.
 */
#include "app/src/update/download.h"

#include "app/src/fatal.h"
#include "app/src/update/signature.h"

namespace update {

std::string archive_name(const std::string& version) {
    std::string name = "Brindlow-{version}.zip";
    const std::string placeholder = "{version}";
    // The search resumes behind the inserted text, so a version that itself held the placeholder
    // would not be expanded again without end.
    for (auto at = name.find(placeholder); at != std::string::npos; at = name.find(placeholder, at + version.size()))
        name.replace(at, placeholder.size(), version);
    return name;
}

std::optional<float> Percent::after(std::size_t received, std::optional<std::uint64_t> length) {
    if (!length || *length == 0)
        return std::nullopt;
    // Integer division rounds down: 1500 of 4000 bytes give 37, passed on as 0.37. Since the last
    // value starts at 0, nothing is reported before 1 percent is reached.
    const auto whole = static_cast<std::uint64_t>(received) * 100 / *length;
    const int percent = whole > 100 ? 100 : static_cast<int>(whole);
    if (percent == m_last)
        return std::nullopt;
    m_last = percent;
    return static_cast<float>(percent) / 100.0f;
}

Result<Downloaded> download(
    const Settings& settings, const std::string& version, const std::function<bool(float)>& show) {
    const std::string address = settings.site + "/releases/" + archive_name(version);
    const std::string signature_address = address + ".minisig";

    const auto signature_text = http::text(signature_address, settings.timeouts, settings.cancel.get());
    if (!signature_text)
        return Failure { "get the signature of version " + version + ": " + signature_text.error() };

    Percent percent;
    const http::Progress progress = [&](std::size_t received, std::optional<std::uint64_t> length) {
        const auto value = percent.after(received, length);
        return !value || show(*value);
    };
    auto body = http::body(address, archive_limit, settings.timeouts, progress, settings.cancel.get());
    if (!body)
        return Failure { "download version " + version + ": " + body.error() };
    // A stopped body is incomplete, so it leaves before the signature check, which would report it
    // as a failure.
    if (body->stopped)
        return Downloaded { {}, true };

    const auto key = decode_public_key(settings.public_key);
    if (!key)
        app::broken("Failed to decode the public key of updates");
    const auto signature = decode_signature(*signature_text);
    if (!signature)
        return Failure { "decode the signature of version " + version + ": " + signature.error() };
    if (auto problem = verify(body->bytes, *signature, *key))
        return Failure { "verify version " + version + ": " + *problem };
    // A valid signature alone would also let through another release signed with the same key; the
    // comment ties it to this version.
    const std::string expected = "Brindlow " + version;
    if (signature->trusted_comment != expected)
        return Failure { "verify version " + version + ": signed as " + quoted(signature->trusted_comment) + ", not "
            + quoted(expected) };
    return Downloaded { std::move(body->bytes), false };
}

} // namespace update
