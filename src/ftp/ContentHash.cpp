// File hashes for the comparison of a local file with a server's copy.
#include "ftp/ContentHash.h"

#include "platform/FileAccess.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <vector>

namespace nsFTP::parts {
namespace {

// The server's names of the algorithms, and OpenSSL's.
const struct {
    const char* algorithm;
    const char* openssl; // null: CRC32, the library's own
} kAlgorithms[] = {
    {"SHA-512", "SHA512"}, {"SHA-256", "SHA256"}, {"SHA-1", "SHA1"}, {"MD5", "MD5"}, {"CRC32", nullptr},
};

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u; // reflected, as zip and XCRC use it
constexpr std::size_t kReadPiece = 1u << 20;

// Entry i is the value i carried through eight shift steps, so that Add can take a whole byte with
// one lookup. For i = 0x80 seven steps shift the bit down to 1 and the eighth yields the
// polynomial itself, so table[0x80] is 0xEDB88320.
std::array<std::uint32_t, 256> crcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? kCrcPolynomial ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

struct ContentHash::Context {
    EVP_MD_CTX* digest = nullptr;
};

ContentHash::ContentHash(const std::string& algorithm)
{
    // The name must match a row exactly, case included: "sha-256" finds none, m_crc and m_context
    // stay unset and Valid() is false.
    for (const auto& row : kAlgorithms) {
        if (algorithm != row.algorithm)
            continue;
        if (row.openssl == nullptr) {
            m_crc = true;
            return;
        }
        const EVP_MD* md = EVP_get_digestbyname(row.openssl);
        EVP_MD_CTX* digest = md != nullptr ? EVP_MD_CTX_new() : nullptr;
        if (digest != nullptr && EVP_DigestInit_ex(digest, md, nullptr) == 1) {
            m_context = new Context{digest};
            return;
        }
        // Reached with a null digest or one that could not be started; EVP_MD_CTX_free accepts
        // null. The object stays invalid.
        EVP_MD_CTX_free(digest);
        return;
    }
}

ContentHash::~ContentHash()
{
    if (m_context != nullptr)
        EVP_MD_CTX_free(m_context->digest);
    delete m_context;
}

void ContentHash::Add(const char* data, std::size_t size)
{
    if (m_crc) {
        // Built at the first CRC32 use and shared by later objects.
        static const std::array<std::uint32_t, 256> table = crcTable();
        for (std::size_t i = 0; i < size; ++i)
            m_crcValue = table[(m_crcValue ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (m_crcValue >> 8);
    } else if (m_context != nullptr) {
        EVP_DigestUpdate(m_context->digest, data, size);
    }
}

std::string ContentHash::Hex()
{
    std::vector<unsigned char> bytes;
    if (m_crc) {
        // The closing inversion of the CRC; with no bytes added the start value 0xFFFFFFFF turns
        // into 0, printed as "00000000". The bytes go out highest first.
        const std::uint32_t value = m_crcValue ^ 0xFFFFFFFFu;
        bytes = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                 static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    } else if (m_context != nullptr) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestFinal_ex(m_context->digest, out, &n) != 1)
            return std::string();
        bytes.assign(out, out + n);
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        // High half first: 0xAF becomes "af". An object without an algorithm has no bytes and
        // gives an empty text.
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0Fu];
    }
    return hex;
}

std::string ContentHash::OfFile(const std::wstring& name, const std::string& algorithm)
{
    ContentHash hash(algorithm);
    if (!hash.Valid())
        return std::string();
    std::FILE* file = tarntools::platform::openRegularFileForReading(name.c_str());
    if (file == nullptr)
        return std::string();
    std::vector<char> buffer(kReadPiece);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        hash.Add(buffer.data(), got);
    // fread returns 0 at the end of the file and on an error alike, so the stream is asked before
    // it is closed. Without this the hash of a partly read file would pass for that of the whole.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? std::string() : hash.Hex();
}

} // namespace nsFTP::parts
