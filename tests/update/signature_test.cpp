/*
 * Checks that a downloaded file is accepted only with a signature in minisign's format, made by
 * the expected key over exactly these bytes. Keys and signatures come from `support::Key`, and
 * single lines of their text are then swapped to break one property at a time. `check` runs the
 * three update calls in order and puts the failing step's name before the message, so a test can
 * tell a text that cannot be decoded from one that decodes but does not verify. One test uses the
 * real minisign tool, so that the format is not judged by the test key's own writer alone.
 */
#include "app/src/update/signature.h"
#include "support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using support::Key;

// Verifies `bytes` against a signature text and key text; the failure message, or "" when it verifies.
std::string check(const std::string& bytes, const std::string& signature_text, const std::string& key_text) {
    // The key is decoded first, so a malformed key hides whatever is wrong with the signature
    // text.
    const auto key = update::decode_public_key(key_text);
    if (!key)
        return "key: " + key.error();
    const auto signature = update::decode_signature(signature_text);
    if (!signature)
        return "decode: " + signature.error();
    // `verify` returns the problem, if there is one, so an empty result means success.
    const auto problem = update::verify(bytes, *signature, *key);
    return problem ? "verify: " + *problem : "";
}

// Returns one line without its line feed, counting from 0: index 3 is the fourth line of a
// signature, the global signature. The text must hold at least `index` line feeds, because a
// failed search gives `npos`, and `npos + 1` wraps round to 0.
std::string line(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i)
        start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// Splits the text at its line feeds, swaps one line and joins the lines again. Characters after
// the last line feed are dropped, so the text should end with one. An index past the last line
// throws from `at`, which makes a wrong index in a test fail loudly.
std::string replace_line(const std::string& text, size_t index, const std::string& line) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

