// Text inside TinyXML documents: attribute values and text nodes are UTF-8 in
// the document, while callers work with UTF-16 or narrow code-page text.
// Also the two document operations by UTF-16 path.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/files/FileName.h>

#include <tinyxml.h>

// Setters are static and convert on the way in; they do nothing when the
// element, the name or the value is null, or the name is empty. Getters convert on the way out into
// the object's one result buffer and return a pointer into it: never null
// (absent data gives empty text), valid until the next getter call on the same
// object or its destruction. One object must not be used by two threads at once.
class TARNTOOLS_API QuickXML
{
public:
    QuickXML() = default;

    // Sets (or replaces in place) attribute name of e. Narrow text is taken
    // from the narrow code page, wide text is UTF-16; both are stored as UTF-8.
    static void setAttributeUTF8(TiXmlElement* e, const char* name, const char* value);
    static void setAttributeUTF8(TiXmlElement* e, const wchar_t* name, const wchar_t* value);
    static void setAttributeUTF8(TiXmlElement* e, const char* name, const wchar_t* value);
    static void setAttributeUTF8(TiXmlElement* e, const wchar_t* name, const char* value);

    // An ordinary (not CDATA) text node holding text as UTF-8, for the caller
    // to link into a document; a null text gives an empty node.
    static TiXmlText setXMLTextUTF8(const wchar_t* text);
    static TiXmlText setXMLTextUTF8(const char* text);

    // The value of attribute name (looked up byte for byte) as UTF-16.
    const wchar_t* getAttributW(const TiXmlElement* e, const char* name);
    // The element's text (its first child, if that is a text node) as UTF-16.
    const wchar_t* getTextW(const TiXmlElement* e);
    // The node's value (an element's name, a text node's text) as UTF-16.
    const wchar_t* getValueW(const TiXmlNode* n);
    const wchar_t* getValueW(const TiXmlElement* e);

    // The same in the narrow code page; characters it lacks become its
    // substitute character.
    const char* getAttribut(const TiXmlElement* e, const char* name);
    const char* getText(const TiXmlElement* e);
    const char* getValue(const TiXmlNode* n);
    const char* getValue(const TiXmlElement* e);

private:
    const wchar_t* holdUtf8(const char* utf8);

    tarnsdll::FileName buffer;
};

namespace tarntools {

// TinyXML's document class cannot be extended from here, so the two document
// operations by UTF-16 path are functions beside it.

// Sets the document's value to the path in the narrow code page, then parses
// the file (read as bytes) as TinyXML's stream LoadFile does: the old content
// goes, CR LF and a lone CR read as LF. A path that cannot be opened or read,
// or names anything but a regular file, gives false with the document's error
// TIXML_ERROR_OPENING_FILE (2). TinyXML's parser recurses once per level of
// nested elements, and checks each attribute against the earlier ones of its
// element: a document that may nest deeper than 1,000 levels, or holds an
// element with more than 256 attributes, gives false with
// TIXML_ERROR_PARSING_ELEMENT instead of exhausting the stack or taking hours.
TARNTOOLS_API bool LoadFile(TiXmlDocument& doc, const wchar_t* path, TiXmlEncoding encoding);

// Prints the document into the file, created or truncated, in text mode: every
// line ends with CR LF. False when the file cannot be created or fully written.
TARNTOOLS_API bool SaveFile(const TiXmlDocument& doc, const wchar_t* path);

} // namespace tarntools
