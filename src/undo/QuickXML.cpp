// UTF-8 text in TinyXML documents, and the documents by UTF-16 path.
#include <tarntools/undo/QuickXML.h>

#include <tarntools/core/TarnConvert.h>

#include "platform/FileAccess.h"
#include "undo/XmlLimits.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

using tarnsdll::TarnConvert;

namespace {

std::string utf8FromCP(const char* text)
{
    std::string out;
    TarnConvert::CP_to_UTF8(text, out);
    return out;
}

std::string utf8FromUtf16(const wchar_t* text)
{
    std::string out;
    TarnConvert::UTF16_to_UTF8(text, out);
    return out;
}

// TinyXML asserts on an empty attribute name.
void setAttribute(TiXmlElement* e, const std::string& name, const std::string& value)
{
    if (!name.empty())
        e->SetAttribute(name, value);
}

} // namespace

void QuickXML::setAttributeUTF8(TiXmlElement* e, const char* name, const char* value)
{
    if (e != nullptr && name != nullptr && value != nullptr)
        setAttribute(e, utf8FromCP(name), utf8FromCP(value));
}

void QuickXML::setAttributeUTF8(TiXmlElement* e, const wchar_t* name, const wchar_t* value)
{
    if (e != nullptr && name != nullptr && value != nullptr)
        setAttribute(e, utf8FromUtf16(name), utf8FromUtf16(value));
}

void QuickXML::setAttributeUTF8(TiXmlElement* e, const char* name, const wchar_t* value)
{
    if (e != nullptr && name != nullptr && value != nullptr)
        setAttribute(e, utf8FromCP(name), utf8FromUtf16(value));
}

void QuickXML::setAttributeUTF8(TiXmlElement* e, const wchar_t* name, const char* value)
{
    if (e != nullptr && name != nullptr && value != nullptr)
        setAttribute(e, utf8FromUtf16(name), utf8FromCP(value));
}

TiXmlText QuickXML::setXMLTextUTF8(const wchar_t* text)
{
    return TiXmlText(text == nullptr ? std::string() : utf8FromUtf16(text));
}

TiXmlText QuickXML::setXMLTextUTF8(const char* text)
{
    return TiXmlText(utf8FromCP(text));
}

const wchar_t* QuickXML::holdUtf8(const char* utf8)
{
    buffer.clear();
    if (utf8 != nullptr) {
        std::wstring wide;
        TarnConvert::UTF8_to_UTF16(utf8, wide);
        buffer = wide;
    }
    return buffer.w_str();
}

const wchar_t* QuickXML::getAttributW(const TiXmlElement* e, const char* name)
{
    return holdUtf8(e != nullptr && name != nullptr ? e->Attribute(name) : nullptr);
}

const wchar_t* QuickXML::getTextW(const TiXmlElement* e)
{
    return holdUtf8(e != nullptr ? e->GetText() : nullptr);
}

const wchar_t* QuickXML::getValueW(const TiXmlNode* n)
{
    return holdUtf8(n != nullptr ? n->Value() : nullptr);
}

const wchar_t* QuickXML::getValueW(const TiXmlElement* e)
{
    return getValueW(static_cast<const TiXmlNode*>(e));
}

const char* QuickXML::getAttribut(const TiXmlElement* e, const char* name)
{
    getAttributW(e, name);
    return buffer.c_str();
}

const char* QuickXML::getText(const TiXmlElement* e)
{
    getTextW(e);
    return buffer.c_str();
}

const char* QuickXML::getValue(const TiXmlNode* n)
{
    getValueW(n);
    return buffer.c_str();
}

const char* QuickXML::getValue(const TiXmlElement* e)
{
    return getValue(static_cast<const TiXmlNode*>(e));
}

