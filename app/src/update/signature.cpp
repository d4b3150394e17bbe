/*
 * Decodes Minisign public keys and signatures and checks a file's bytes against them. Both texts
 * are first split into lines and decoded into fixed-size fields, which verify then takes together
 * with the file. Verification has two stages: one signature covers the file's hash, the other
 * covers the first signature together with the trusted comment. The comment therefore counts as
 * signed only once verify has returned none. Separately, quoted renders text for display on one
 * line.
 */
#include "app/src/update/signature.h"

#include <cstdio>
#include <sodium.h>
#include <vector>

namespace update {

namespace {

bool sodium_ready() {
    // The static runs sodium_init once, even when threads race to be first, and keeps its outcome.
    // It returns 1 when the library was already initialised, so only a negative value is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Lines end at a line feed, without the carriage returns before it, as the Minisign tool reads them: a trusted
// comment then reads the same however often it is written out and read again.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. A final line feed adds no empty line:
    // "a\n" gives one line, "a\n\n" two.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Strict base64 of exactly `size` bytes.
template <size_t size> bool decode_base64(std::string_view text, std::array<std::uint8_t, size>& out) {
    size_t length = 0;
    // With no characters to ignore and no end pointer, a space or anything left over after the
    // base64 makes the decode fail, as does output longer than `size`.
    if (sodium_base642bin(
            out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return false;
    // Shorter output decodes without an error, so the length is compared as well.
    return length == size;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

} // namespace

Result<PublicKey> decode_public_key(std::string_view text) {
    if (!sodium_ready())
        return Failure { "the signature library cannot start" };
    const auto lines = lines_of(text);
    if (lines.size() != 2 || !starts_with(lines[0], untrusted_prefix))
        return Failure { "a public key has two lines, the first an untrusted comment" };
    // 2 bytes of algorithm, 8 of key id and 32 of key.
    std::array<std::uint8_t, 42> raw {};
    if (!decode_base64(lines[1], raw))
        return Failure { "the public key is not base64 of 42 bytes" };
    if (raw[0] != 'E' || raw[1] != 'd')
        return Failure { "the public key is not an Ed25519 key" };
    PublicKey key;
    std::copy(raw.begin() + 2, raw.begin() + 10, key.id.begin());
    std::copy(raw.begin() + 10, raw.end(), key.key.begin());
    return key;
}

Result<Signature> decode_signature(std::string_view text) {
    if (!sodium_ready())
        return Failure { "the signature library cannot start" };
    const auto lines = lines_of(text);
    if (lines.size() != 4)
        return Failure { "a signature has four lines, not " + std::to_string(lines.size()) };
    if (!starts_with(lines[0], untrusted_prefix))
        return Failure { "the first line is not an untrusted comment" };
    // 2 bytes of algorithm, 8 of key id and 64 of signature.
    std::array<std::uint8_t, 74> raw {};
    if (!decode_base64(lines[1], raw))
        return Failure { "the signature is not base64 of 74 bytes" };
    if (!starts_with(lines[2], trusted_prefix))
        return Failure { "the third line is not a trusted comment" };
    Signature signature;
    std::copy(raw.begin(), raw.begin() + 2, signature.algorithm.begin());
    std::copy(raw.begin() + 2, raw.begin() + 10, signature.key_id.begin());
    std::copy(raw.begin() + 10, raw.end(), signature.signature.begin());
    // The prefix is cut off because the global signature covers only the text after it.
    signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    if (!decode_base64(lines[3], signature.global_signature))
        return Failure { "the global signature is not base64 of 64 bytes" };
    // "Ed" still decodes here, so that verify can refuse it with a message of its own.
    if (signature.algorithm != std::array<std::uint8_t, 2> { 'E', 'D' }
        && signature.algorithm != std::array<std::uint8_t, 2> { 'E', 'd' })
        return Failure { "unknown signature algorithm" };
    return signature;
}

Problem verify(std::string_view bytes, const Signature& signature, const PublicKey& key) {
    if (!sodium_ready())
        return "the signature library cannot start";
    if (signature.algorithm != std::array<std::uint8_t, 2> { 'E', 'D' })
        return "legacy signatures are not accepted, only pre-hashed ones";
    if (signature.key_id != key.id)
        return "the signature was made with another key";
    // The signature is made over this 64-byte BLAKE2b hash, not over the file itself. The length
    // enters the hash, so another size would make every signature fail.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash {};
    crypto_generichash(
        hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0)
        return "the signature does not match the file";
    // Rebuilds the signed message, the 64 raw signature bytes followed directly by the comment.
    // This ties the comment to this one signature: a comment taken from another release fails
    // below.
    std::string signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
            reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(), key.key.data())
        != 0)
        return "the trusted comment does not match its signature";
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they are copied unchanged, which keeps UTF-8 intact.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u{%x}", byte);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace update
