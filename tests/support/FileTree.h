// A folder tree as the tests write and compare it: relative names in UTF-8
// joined by '/' (a folder's ending in '/'), each with its content.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport {

using FileTree = std::map<std::string, std::string>;

// The relative UTF-8 name below the folder top.
inline std::filesystem::path pathOf(const std::filesystem::path& top, const std::string& relative)
{
    return top / std::filesystem::u8path(relative);
}

// Writes the tree's folders and files below top, made when missing.
inline void writeTree(const std::filesystem::path& top, const FileTree& tree)
{
    std::filesystem::create_directories(top);
    for (const auto& [name, content] : tree) {
        if (name.back() == '/') {
            std::filesystem::create_directories(pathOf(top, name.substr(0, name.size() - 1)));
            continue;
        }
        std::ofstream out(pathOf(top, name), std::ios::binary);
        out << content;
    }
}

// The tree as it is on disk below top; empty when top is not there.
inline FileTree readTree(const std::filesystem::path& top)
{
    FileTree tree;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = std::filesystem::relative(it->path(), top).generic_u8string();
        if (it->is_directory()) {
            tree[name + "/"] = "";
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        tree[name] = content.str();
    }
    return tree;
}

// The names whose entries differ between two trees; empty when none.
inline std::string differences(const FileTree& expected, const FileTree& actual)
{
    std::string names;
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            names += "missing " + name + "; ";
        else if (found->second != content)
            names += "differs " + name + " (" + std::to_string(found->second.size()) + " bytes); ";
    }
    for (const auto& entry : actual)
        if (!expected.count(entry.first))
            names += "extra " + entry.first + "; ";
    return names;
}

// The same against the tree on disk below top.
inline std::string differences(const FileTree& expected, const std::filesystem::path& top)
{
    return differences(expected, readTree(top));
}

} // namespace testsupport
