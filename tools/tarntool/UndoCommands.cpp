// tarntool undo: reading undo files.
#include "Commands.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/undo/QuickXML.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace tarntool {
namespace {

// Prints an undo file as text, one line per step. The command's callback hands the file name to
// showUndoFile(), which loads the XML, looks for the root element and passes each child to
// showStep(), which calls itself for group members. A file that cannot be loaded or lacks the root
// ends in a Failure before any step is printed.
const char* const kRootElement = "UndoList";
const char* const kNameKey = "name";
const char* const kMessageKey = "message";
const char* const kIndent = "    ";

// A value between double quotes, with quotes, backslashes and control
// characters escaped so that every step stays on one line.
std::string quoted(const std::string& value)
{
    std::string out = "\"";
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and pass the
    // test below 0x20; this way UTF-8 text stays unchanged.
    for (unsigned char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// One line per step: index, kind, message, the other attributes; a group's
// members follow, indented one level deeper, numbered below the group's index.
void showStep(const TiXmlElement& step, const std::string& index, int depth)
{
    QuickXML text;
    std::string line;
    for (int i = 0; i < depth; ++i)
        line += kIndent;
    line += index + "  " + text.getAttribut(&step, kNameKey);
    line += "  " + quoted(text.getAttribut(&step, kMessageKey));
    for (const TiXmlAttribute* a = step.FirstAttribute(); a != nullptr; a = a->Next()) {
        // A std::string, so that the comparisons with the keys below compare text and not
        // pointers.
        const std::string name = a->Name();
        if (name != kNameKey && name != kMessageKey)
            line += "  " + name + "=" + quoted(text.getAttribut(&step, a->Name()));
    }
    std::cout << line << "\n";
    int member = 0;
    // The second member of step 3 is "3.2" and its own first member "3.2.1". The parent's line is
    // already out, so members follow it.
    for (const TiXmlElement* child = step.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        showStep(*child, index + "." + std::to_string(++member), depth + 1);
}

void showUndoFile(const std::string& file)
{
    std::wstring path;
    tarnsdll::TarnConvert::CP_to_UTF16(file.c_str(), path);
    TiXmlDocument doc;
    if (!tarntools::LoadFile(doc, path.c_str(), TIXML_ENCODING_UNKNOWN)) {
        // Any other error means the file was opened but its content was not accepted; the position
        // is added only when a row is known.
        if (doc.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE) {
            std::string where;
            if (doc.ErrorRow() > 0)
                where = " (line " + std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol()) + ")";
            throw Failure("cannot read " + file + ": " + doc.ErrorDesc() + where);
        }
        std::error_code ec;
        // The error_code form does not throw, so a failing query still ends in one of the messages
        // below. Existence is tested first, as a missing file is not a regular one either.
        const auto status = std::filesystem::status(localPath(file), ec);
        if (!std::filesystem::exists(status))
            throw Failure("cannot read " + file + ": no such file");
        if (!std::filesystem::is_regular_file(status))
            throw Failure("cannot read " + file + ": not a regular file");
        throw Failure("cannot read " + file + ": the file cannot be opened");
    }
    const TiXmlElement* root = doc.FirstChildElement(kRootElement);
    if (root == nullptr)
        throw Failure("cannot read " + file + ": not an undo file (no " + kRootElement + " element)");
    // Counts top-level steps only: a group with three members adds one. An empty list prints "0
    // steps".
    int step = 0;
    for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
        showStep(*e, std::to_string(++step), 0);
    std::cout << step << (step == 1 ? " step" : " steps") << "\n";
}

} // namespace

void addUndoCommands(CLI::App& app)
{
    auto* undo = app.add_subcommand("undo", "Undo files of the application");
    undo->require_subcommand(1);

    auto* show = undo->add_subcommand("show", "List the steps of an undo file, oldest first, group members indented");
    // Static because the parser writes to it and the callback reads it after this function has
    // returned.
    static std::string file;
    show->add_option("FILE", file, "The undo file")->required();
    show->callback([] { showUndoFile(file); });
}

} // namespace tarntool
