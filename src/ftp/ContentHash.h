// The hash of a file's bytes by the algorithm a server named for its own
// copy: SHA-512, SHA-256, SHA-1 and MD5 through OpenSSL, CRC32 (the one of
// zip and XCRC) by the library's own table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nsFTP::parts {

class ContentHash
{
public:
    // Valid() is false for an algorithm not in the list.
    explicit ContentHash(const std::string& algorithm);
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    bool Valid() const { return m_crc || m_context != nullptr; }
    void Add(const char* data, std::size_t size);
    // The hash in lower-case hex digits; the object is spent afterwards.
    std::string Hex();

    // The hash of a whole local file; empty when it cannot be read or the
    // algorithm is not known.
    static std::string OfFile(const std::wstring& name, const std::string& algorithm);

private:
    struct Context;
    Context* m_context = nullptr;
    bool m_crc = false;
    std::uint32_t m_crcValue = 0xFFFFFFFFu;
};

} // namespace nsFTP::parts
