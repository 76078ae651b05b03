#pragma once
// SHA-256 sums and detached Ed25519 signatures (OpenSSL). Keys are PEM
// files as `openssl genpkey -algorithm ed25519` and `openssl pkey -pubout`
// write them; a signature is the raw 64 bytes.
#include <string>
#include <string_view>

namespace webupdate {

// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The sum of a file's bytes; throws EWebUpdateError when it cannot be read.
std::string sha256FileHex(const std::string& path);
// The same for an open file, read from its start (path names it in the
// message).
std::string sha256FileHex(int file, const std::string& path);

// True only for a valid signature of message by the public key (PEM text).
// A key that is not an Ed25519 public key verifies nothing.
bool verifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signature);
// Signs message with the private key (PEM text); throws EWebUpdateError
// when the key is not an Ed25519 private key.
std::string signEd25519(std::string_view privateKeyPem, std::string_view message);

}  // namespace webupdate
