// The library's path value: a file or folder name held as UTF-16 text in a
// canonical form with forward slashes, and the file-system operations on it.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace tarnsdll {

// Text arguments: narrow text is decoded into UTF-16 before use, either from the
// narrow code page ("ANSI", TarnConvert::CP_to_UTF16) or as UTF-8
// (TarnConvert::UTF8_to_UTF16); each overload's comment says which. A wide
// argument holds UTF-16 units; a wchar_t above 0xFFFF is taken as its surrogate
// pair. Where a pointer "must not be null", a null pointer reads as empty text.
//
// Canonical form (left by the constructors, every Set and Normalize): separators
// are '/', except that a name starting with two backslashes (a network name)
// keeps those two; no "//" from index 2 on unless a "//" at index 1 stops the
// collapsing; no "/./". ".." elements, a leading "./", a trailing "/" or "/."
// and letter case stay.
//
// Case folding works on each UTF-16 unit by itself with the C library's
// single-byte tolower: A to Z always fold, units above 0xFF never do.
//
// Pointers and references returned by an operation stay valid until the next
// operation that writes the same field (the path, the wide result buffer or the
// narrow result buffer), or until the object goes. Every operation, const or not,
// may write the result buffers: one object must not be used by two threads at once.
// Nothing throws for bad input; running out of memory raises std::bad_alloc.
class TARNTOOLS_API FileName
{
public:
    FileName();
    // Decode, then normalise.
    FileName(const char* name);        // ANSI; null gives an empty name
    FileName(const std::string& name); // ANSI
    FileName(const wchar_t* name);     // null gives an empty name
    FileName(const std::wstring& name);
    // Copies the path only and normalises it; the result buffers start empty.
    FileName(const FileName& other);
    // Copies the path and both result buffers as they are, without normalising.
    FileName& operator=(const FileName& other);
    ~FileName();

    // Decode and replace the path; no normalising.
    void operator=(const char* name);        // ANSI
    void operator=(const std::string& name); // ANSI
    void operator=(const wchar_t* name);     // must not be null
    void operator=(const std::wstring& name);

    // Empty the path, decode, normalise.
    FileName& Set(const char* name);        // ANSI; null gives an empty name
    FileName& Set(const std::string& name); // UTF-8, up to the first NUL
    FileName& Set(const wchar_t* name);     // null gives an empty name
    FileName& Set(const std::wstring& name);

    // Empties the path; the result buffers keep their text.
    void clear();

    // ---------------------------------------------------------------- access
    const std::wstring& WString() const;
    const wchar_t* w_str() const;
    int length() const; // UTF-16 units of the path
    // The path in the narrow code page, in the narrow result buffer.
    const std::string& String() const;
    const char* c_str() const;

    // ---------------------------------------------- canonical form, clean-up
    // A leading "//" becomes two backslashes; after two leading backslashes every
    // other backslash becomes '/', otherwise every backslash does.
    FileName& slash();
    void Normalize();
    // Removes blanks, tabs, CR, LF, VT and FF from both ends; returns the path.
    const wchar_t* trim();
    void makeLower();

    // ----------------------------------------------------------- composition
    // Appends p behind a '/' (one leading separator of p is dropped); a p whose
    // second unit is ':' replaces the path. Not normalised. Always true.
    bool AddPath(const char* p);        // ANSI
    bool AddPath(const std::string& p); // UTF-8, up to the first NUL
    bool AddPath(const wchar_t* p);     // must not be null
    bool AddPath(const std::wstring& p);
    // Appends n behind a '/' and normalises. Always true.
    bool AddName(const char* n);        // ANSI
    bool AddName(const std::string& n); // UTF-8, up to the first NUL
    bool AddName(const wchar_t* n);     // must not be null
    bool AddName(const std::wstring& n);
    // Puts p in front of a relative name, or between folder and last element of
    // an absolute one (a p naming a drive replaces the folder). Normalises.
    void InsertPath(const char* p);        // ANSI
    void InsertPath(const std::string& p); // UTF-8
    void InsertPath(const wchar_t* p);     // must not be null
    void InsertPath(const std::wstring& p);
    // When the path starts with base (exactly, case-sensitive), keeps the rest
    // without its leading separator; otherwise nothing changes.
    void RelPath(const char* base);        // ANSI
    void RelPath(const std::string& base); // UTF-8, up to the first NUL
    void RelPath(const wchar_t* base);     // must not be null
    void RelPath(const std::wstring& base);
    // Append the text unchanged: no separator, no normalising.
    void operator+=(const char* text);        // ANSI; null changes nothing
    void operator+=(const std::string& text); // UTF-8
    void operator+=(const wchar_t* text);     // must not be null
    void operator+=(const std::wstring& text);
    void operator+=(const FileName& other); // the other's path up to its first NUL
    // Removes the last element and its separator; no '/' empties the path and
    // gives false.
    bool RemoveName();
    // Keeps only the last element; no '/' gives false and changes nothing.
    bool RemovePath();

