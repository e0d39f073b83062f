// The main of every test program: sockets are started first, as in any
// program that uses the library (the library never starts them itself).
#include "platform/SocketStartup.h"

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv)
{
    const tarntools::platform::SocketStartup sockets;
    if (!sockets.ok()) {
        std::cerr << sockets.failure() << "\n";
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