namespace tarntools {
namespace {

constexpr std::size_t kReadPastEnd = 8;
constexpr std::size_t kReadChunk = 1 << 16;

bool readAll(std::FILE* file, std::string& text)
{
    std::vector<char> chunk(kReadChunk);
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
        text.append(chunk.data(), n);
    return std::ferror(file) == 0;
}

// CR LF and a lone CR become LF, as TinyXML's own file loading leaves them.
void unifyLineEnds(std::string& text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[out++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
}

bool startsAt(const std::string& t, std::size_t i, const char* word, bool ignoreCase = false)
{
    for (std::size_t k = 0; word[k] != '\0'; ++k) {
        if (i + k >= t.size())
            return false;
        const unsigned char a = static_cast<unsigned char>(t[i + k]);
        const unsigned char b = static_cast<unsigned char>(word[k]);
        if (a != b && !(ignoreCase && std::tolower(a) == std::tolower(b)))
            return false;
    }
    return true;
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads an XML declaration of the plain form <?xml name="value" ...?> whose
// names are version, encoding and standalone and whose values hold plain ASCII
// text; i is at its '<'. Gives the index of its final '>' and its encoding, or
// npos for any other form.
std::size_t plainDeclaration(const std::string& t, std::size_t i, std::string& encodingName)
{
    static const char* const kNames[] = {"version", "encoding", "standalone"};
    encodingName.clear();
    i += 5;
    for (;;) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n'))
            ++i;
        if (startsAt(t, i, "?>"))
            return i + 1;
        std::size_t end = i;
        while (end < t.size() && isAsciiLetter(static_cast<unsigned char>(t[end])))
            ++end;
        const std::string name = t.substr(i, end - i);
        if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames) || end + 1 >= t.size() ||
            t[end] != '=' || (t[end + 1] != '"' && t[end + 1] != '\''))
            return std::string::npos;
        const char quote = t[end + 1];
        std::size_t v = end + 2;
        std::string value;
        while (v < t.size() && t[v] != quote) {
            const unsigned char c = static_cast<unsigned char>(t[v]);
            if (c < 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '&')
                return std::string::npos;
            value += t[v++];
        }
        if (v >= t.size())
            return std::string::npos;
        if (name == "encoding")
            encodingName = value;
        i = v + 1;
    }
}

// Whether TinyXML's parser, given the text and the encoding, stays within
// limit levels of nested elements. An upper bound: every '<' that could start
// an element counts as one level more wherever it stands outside comments and
// CDATA sections (also inside quoted values, which valid XML keeps free of
// '<'), and a level ends
// only where TinyXML's reader ends an element (an end tag in element text, or
// "/>" inside a start tag outside its quoted values). Comments, CDATA,
// declarations, other "<!" and "<?" nodes, quoted values and, in UTF-8 mode,
// the bytes TinyXML takes as one character are stepped over as it steps over
// them. What the scan cannot follow exactly (a declaration of another form)
// counts as too deep.
//
// The same scan bounds the attributes of each element: every '=' inside a
// start tag outside its quoted values counts as one (TinyXML reads no
// attribute without one), and more than the limit of them is refused.
bool withinLimits(const std::string& t, TiXmlEncoding encoding)
{
    const int limit = xmllimits::kMaxNesting;
    const auto opensElement = [&t](std::size_t i) {
        return t[i] == '<' && i + 1 < t.size() && t[i + 1] != '/' && t[i + 1] != '!' && t[i + 1] != '?';
    };
    int opens = 0;
    std::size_t equalSigns = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        opens += opensElement(i);
        equalSigns += t[i] == '=';
    }
    if (opens <= limit && equalSigns <= static_cast<std::size_t>(xmllimits::kMaxAttributes))
        return true;

    bool utf8 = encoding == TIXML_ENCODING_UTF8;
    bool encodingKnown = encoding != TIXML_ENCODING_UNKNOWN;
    if (!encodingKnown && startsAt(t, 0, "\xEF\xBB\xBF")) {
        utf8 = true;
        encodingKnown = true;
    }
    enum class In { Text, StartTag, Quoted, EndTag, Comment, CData, Other } in = In::Text;
    char quote = '\0';
    int depth = 0;
    int attributes = 0;          // of the start tag being read
    std::size_t inCharacter = 0; // bytes left of a UTF-8 character TinyXML takes whole
    const auto close = [&depth] { depth = depth > 0 ? depth - 1 : 0; };
    const auto characterLength = [&](std::size_t i) -> std::size_t {
        return utf8 ? static_cast<std::size_t>(TiXmlBase::utf8ByteTable[static_cast<unsigned char>(t[i])]) : 1;
    };

