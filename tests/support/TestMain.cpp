// The main of every test program: sockets are started first, as in any
// program that uses the library (the library never starts them itself). A run
// asked to play a child's role (support/ChildRole.h) does that instead.
#include "platform/SocketStartup.h"
#include "support/ChildRole.h"

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv)
{
    const tarntools::platform::SocketStartup sockets;
    if (!sockets.ok()) {
        std::cerr << sockets.failure() << "\n";
        return 1;
    }
    int exitCode = 0;
    if (testsupport::runChildRole(argc, argv, exitCode))
        return exitCode;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
