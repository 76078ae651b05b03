/*
 * Computes SHA-256 sums as lower-case hex, and makes and checks Ed25519 signatures through
 * OpenSSL's EVP interface. Sha256 wraps one digest context that takes bytes in chunks and is
 * finalized by hex(); the three sum functions feed it from memory, a stream or a descriptor.
 * readEd25519Key parses PEM text and turns away keys of any other algorithm. Both signature
 * functions use it before a one-shot EVP sign or verify with no separate digest, as Ed25519
 * requires. unique_ptr deleters free every OpenSSL object on return or throw.
 */
#include "platform/webupdate/Signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>

#include "platform/webupdate/DurableFiles.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

enum class KeyKind { Public, Private };

// Returns null both when the PEM does not parse and when it holds another kind of key, so callers
// treat the two cases alike.
KeyPtr readEd25519Key(std::string_view pem, KeyKind kind) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return nullptr;
    KeyPtr key(kind == KeyKind::Public ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)
                                       : PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

// High nibble first: the byte 0xAB gives "ab", so the 32 bytes of a SHA-256 sum give 64 digits.
std::string toHex(const unsigned char* bytes, unsigned length) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 15];
    }
    return text;
}

class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            throw EWebUpdateError("SHA-256 is not available");
    }
    void add(const char* bytes, std::size_t length) { EVP_DigestUpdate(context_.get(), bytes, length); }
    // Finalizes the context, so one Sha256 yields one sum; length is the digest's actual size.
    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned length = 0;
        EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
        return toHex(digest.data(), length);
    }

private:
    MdContextPtr context_;
};

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    Sha256 sum;
    sum.add(bytes.data(), bytes.size());
    return sum.hex();
}

std::string sha256FileHex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EWebUpdateError("Cannot read " + path);
    Sha256 sum;
    std::array<char, 65536> buffer{};
    // The last read may fill only part of the buffer and set eof and fail, but gcount still counts
    // those bytes, so they are summed before the loop ends.
    while (in) {
        in.read(buffer.data(), buffer.size());
        sum.add(buffer.data(), std::size_t(in.gcount()));
    }
    // bad() tells a read error apart from the end of the file, which also ends the loop.
    if (in.bad()) throw EWebUpdateError("Cannot read " + path);
    return sum.hex();
}

std::string sha256FileHex(int file, const std::string& path) {
    // The sum always covers the whole file from byte 0, whatever the offset was.
    if (::lseek(file, 0, SEEK_SET) != 0) throw EWebUpdateError(failedStep("Cannot read " + path, errno));
    Sha256 sum;
    std::array<char, 65536> buffer{};
    while (true) {
        const ssize_t count = ::read(file, buffer.data(), buffer.size());
        // An interrupted read is retried; a count of 0 is the end of the file.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw EWebUpdateError(failedStep("Cannot read " + path, errno));
        if (count == 0) return sum.hex();
        sum.add(buffer.data(), std::size_t(count));
    }
}

bool verifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signature) {
    const KeyPtr key = readEd25519Key(publicKeyPem, KeyKind::Public);
    if (!key) return false;
    MdContextPtr context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 hashes internally and works only through the one-shot
    // call below. Every failure, from the key on, gives false rather than a throw.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string signEd25519(std::string_view privateKeyPem, std::string_view message) {
    const KeyPtr key = readEd25519Key(privateKeyPem, KeyKind::Private);
    if (!key) throw EWebUpdateError("The signing key is not an Ed25519 private key");
    MdContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw EWebUpdateError("Cannot sign with the key");
    std::size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    // The first call, with no buffer, asks for the signature's length; the second writes it, and
    // resize keeps only the length it reports.
    if (EVP_DigestSign(context.get(), nullptr, &length, bytes, message.size()) != 1)
        throw EWebUpdateError("Cannot sign with the key");
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes,
                       message.size()) != 1)
        throw EWebUpdateError("Cannot sign with the key");
    signature.resize(length);
    return signature;
}

}  // namespace webupdate
