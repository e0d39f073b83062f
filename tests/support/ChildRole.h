// Separate processes for tests whose point is more than one process: the test
// program runs itself again with kChildRoleOption, a role's name and the role's
// arguments, and that run does the role's work instead of the tests
// (support/TestMain.cpp). Roles are registered by the test files that use them.
#pragma once

#include <tarntools/core/TarnConvert.h>

#include "platform/ChildProcess.h"
#include "platform/FileSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline constexpr const char* kChildRoleOption = "--tarntools-test-child";

// The work of a child: takes the role's arguments, returns the exit code.
using ChildRole = std::function<int(const std::vector<std::string>& arguments)>;

inline std::map<std::string, ChildRole>& childRoles()
{
    static std::map<std::string, ChildRole> roles;
    return roles;
}

// Registers a role at start-up: a namespace-scope object of a test file.
struct ChildRoleRegistration {
    ChildRoleRegistration(const std::string& name, ChildRole role) { childRoles()[name] = std::move(role); }
};

// When the command line asks for a role, runs it and sets exitCode (2 for a
// role nobody registered); false when the program runs its tests.
inline bool runChildRole(int argc, char** argv, int& exitCode)
{
    if (argc < 3 || std::string(argv[1]) != kChildRoleOption)
        return false;
    const auto role = childRoles().find(argv[2]);
    exitCode = role == childRoles().end() ? 2 : role->second(std::vector<std::string>(argv + 3, argv + argc));
    return true;
}

// Starts this test program again in the role; its standard output comes back
// through the child's readLine, its standard error goes to errorFile.
inline std::unique_ptr<tarntools::platform::ChildProcess>
startChildRole(const std::string& role, const std::vector<std::string>& arguments, const std::string& errorFile)
{
    std::string self;
    tarnsdll::TarnConvert::UTF16_to_UTF8(tarntools::platform::executableName(), self);
    std::vector<std::string> command{self, kChildRoleOption, role};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<tarntools::platform::ChildProcess>(command, errorFile);
}

} // namespace testsupport
