// The documents (README.md, HACKING.md, the man page) name only files and
// folders the tree has: every name under one of the tree's top folders is
// looked up, a name with a '*' in its last element must match at least one
// file, and a name with a placeholder (<area>, Xxx) is a pattern, not a file.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kDocuments[] = {"README.md", "HACKING.md", "tools/tarntool/tarntool.1.in"};
// A name of the tree: one of its top folders and what follows, not part of a
// longer name (build-windows/tests/ is the build's, not the tree's).
const std::regex kTreeName(R"((?:^|[^A-Za-z0-9_./\\-])((?:include|src|tools|tests|fuzz|bench|cmake|scripts)/)"
                           R"([A-Za-z0-9_.*/<>+-]*))");
const char* const kTrailingPunctuation = ".,:;)";
const char* const kPlaceholders[] = {"<", "Xxx"};

fs::path treeRoot()
{
    return fs::path(TEST_SOURCE_DIR).parent_path().parent_path();
}

// Whether a name whose last element holds one '*' matches a file of its folder.
bool globMatches(const fs::path& root, const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string folder = name.substr(0, slash);
    const std::string leaf = name.substr(slash + 1);
    const std::size_t star = leaf.find('*');
    const std::string head = leaf.substr(0, star), tail = leaf.substr(star + 1);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(root / folder, ec)) {
        const std::string file = e.path().filename().string();
        if (file.size() >= head.size() + tail.size() && file.compare(0, head.size(), head) == 0 &&
            file.compare(file.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

// The tree's names a document holds, each with its line number.
std::vector<std::pair<int, std::string>> treeNames(const std::string& text)
{
    std::vector<std::pair<int, std::string>> names;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ++number;
        for (std::sregex_iterator m(line.begin(), line.end(), kTreeName), last; m != last; ++m) {
            std::string name = (*m)[1].str();
            while (!name.empty() && std::string(kTrailingPunctuation).find(name.back()) != std::string::npos)
                name.pop_back();
            bool pattern = false;
            for (const char* p : kPlaceholders)
                pattern = pattern || name.find(p) != std::string::npos;
            if (!pattern)
                names.emplace_back(number, name);
        }
        start = end + 1;
    }
    return names;
}

} // namespace

TEST(DocumentNames, FindsNamesAndPatternsInAText)
{
    const auto names = treeNames("see `src/platform/FileSystem.h`, src/<area>/*.cpp and\n"
                                 "build-windows/tests/x (the build's), scripts/wine-run.\n");
    const std::vector<std::pair<int, std::string>> expected = {{1, "src/platform/FileSystem.h"},
                                                               {2, "scripts/wine-run"}};
    EXPECT_EQ(names, expected);
}

TEST(DocumentNames, EveryFileAndFolderTheDocumentsNameExists)
{
    const fs::path root = treeRoot();
    std::size_t checked = 0;
    for (const char* document : kDocuments) {
        SCOPED_TRACE(document);
        const std::string text = testsupport::readFile((root / document).string());
        ASSERT_FALSE(text.empty());
        for (const auto& [line, name] : treeNames(text)) {
            const bool found = name.find('*') != std::string::npos ? globMatches(root, name) : fs::exists(root / name);
            EXPECT_TRUE(found) << document << ":" << line << " names " << name << ", which the tree does not have";
            ++checked;
        }
    }
    // The documents name the tree's files in many places; none found would
    // mean the names are no longer recognised.
    EXPECT_GT(checked, 20u);
}
