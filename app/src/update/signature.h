#pragma once

// Minisign public keys and signatures, checked with libsodium: Ed25519 over the BLAKE2b-512 hash of the
// file (the pre-hashed kind only), plus the global signature over the signature and its trusted comment.

#include "app/src/update/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace update {

struct PublicKey {
    std::array<std::uint8_t, 8> id {};
    std::array<std::uint8_t, 32> key {};
};

struct Signature {
    std::array<std::uint8_t, 2> algorithm {}; // "ED" pre-hashed, "Ed" legacy
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 64> signature {};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature {};
};

// The two-line public-key text: "untrusted comment: …" and the base64 of "Ed", key id and key.
Result<PublicKey> decode_public_key(std::string_view text);

// The four-line signature file: untrusted comment, base64 of algorithm, key id and signature,
// "trusted comment: …", base64 of the global signature.
Result<Signature> decode_signature(std::string_view text);

// Checks the algorithm (legacy refused), the key id, the signature of `bytes` and the global signature.
Problem verify(std::string_view bytes, const Signature& signature, const PublicKey& key);

// The text in double quotes, with a backslash before '"' and '\' and control characters as escapes.
std::string quoted(std::string_view text);

} // namespace update
