// Takes memory away from the rest of the process, for tests of low-memory paths.
#pragma once

#include <tarntools/Export.h>

#include <cstddef>
#include <vector>

// Memory is counted in megabytes of 1,000,000 bytes and reserved in pieces of one
// megabyte (one block for reserveSingleChunk). Every byte reserved is written to,
// so it is really taken even where the system hands out memory lazily; and no
// reservation goes beyond what the process can really have (its resource limits,
// its control group's limit and the memory the system has available), so it
// never wakes the system's out-of-memory killer. Memory beyond that bound counts
// as memory that cannot be had.
//
// Every reserving operation first releases what the object held. While it holds
// all the memory it could get, allocations elsewhere in the process fail.
class TARNTOOLS_API MemoryEater
{
public:
    // Nothing reserved.
    MemoryEater();
    // Reserves megabytes as reservePieceWise does; when they cannot be had, gives
    // back what it took and throws the int 1.
    explicit MemoryEater(int megabytes);
    // A copy starts with nothing reserved: blocks belong to one object only.
    MemoryEater(const MemoryEater& other);
    // Releases what this object held; it then holds nothing.
    MemoryEater& operator=(const MemoryEater& other);
    ~MemoryEater();

    // Releases every block.
    void freeAll();

    // Reserves the megabytes in pieces. Nothing for 0 or less (true). False when
    // a piece cannot be had; the pieces taken so far stay reserved.
    bool reservePieceWise(int megabytes);
    // Reserves the megabytes as one block; 0 reserves an empty block. False, with
    // nothing reserved, when the block cannot be had or the amount is negative.
    bool reserveSingleChunk(int megabytes);
    // Reserves pieces until no more can be had, then gives back megabytes of them
    // from the newest. True when that much could be given back (or megabytes is 0
    // or less: everything stays reserved); false when giving it back emptied the
    // reservation.
    bool reserveAllBut(int megabytes);
    // As reserveAllBut, then forgets the blocks without releasing them: the memory
    // stays taken until the process ends.
    bool burnAllBut(int megabytes);

    // What the object holds now: its blocks, and their bytes.
    std::size_t blockCount() const;
    std::size_t reservedBytes() const;

private:
    void initMember();
    // A block of the size, written to, or null when it would exceed the budget
    // or the allocation fails; a block taken is counted against the budget.
    char* takeBlock(std::size_t size, std::size_t& budget);
    void releaseLast();

    struct Block {
        char* data;
        std::size_t size;
    };

    int pieceSize_;
    std::vector<Block> blocks_;
};
