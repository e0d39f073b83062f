// The generated version header, the library's version() and tarntool's --version.
#include <tarntools/Version.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, MacrosAndLibraryAgree)
{
    const std::string parts = std::to_string(TARNTOOLS_VERSION_MAJOR) + "." + std::to_string(TARNTOOLS_VERSION_MINOR) +
                              "." + std::to_string(TARNTOOLS_VERSION_PATCH);
    EXPECT_EQ(parts, TARNTOOLS_VERSION_STRING);
    // Two decimal digits each for minor and patch: 1.2.3 would give 10203. The numbers keep the
    // order of the versions as long as both stay below 100.
    EXPECT_EQ(TARNTOOLS_VERSION_NUMBER,
              TARNTOOLS_VERSION_MAJOR * 10000 + TARNTOOLS_VERSION_MINOR * 100 + TARNTOOLS_VERSION_PATCH);
    EXPECT_EQ(std::string(tarntools::version()), TARNTOOLS_VERSION_STRING);
    EXPECT_EQ(std::string(TARNTOOLS_VERSION_STRING), TARNTOOLS_PROJECT_VERSION);
}

// Only the start of the first line is compared, so tarntool may print more after the version.
// Without a line feed the whole output is taken as the first line.
TEST(Version, TarntoolNamesItsVersionFirst)
{
    const auto r = testsupport::tarntool("--version");
    EXPECT_EQ(r.exitCode, 0);
    const std::string expected = std::string("tarntool ") + TARNTOOLS_VERSION_STRING;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')).substr(0, expected.size()), expected) << r.out;
}
