/*
 * Tests the SHA-256 and Ed25519 helpers. Digests come as hex text from a string or a file, and a
 * missing file throws EWebUpdateError. Signatures are made with key pairs from
 * testsupport::makeKeyPair and checked against the exact bytes signed. verifyEd25519 answers false
 * rather than throwing on bad input, while signEd25519 throws on any key that is not an Ed25519
 * private key.
 */
#include "platform/webupdate/Signature.h"

#include <gtest/gtest.h>

#include "platform/webupdate/WebUpdateError.h"
#include "support/UpdateRelease.h"

using namespace webupdate;

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    testsupport::TempDir folder;
    EXPECT_EQ(sha256FileHex(folder.write("f", "abc")), sha256Hex("abc"));
    EXPECT_THROW(sha256FileHex(folder.file("missing")), EWebUpdateError);
}

TEST(Ed25519, OnlyTheTrustedKeysSignatureOfTheExactBytesVerifies) {
    const auto trusted = testsupport::makeKeyPair();
    const auto other = testsupport::makeKeyPair();
    const std::string message = "[update]\r\nnewversion=5.2\r\n";
    const std::string signature = signEd25519(trusted.privatePem, message);
    // An Ed25519 signature is 64 raw bytes, not hex or base64.
    EXPECT_EQ(signature.size(), 64u);

    EXPECT_TRUE(verifyEd25519(trusted.publicPem, message, signature));
    EXPECT_FALSE(verifyEd25519(trusted.publicPem, message + " ", signature));
    EXPECT_FALSE(verifyEd25519(other.publicPem, message, signature));
    EXPECT_FALSE(verifyEd25519(trusted.publicPem, message, signEd25519(other.privatePem, message)));
    std::string flipped = signature;
    // This flips one bit in the middle of the signature.
    flipped[10] ^= 1;
    EXPECT_FALSE(verifyEd25519(trusted.publicPem, message, flipped));
    EXPECT_FALSE(verifyEd25519(trusted.publicPem, message, signature.substr(0, 63)));
    // An empty key gives false, not an exception.
    EXPECT_FALSE(verifyEd25519("", message, signature));
    EXPECT_FALSE(verifyEd25519(trusted.privatePem, message, signature));  // not a public key
}

TEST(Ed25519, SigningNeedsAnEd25519PrivateKey) {
    EXPECT_THROW(signEd25519("not a key", "m"), EWebUpdateError);
    EXPECT_THROW(signEd25519(testsupport::makeKeyPair().publicPem, "m"), EWebUpdateError);
}