    for (std::size_t i = 0; i < t.size(); ++i) {
        if (in != In::Comment && in != In::CData && opensElement(i) && ++depth > limit)
            return false;
        if (inCharacter > 0) {
            --inCharacter;
            continue;
        }
        const char c = t[i];
        if (c == '\0')
            return true; // TinyXML's reader stops where it meets a NUL
        switch (in) {
        case In::Text:
            if (c != '<') {
                inCharacter = characterLength(i) - 1;
            } else if (startsAt(t, i, "</")) {
                close();
                in = In::EndTag;
                ++i;
            } else if (startsAt(t, i, "<?xml", true)) {
                std::string encodingName;
                const std::size_t end = plainDeclaration(t, i, encodingName);
                if (end == std::string::npos || (!encodingKnown && depth > 0))
                    return false;
                if (!encodingKnown) {
                    // The first declaration of the document fixes the encoding.
                    utf8 = encodingName.empty() || startsAt(encodingName, 0, "UTF-8", true) ||
                           startsAt(encodingName, 0, "UTF8", true);
                    encodingKnown = true;
                }
                i = end;
            } else if (startsAt(t, i, "<!--")) {
                in = In::Comment;
                i += 3;
            } else if (startsAt(t, i, "<![CDATA[")) {
                in = In::CData;
                i += 8;
            } else if (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) >= 0x7F ||
                                            isAsciiLetter(static_cast<unsigned char>(t[i + 1])) || t[i + 1] == '_')) {
                in = In::StartTag;
                attributes = 0;
            } else {
                in = In::Other;
            }
            break;
        case In::StartTag:
            if (c == '=' && ++attributes > xmllimits::kMaxAttributes)
                return false;
            if (c == '"' || c == '\'') {
                quote = c;
                in = In::Quoted;
            } else if (c == '>') {
                in = In::Text;
            } else if (startsAt(t, i, "/>")) {
                close();
                in = In::Text;
                ++i;
            }
            break;
        case In::Quoted:
            if (c == quote)
                in = In::StartTag;
            else
                inCharacter = characterLength(i) - 1;
            break;
        case In::EndTag:
        case In::Other:
            if (c == '>')
                in = In::Text;
            break;
        case In::Comment:
            if (startsAt(t, i, "-->")) {
                in = In::Text;
                i += 2;
            }
            break;
        case In::CData:
            if (startsAt(t, i, "]]>")) {
                in = In::Text;
                i += 2;
            }
            break;
        }
    }
    return true;
}

} // namespace

bool LoadFile(TiXmlDocument& doc, const wchar_t* path, TiXmlEncoding encoding)
{
    std::string name;
    if (path != nullptr)
        TarnConvert::UTF16_to_CP(path, name);
    doc.SetValue(name);
    std::string text;
    std::FILE* file = platform::openRegularFileForReading(path);
    const bool read = file != nullptr && readAll(file, text);
    if (file != nullptr)
        std::fclose(file);
    if (!read) {
        doc.ClearError();
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    unifyLineEnds(text);
    if (!withinLimits(text, encoding)) {
        doc.Clear();
        doc.ClearError();
        doc.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // TinyXML's UTF-8 reader steps over a whole multi-byte character even where
    // the text ends inside it, up to three bytes past the end: the text goes to
    // it with NULs behind it.
    text.append(kReadPastEnd, '\0');
    doc.Clear();
    doc.Parse(text.c_str(), nullptr, encoding);
    return !doc.Error();
}

bool SaveFile(const TiXmlDocument& doc, const wchar_t* path)
{
    if (path == nullptr)
        return false;
    std::FILE* file = platform::createTextFile(path);
    if (file == nullptr)
        return false;
    const bool printed = doc.SaveFile(file);
    const bool closed = std::fclose(file) == 0;
    return printed && closed;
}

} // namespace tarntools
