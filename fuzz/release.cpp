// The release feed with its version, and the Minisign signature and public-key texts. Each input goes through all
// three readers; what one accepts must read back the same after it is written again.

#include "fuzz/fuzz.h"

#include "app/src/update/release.h"
#include "app/src/update/signature.h"

#include <sodium.h>
#include <string>

namespace {

// Joins the parts into one byte string before encoding, since Base64 of the parts one by one would
// put padding in the middle.
template <std::size_t... sizes> std::string base64(const std::array<std::uint8_t, sizes>&... parts) {
    std::string bytes;
    (bytes.append(parts.begin(), parts.end()), ...);
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
        sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing NUL, which is cut off here: 3 bytes give a length of 5,
    // of which 4 characters stay.
    out.resize(out.size() - 1);
    return out;
}

void feed(std::string_view text) {
    const auto version = update::read_release(text);
    if (!version)
        return;
    const auto numbers = update::parse(*version);
    if (!numbers)
        return;
    // Rebuilt from the three numbers, so the comparison below is between numbers and not between
    // spellings of the text.
    const auto written
        = std::to_string((*numbers)[0]) + "." + std::to_string((*numbers)[1]) + "." + std::to_string((*numbers)[2]);
    fuzz::require(update::parse(written) == numbers, "a version reads back");
    // Asked in both directions, because an ordering that wrongly put either spelling first would
    // pass one of the two.
    fuzz::require(!update::is_newer(*version, written) && !update::is_newer(written, *version),
        "a version is not newer than itself");
    (void)update::is_newer(*version, update::built_in().version);
}

void signature(std::string_view text) {
    const auto signature = update::decode_signature(text);
    if (!signature)
        return;
    // The first comment is fixed text, as it is not among the fields compared below. The second
    // must be the decoded one, which is.
    const auto written = "untrusted comment: again\n" + base64(signature->algorithm, signature->key_id, signature->signature)
        + "\ntrusted comment: " + signature->trusted_comment + "\n" + base64(signature->global_signature) + "\n";
    const auto again = update::decode_signature(written);
    fuzz::require(again && again->algorithm == signature->algorithm && again->key_id == signature->key_id
            && again->signature == signature->signature && again->trusted_comment == signature->trusted_comment
            && again->global_signature == signature->global_signature,
        "a signature reads back");
    (void)update::quoted(signature->trusted_comment);

    // No key made this signature over this text: it must not verify.
    const auto key = update::decode_public_key(update::built_in().public_key);
    fuzz::require(bool(key), "the built-in public key reads");
    // A value from `verify` means refusal, so the check is for one being present.
    fuzz::require(update::verify(text, *signature, *key).has_value(), "a made-up signature does not verify");
}

void public_key(std::string_view text) {
    const auto key = update::decode_public_key(text);
    if (!key)
        return;
    // The decoded key is compared by id and key alone, so the two algorithm bytes that stand
    // before them in the encoded text are supplied here.
    const std::array<std::uint8_t, 2> algorithm { 'E', 'd' };
    const auto again = update::decode_public_key("untrusted comment: again\n" + base64(algorithm, key->id, key->key));
    fuzz::require(again && again->id == key->id && again->key == key->key, "a public key reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    feed(text);
    signature(text);
    public_key(text);
    return 0;
}
