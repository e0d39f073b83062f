// The memory reservation. Each reserving operation sets its budget from the
// platform's headroom once, right after it has released what it held.
#include <tarntools/report/MemoryEater.h>

#include "platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Occupies memory on purpose, in blocks that blocks_ owns until freeAll deletes them. The reserve
// methods first free what is held, so reservations don't add up, and then draw blocks from
// takeBlock against the budget. A failed piecewise reservation keeps the blocks it got until the
// next reservation, freeAll or the destructor.
constexpr int kPieceSize = 1000000;
constexpr std::size_t kBytesPerMegabyte = 1000000;
// A written byte that marks a page as used.
constexpr unsigned char kFill = 0xA5;

} // namespace

void MemoryEater::initMember()
{
    pieceSize_ = kPieceSize;
}

MemoryEater::MemoryEater()
{
    initMember();
}

MemoryEater::MemoryEater(int megabytes)
{
    initMember();
    if (!reservePieceWise(megabytes)) {
        // No destructor runs for an object whose constructor throws.
        freeAll();
        throw 1;
    }
}

MemoryEater::MemoryEater(const MemoryEater&)
{
    // A copy holds no blocks: each block has one owner, and sharing the pointers would delete them
    // twice.
    initMember();
}

MemoryEater& MemoryEater::operator=(const MemoryEater& other)
{
    if (this != &other) {
        freeAll();
        pieceSize_ = other.pieceSize_;
    }
    return *this;
}

MemoryEater::~MemoryEater()
{
    freeAll();
}

void MemoryEater::freeAll()
{
    while (!blocks_.empty())
        releaseLast();
}

void MemoryEater::releaseLast()
{
    delete[] blocks_.back().data;
    blocks_.pop_back();
}

char* MemoryEater::takeBlock(std::size_t size, std::size_t& budget)
{
    // The budget is checked before the allocation, since new may grant address space that no
    // memory backs yet; writing every byte then makes the system supply the pages.
    if (size > budget)
        return nullptr;
    char* block = new (std::nothrow) char[size];
    if (!block)
        return nullptr;
    std::memset(block, kFill, size);
    budget -= size;
    return block;
}

bool MemoryEater::reservePieceWise(int megabytes)
{
    freeAll();
    if (megabytes <= 0)
        return true;
    std::size_t budget = tarntools::platform::memoryHeadroom();
    const auto piece = static_cast<std::size_t>(pieceSize_);
    // Room for all pieces is made first, so that push_back doesn't reallocate while a block is not
    // yet in the list. With enough budget, 3 megabytes in pieces of 1000000 bytes reserve 4 slots.
    blocks_.reserve(std::min(static_cast<std::size_t>(megabytes) * kBytesPerMegabyte, budget) / piece + 1);
    double total = 0;
    while (true) {
        char* block = takeBlock(piece, budget);
        if (!block)
            return false;
        blocks_.push_back({block, piece});
        total += static_cast<double>(pieceSize_) / kBytesPerMegabyte;
        if (total >= megabytes)
            return true;
    }
}

bool MemoryEater::reserveSingleChunk(int megabytes)
{
    freeAll();
    if (megabytes < 0)
        return false;
    std::size_t budget = tarntools::platform::memoryHeadroom();
    const std::size_t size = static_cast<std::size_t>(megabytes) * kBytesPerMegabyte;
    blocks_.reserve(1);
    char* block = takeBlock(size, budget);
    if (!block)
        return false;
    blocks_.push_back({block, size});
    return true;
}

bool MemoryEater::reserveAllBut(int megabytes)
{
    freeAll();
    std::size_t budget = tarntools::platform::memoryHeadroom();
    const auto piece = static_cast<std::size_t>(pieceSize_);
    // Room for every piece the budget allows, so that the sequence need not grow
    // while memory is exhausted.
    blocks_.reserve(budget / piece);
    while (char* block = takeBlock(piece, budget))
        blocks_.push_back({block, piece});
    if (megabytes <= 0)
        return true;
    double givenBack = 0;
    while (!blocks_.empty()) {
        releaseLast();
        givenBack += static_cast<double>(pieceSize_) / kBytesPerMegabyte;
        // Running out of blocks is a failure even if the amount was just reached: of 10
        // one-megabyte pieces, 3 can be given back and 7 stay, but asking for 10 returns false.
        if (blocks_.empty())
            return false;
        if (givenBack >= megabytes)
            return true;
    }
    return false;
}

bool MemoryEater::burnAllBut(int megabytes)
{
    const bool result = reserveAllBut(megabytes);
    // Empties the list without deleting, so the blocks stay allocated for the rest of the process
    // and reservedBytes() returns 0.
    blocks_.clear();
    return result;
}

std::size_t MemoryEater::blockCount() const
{
    return blocks_.size();
}

std::size_t MemoryEater::reservedBytes() const
{
    std::size_t bytes = 0;
    for (const Block& block : blocks_)
        bytes += block.size;
    return bytes;
}
