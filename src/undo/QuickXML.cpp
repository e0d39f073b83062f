// UTF-8 text in TinyXML documents, and the documents by UTF-16 path.
#include <tarntools/undo/QuickXML.h>

#include <tarntools/core/TarnConvert.h>

#include "platform/WideFile.h"

#include <string>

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

void setAttribute(TiXmlElement* e, const std::string& name, const std::string& value)
{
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

bool readAll(std::FILE* file, std::string& text)
{
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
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
