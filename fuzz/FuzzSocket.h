// A socket of the fuzz targets: it plays the fuzzer's bytes as everything the
// server says, in pieces of a chosen size, and swallows what the client sends.
// When the bytes run out the server either closes or falls silent.
#pragma once

#include <tarntools/sockets/BlockingSocket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// Simulates a connection wholly in memory, ignoring timeouts, so a run neither touches the network
// nor waits. Its state is a read position in the server's bytes and a handle that is 0 while
// closed: Create must come before Write or Receive, which otherwise throw. Create and Close leave
// the position alone, so a reopened socket goes on where the last read stopped.
class FuzzSocket : public nsSocket::IBlockingSocket
{
public:
    FuzzSocket(std::string serverBytes, std::size_t piece, bool silentAtEnd)
        : bytes_(std::move(serverBytes)), piece_(std::max<std::size_t>(piece, 1)), silentAtEnd_(silentAtEnd)
    {}

    // The new socket is closed and has no bytes; once created, its first Receive returns 0.
    nsSocket::IBlockingSocket* CreateInstance() const override { return new FuzzSocket(std::string(), 1, false); }
    void Create(int) override { handle_ = 3; }
    void Connect(const sockaddr*) const override {}
    void Bind(const sockaddr*) const override {}
    void Listen() const override {}
    void Cleanup() override { handle_ = 0; }
    bool Accept(nsSocket::IBlockingSocket&, sockaddr*) const override { return false; }
    void Close() override { handle_ = 0; }
    int Write(const char*, int nSize, int) const override
    {
        if (handle_ == 0)
            throw nsSocket::CBlockingSocketException("Send");
        return nSize;
    }
    int Receive(char* pch, int nSize, int) const override
    {
        if (handle_ == 0)
            throw nsSocket::CBlockingSocketException("Receive");
        if (pos_ >= bytes_.size()) {
            if (silentAtEnd_)
                throw nsSocket::CBlockingSocketException("Receive timeout");
            return 0;
        }
        // The smallest of three limits: 10 bytes in pieces of 4 reach a large buffer as 4, 4 and
        // 2. A negative nSize becomes 0 before the cast, which would otherwise turn it into a huge
        // count.
        const std::size_t n = std::min({piece_, static_cast<std::size_t>(std::max(nSize, 0)), bytes_.size() - pos_});
        bytes_.copy(pch, n, pos_);
        pos_ += n;
        return static_cast<int>(n);
    }
    void GetSockAddr(sockaddr* psa) const override
    {
        const nsSocket::CSockAddr local(0x7F000001UL, 40000);
        *psa = local;
    }
    operator SOCKET() const override { return handle_; }
    bool CheckReadability() const override { return pos_ < bytes_.size(); }
    nsSocket::CSockAddr GetHostByName(const char*, unsigned short ushPort) override
    {
        return nsSocket::CSockAddr(0x7F000001UL, ushPort);
    }
    const char* GetHostByAddr(const sockaddr*) override { return "localhost"; }

private:
    std::string bytes_;
    std::size_t piece_;
    bool silentAtEnd_;
    // Mutable because Receive is const in the interface, yet must advance the position.
    mutable std::size_t pos_ = 0;
    SOCKET handle_ = 0;
};