    // ------------------------------------------------------------ extensions
    // The extension is the text after the last '.' anywhere in the path.
    const wchar_t* getExtW() const; // in the wide result buffer
    const char* getExtC() const;    // UTF-8, in the narrow result buffer
    // Removes the last '.' and what follows; false when there is no '.'.
    bool RemoveExt();
    // Removes the ending x (compared ignoring case) when the path is longer than x.
    bool RemoveExt(const char* x);        // ANSI
    bool RemoveExt(const std::string& x); // UTF-8
    bool RemoveExt(const wchar_t* x);     // must not be null
    bool RemoveExt(const std::wstring& x);
    // Cuts the path before its last '.' at index 1 or higher and hands the
    // extension, dot included, to ext; false (nothing changed) when there is none.
    bool RemoveExtFull(std::wstring& ext);
    // Removes the extension, then appends ext unchanged (no dot is added).
    void ReplaceExt(const char* ext);        // ANSI; null changes nothing
    void ReplaceExt(const std::string& ext); // UTF-8
    void ReplaceExt(const wchar_t* ext);     // must not be null
    void ReplaceExt(const std::wstring& ext);
    // Appends ext (a dot put in front when missing) unless endsWith says the name
    // has it already; endsWith trims the path.
    void AddExt(const char* ext);         // ANSI
    void AddExt(const std::string& ext);  // UTF-8
    void AddExt(const wchar_t* ext);      // null or empty changes nothing
    void AddExt(const std::wstring& ext); // up to the first NUL

    // ----------------------------------------------------------------- drive
    bool HasDrive() const;         // second unit is ':'
    bool IsAbs() const;            // leading separator or a drive
    std::wstring GetDrive() const; // "C:" or empty text
    // A null or empty drive changes nothing; an empty path becomes the drive with
    // a '/'; an existing drive letter is replaced only when replace is true; any
    // other path is put behind the drive.
    void SetDrive(const wchar_t* drive, bool replace);
    void SetDrive(const char* drive, bool replace); // ANSI, normalised

    // ------------------------------------------------------------ comparison
    // Case-insensitive comparison of the two paths as they stand.
    bool operator==(const FileName& other) const;
    bool operator!=(const FileName& other) const;
    // The text is made into a FileName (normalised) and compared case-insensitively
    // with the path, which is not normalised first.
    bool operator==(const char* name) const;        // ANSI; null gives false
    bool operator==(const std::string& name) const; // ANSI
    bool operator==(const wchar_t* name) const;     // null compares with an empty name
    bool operator==(const std::wstring& name) const;
    bool operator!=(const char* name) const;
    bool operator!=(const std::string& name) const;
    bool operator!=(const wchar_t* name) const;
    bool operator!=(const std::wstring& name) const;
    // Negative, zero or positive. The narrow forms compare the path's narrow form
    // (in the narrow result buffer) byte by byte, the wide forms unit by unit,
    // both folding case; neither side is normalised. A null pointer reads as empty.
    int icmp(const char* name) const;
    int icmp(std::string& name) const;
    int icmp(const wchar_t* name) const;
    int icmp(std::wstring& name) const;
    // Trims the path (the trimmed path stays), then tells whether the normalised,
    // lower-cased path is longer than the normalised, lower-cased suffix and ends
    // with it. A path equal to the suffix gives false.
    bool endsWith(const char* suffix);        // ANSI; null gives false
    bool endsWith(const std::string& suffix); // UTF-8
    bool endsWith(const wchar_t* suffix);     // null gives false
    bool endsWith(const std::wstring& suffix);
    // The same test on lower-cased copies, neither trimmed nor normalised.
    static bool endsWith(const std::wstring& s, const std::wstring& suffix);
    static bool endsWith(const std::wstring& s, const std::string& suffix); // suffix UTF-8
    static bool endsWith(const std::string& s, const std::string& suffix);  // both UTF-8

    // ----------------------------------------------------------- replacement
    // Replaces every occurrence of from by to, searching again from the start
    // after each replacement when to is not longer than from (so text a
    // replacement forms is replaced too: "aa" by "a" on "aaaa" gives "a"). When
    // to is longer or contains from, the search goes on behind the inserted text,
    // so the call always ends. An empty from changes nothing. Returns the path.
    const wchar_t* Replace(const std::wstring& from, const std::wstring& to);
    // The same with both texts ANSI and normalised; returns the narrow form of
    // the result, in the narrow result buffer.
    const char* Replace(const std::string& from, const std::string& to);

    // ---------------------------------------------------- file-system access
    // These use the path as it stands, except the folder operations and
    // ToShortPathName, which work on a normalised copy. None throws.

    // Whether a file or folder of that name exists.
    bool Exist() const;
    // Deletes the file (never a folder); true when it was deleted.
    bool Delete() const;
    // True when the name exists afterwards: it existed (as file or folder) or was
    // created as a folder together with its missing parents.
    bool MkDir() const;
    // MkDir for the folder that contains the name; a name without '/' gives false.
    bool MkDirWithoutName() const;
    // Renames or moves the first name to the second: 0 on success, -1 on failure
    // (errno set), which includes a second name that exists already.
    static int rename(const wchar_t* from, const wchar_t* to);
    static int rename(const std::wstring& from, const std::wstring& to);
    static int rename(const char* from, const char* to);               // ANSI
    static int rename(const std::string& from, const std::string& to); // UTF-8, up to the first NUL
    // Makes the file exist (created empty when missing, never truncated) and
    // replaces the name by its short form. File systems here have no short
    // names: on success the name stays as it is. *ok (when ok is not null) tells
    // whether it worked. Returns the narrow form of the name, in the narrow
    // result buffer.
    const char* ToShortPathName(bool* ok);

private:
    bool caseInsensitiveWStringCompare(const std::wstring& a, const std::wstring& b) const;

    std::wstring path_;
    mutable std::wstring wideResult_;
    mutable std::string narrowResult_;
};

} // namespace tarnsdll