TEST(Signature, OnlyThePreHashedSignatureOfTheBuiltInKeyOverTheseBytesVerifies) {
    const Key key;
    const Key other;
    const std::string bytes = "the archive's bytes";
    const std::string good = key.sign(bytes, "Brindlow 0.19.0");
    std::string tampered = bytes;
    // Flips one bit and keeps the length: the space at index 3 (0x20) becomes an exclamation mark
    // (0x21).
    tampered[3] ^= 0x01;

    struct Case {
        const char* name;
        std::string bytes;
        std::string signature;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        { "good", bytes, good, "" },
        { "tampered byte", tampered, good, "verify: the signature does not match the file" },
        { "another key", bytes, other.sign(bytes, "Brindlow 0.19.0"),
            "verify: the signature was made with another key" },
        { "legacy", bytes, key.sign(bytes, "Brindlow 0.19.0", true), "verify: legacy signatures are not accepted" },
        { "changed trusted comment", bytes, replace_line(good, 2, "trusted comment: Brindlow 9.9.9"),
            "verify: the trusted comment does not match its signature" },
        { "global signature of another comment", bytes, replace_line(good, 3, line(key.sign(bytes, "other"), 3)),
            "verify: the trusted comment does not match its signature" },
        { "empty", bytes, "", "decode: a signature has four lines" },
        { "no trusted comment", bytes, replace_line(good, 2, "comment: Brindlow 0.19.0"),
            "decode: the third line is not a trusted comment" },
        { "short signature", bytes, replace_line(good, 1, "RUQ="), "decode: the signature is not base64 of 74 bytes" },
        { "not base64", bytes, replace_line(good, 3, "***"), "decode: the global signature is not base64" },
        { "no untrusted comment", bytes, replace_line(good, 0, "hello"),
            "decode: the first line is not an untrusted comment" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = check(c.bytes, c.signature, key.public_text());
        // Success needs a full comparison: every string starts with the empty string, so the
        // prefix test below would accept any failure.
        if (std::string(c.outcome).empty())
            EXPECT_EQ(outcome, "");
        else
            EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
    }
}

TEST(Signature, PublicKeyTextMustBeMinisigns) {
    const Key key;
    EXPECT_TRUE(update::decode_public_key(key.public_text()));
    // In turn: no text, too few bytes, a first line that is not an untrusted comment, a third
    // line, and a bad character. The last row keeps 55 of the 56 base64 characters that 42 bytes
    // take and adds "!", so the length is right and only the alphabet is broken.
    const std::string malformed[] = {
        "",
        replace_line(key.public_text(), 1, "RWQ="),
        replace_line(key.public_text(), 0, "comment"),
        key.public_text() + "extra\n",
        replace_line(key.public_text(), 1, key.public_text().substr(key.public_text().find('\n') + 1, 55) + "!"),
    };
    for (const auto& text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(update::decode_public_key(text));
    }
}

// A line ends without the carriage returns before its line feed, so a trusted comment reads back the same once
// written again, and a signature with CR LF line ends verifies.
TEST(Signature, LinesEndWithoutTheirCarriageReturns) {
    const Key key;
    const std::string bytes = "the archive's bytes";
    const std::string good = key.sign(bytes, "Brindlow 0.19.0");
    std::string crlf;
    for (char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(check(bytes, crlf, key.public_text()), "");

    // The first round strips three carriage returns; later rounds feed the result back in and must
    // still get "t". Only decoding is tested, since the changed comment no longer matches its
    // global signature.
    std::string comment = "t\r\r\r";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto signature = update::decode_signature(replace_line(good, 2, "trusted comment: " + comment));
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->trusted_comment, "t");
        comment = signature->trusted_comment;
    }
    const auto inner = update::decode_signature(replace_line(good, 2, "trusted comment: a\rb"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->trusted_comment, "a\rb");
}

// The format as the Debian minisign tool writes it, key and signature alike.
TEST(Signature, ReadsWhatTheMinisignToolWrites) {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "minisign is not installed";
    const support::Folder folder;
    const auto dir = folder.path().string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the tool runs.
    std::ofstream(folder.path() / "Brindlow-0.19.0.zip", std::ios::binary) << "archive bytes";
    // `-W` makes a key without a password, and input from /dev/null keeps a prompt from waiting
    // for a person.
    const std::string generate = "cd '" + dir + "' && minisign -G -W -p key.pub -s key.sec </dev/null >/dev/null";
    const std::string sign = "cd '" + dir
        + "' && minisign -S -s key.sec -m Brindlow-0.19.0.zip -t 'Brindlow 0.19.0' </dev/null >/dev/null";
    // `-x` gives the legacy signature its own file; without it the tool would write to the name
    // the first signature already has.
    const std::string sign_legacy = "cd '" + dir
        + "' && minisign -S -l -s key.sec -x legacy.minisig -m Brindlow-0.19.0.zip </dev/null >/dev/null";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    ASSERT_EQ(std::system(sign.c_str()), 0);
    ASSERT_EQ(std::system(sign_legacy.c_str()), 0);

    const auto key_text = support::read(folder.path() / "key.pub");
    const auto signature_text = support::read(folder.path() / "Brindlow-0.19.0.zip.minisig");
    EXPECT_EQ(check("archive bytes", signature_text, key_text), "");
    const auto signature = update::decode_signature(signature_text);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->trusted_comment, "Brindlow 0.19.0");
    EXPECT_EQ(check("archive bytez", signature_text, key_text), "verify: the signature does not match the file");
    const auto legacy = check("archive bytes", support::read(folder.path() / "legacy.minisig"), key_text);
    EXPECT_EQ(legacy.rfind("verify: legacy signatures are not accepted", 0), 0u) << legacy;
}

TEST(Quoted, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(update::quoted("Brindlow 0.18.9"), "\"Brindlow 0.18.9\"");
    EXPECT_EQ(update::quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // Tab and carriage return have short escapes, while other controls, 0x7f among them, are
    // written as hex in braces.
    EXPECT_EQ(update::quoted(std::string("t\tr\r\x1b\x7f", 6)), "\"t\\tr\\r\\u{1b}\\u{7f}\"");
}

} // namespace
