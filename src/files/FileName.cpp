// The path value: decoding of text arguments, canonical form, composition,
// extensions, drive letters, comparison and replacement.
#include <tarntools/files/FileName.h>

#include <tarntools/core/TarnConvert.h>

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwchar>
#include <type_traits>

namespace tarnsdll {
namespace {

using Unit = std::make_unsigned_t<wchar_t>;

constexpr wchar_t kSlash = L'/';
// Once slashText has run, a backslash is left just in a leading pair, the mark of a network path
// such as \\srv/share.
constexpr wchar_t kBackslash = L'\\';

bool isSeparator(wchar_t c)
{
    return c == kSlash || c == kBackslash;
}

bool isBlank(wchar_t c)
{
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return c == L' ' || (c >= 9 && c <= 13);
}

// The C library's single-byte folding applied to one UTF-16 unit.
wchar_t foldUnit(wchar_t c)
{
    const Unit u = static_cast<Unit>(c);
    // std::tolower is defined for unsigned char values and EOF, so larger units must bypass it;
    // they therefore compare case-sensitively.
    return u <= 0xFF ? static_cast<wchar_t>(std::tolower(static_cast<int>(u))) : c;
}

unsigned char foldByte(char c)
{
    // The inner cast keeps bytes from 0x80 up from reaching std::tolower as negative numbers,
    // which it does not accept.
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

std::wstring lowered(std::wstring s)
{
    for (wchar_t& c : s)
        c = foldUnit(c);
    return s;
}

// Wide caller text as UTF-16 units: a value above 0xFFFF becomes its surrogate
// pair, one beyond Unicode becomes U+FFFD.
std::wstring units(const wchar_t* s, std::size_t n)
{
    std::wstring out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // 32 bits whatever the width of wchar_t; only a 32-bit one goes past 0xFFFF.
        const std::uint32_t u = static_cast<Unit>(s[i]);
        if (u <= 0xFFFF) {
            out.push_back(s[i]);
        } else if (u <= 0x10FFFF) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten
            // bits 0x200 give 0xDE00.
            out.push_back(static_cast<wchar_t>(0xD800 + ((u - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
        } else {
            out.push_back(L'\xFFFD');
        }
    }
    return out;
}

std::wstring wide(const wchar_t* s)
{
    // A null pointer counts as empty text, so the wide overloads that use this need no check of
    // their own.
    return s == nullptr ? std::wstring() : units(s, std::wcslen(s));
}

std::wstring wide(const std::wstring& s)
{
    // Takes the full size, so a NUL inside the string stays in the path; wideToNul is the variant
    // that stops there.
    return units(s.data(), s.size());
}

std::wstring wideToNul(const std::wstring& s)
{
    return units(s.c_str(), std::wcslen(s.c_str()));
}

std::wstring ansi(const char* s)
{
    std::wstring out;
    return TarnConvert::CP_to_UTF16(s, out);
}

std::wstring utf8(const std::string& s)
{
    std::wstring out;
    return TarnConvert::UTF8_to_UTF16(s, out);
}

std::wstring utf8ToNul(const std::string& s)
{
    // Building a new string from c_str() cuts the text at its first NUL before it is decoded.
    return utf8(std::string(s.c_str()));
}

// Text operations on a path held as UTF-16 units; the members decode their
// argument and run these on the object's path.

// Appends a '/' unless the text ends with one (an empty text becomes "/").
void appendSeparator(std::wstring& s)
{
    if (s.empty() || s.back() != kSlash)
        s.push_back(kSlash);
}

bool startsWithTwo(const std::wstring& s, wchar_t c)
{
    return s.size() >= 2 && s[0] == c && s[1] == c;
}

// Whether a is longer than a non-empty b and ends with it.
bool endsLongerWith(const std::wstring& a, const std::wstring& b)
{
    // Equal length is refused as well: a path that consists of just ".txt" does not count as
    // ending with ".txt".
    if (b.empty() || a.empty() || a.size() <= b.size())
        return false;
    return a.compare(a.size() - b.size(), b.size(), b) == 0;
}

// _wcsicmp: units folded as above, compared up to the first NUL.
int compareFolded(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b) {
        const Unit x = static_cast<Unit>(foldUnit(*a)), y = static_cast<Unit>(foldUnit(*b));
        // The closing NUL is the smallest unit, so a text that is the beginning of the other sorts
        // before it.
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// _stricmp on narrow text.
int compareFolded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned char x = foldByte(*a), y = foldByte(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

void slashText(std::wstring& path)
{
    // A leading "//" becomes the network mark before the loop runs, which then skips these two
    // units: "//srv\a" ends as "\\srv/a".
    if (startsWithTwo(path, kSlash)) {
        path[0] = kBackslash;
        path[1] = kBackslash;
    }
    const std::size_t keep = startsWithTwo(path, kBackslash) ? 2 : 0;
    for (std::size_t i = keep; i < path.size(); ++i)
        if (path[i] == kBackslash)
            path[i] = kSlash;
}

void normalizeText(std::wstring& path)
{
    slashText(path);
    // Needed a second time: a mixed start such as "/\srv" is no pair for slashText, but its loop
    // turns it into "//srv", which becomes "\\srv" here.
    if (startsWithTwo(path, kSlash)) {
        path[0] = kBackslash;
        path[1] = kBackslash;
    }

    // Collapsing "//" one at a time, always the first one, stops for good at a
    // first "//" below index 2; once the first is at index 2 or later, every
    // later run of slashes collapses too. One pass does the same.
    const std::size_t first = path.find(L"//");
    // "C:/a//b///c" has its first pair at index 4 and becomes "C:/a/b/c"; "a//b//c" has it at
    // index 1 and stays as it is.
    if (first != std::wstring::npos && first >= 2) {
        std::size_t out = first + 1;
        for (std::size_t in = first + 1; in < path.size(); ++in)
            if (!(path[in] == kSlash && path[out - 1] == kSlash))
                path[out++] = path[in];
        path.resize(out);
    }

    // "/./" becomes "/" until none is left. Dropping a "/./" as soon as the unit
    // just written completes it leaves the same text in one pass.
    std::size_t out = 0;
    for (std::size_t in = 0; in < path.size(); ++in) {
        path[out++] = path[in];
        // In "a/./b" the fourth unit completes "/./"; out falls from 4 to 2, which keeps "a/", and
        // b follows. The slash kept can open the next match, so "a/././b" also gives "a/b". A
        // "/../" never matches, as its dots stand side by side.
        if (out >= 3 && path[out - 1] == kSlash && path[out - 2] == L'.' && path[out - 3] == kSlash)
            out -= 2;
    }
    path.resize(out);
}

std::wstring normalized(std::wstring path)
{
    normalizeText(path);
    return path;
}

void trimText(std::wstring& path)
{
    std::size_t end = path.size();
    // The end is trimmed first and then bounds the search for the beginning, so a text of blanks
    // alone comes out empty.
    while (end > 0 && isBlank(path[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(path[begin]))
        ++begin;
    path = path.substr(begin, end - begin);
}

// Joins p behind the path with one '/' between them. An empty p changes nothing, not even the
// slashes. The result is not normalised, so backslashes inside p stay until a later step turns
// them.
bool addPath(std::wstring& path, const std::wstring& p)
{
    if (p.empty())
        return true;
    slashText(path);
    // A p with its own drive cannot be put below another folder, so it replaces the path: "C:/a"
    // and "D:/b" give "D:/b".
    if (p.size() >= 2 && p[1] == L':') {
        path = p;
        return true;
    }
    appendSeparator(path);
    // One leading separator of p is skipped because appendSeparator has already supplied it:
    // "C:/a" and "/b" give "C:/a/b".
    path.append(p, isSeparator(p[0]) ? 1 : 0, std::wstring::npos);
    return true;
}

// Unlike addPath, this normalises the joined text, which also collapses a doubled slash, and gives
// a drive in n no special treatment. An empty n leaves the path with a slash at its end.
bool addName(std::wstring& path, const std::wstring& n)
{
    slashText(path);
    appendSeparator(path);
    path += n;
    normalizeText(path);
    return true;
}

// Puts p in front of a relative path, but between folder and name of an absolute one: with "sub",
// "a.txt" becomes "sub/a.txt" and "C:/d/a.txt" becomes "C:/d/sub/a.txt".
void insertPath(std::wstring& path, const std::wstring& p)
{
    if (p.empty()) {
        normalizeText(path);
        return;
    }
    // More than two units are asked for, so a bare "C:" is treated as relative here although
    // HasDrive accepts it.
    const bool absolute = (!path.empty() && isSeparator(path[0])) || (path.size() > 2 && path[1] == L':');
    if (!absolute) {
        std::wstring t = normalized(p);
        slashText(t);
        appendSeparator(t);
        t += path;
        normalizeText(t);
        path = t;
        normalizeText(path);
        return;
    }
    std::wstring folder = normalized(path);
    slashText(folder);
    const std::size_t folderEnd = folder.rfind(kSlash);
    folder.resize(folderEnd == std::wstring::npos ? 0 : folderEnd);
    // The drive rule of addPath applies here too: a p of "E:/x" discards the old folder, and
    // "C:/d/a.txt" becomes "E:/x/a.txt".
    addPath(folder, p);
    std::wstring name = normalized(path);
    slashText(name);
    const std::size_t nameStart = name.rfind(kSlash);
    if (nameStart != std::wstring::npos)
        name.erase(0, nameStart + 1);
    path = folder;
    slashText(path);
    appendSeparator(path);
    path += name;
    normalizeText(path);
    normalizeText(path);
}

void relPath(std::wstring& path, const std::wstring& base)
{
    // The base must match the start of the path unit for unit, with case and slashes as they
    // stand; otherwise the path is left alone.
    if (path.empty() || base.empty() || path.compare(0, base.size(), base) != 0)
        return;
    std::wstring rest = path.substr(base.size());
    // With base "C:/a", "C:/a/b.txt" leaves "/b.txt" and then "b.txt". A rest that is a lone
    // separator is kept.
    if (rest.size() > 1 && isSeparator(rest[0]))
        rest.erase(0, 1);
    path = rest;
}

bool removeEnding(std::wstring& path, const std::wstring& x)
{
    // The path must be longer than the ending, so removal never empties it. An empty ending
    // removes nothing from a non-empty path yet returns true.
    if (path.size() <= x.size())
        return false;
    const std::size_t start = path.size() - x.size();
    if (compareFolded(path.c_str() + start, x.c_str()) != 0)
        return false;
    path.resize(start);
    return true;
}

bool removeExt(std::wstring& path)
{
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    path.resize(dot);
    return true;
}

void replaceExt(std::wstring& path, const std::wstring& ext)
{
    removeExt(path);
    // ext is appended as given and must bring its own dot: ".dxf" turns "a.txt" into "a.dxf". A
    // path without a dot just gets ext added.
    path += ext;
}

// The member endsWith: trims the path itself, then compares normalised,
// lower-cased copies.
bool endsWithName(std::wstring& path, const std::wstring& suffix)
{
    if (path.empty())
        return false;
    trimText(path);
    return endsLongerWith(lowered(normalized(path)), lowered(normalized(suffix)));
}

void addExt(std::wstring& path, const std::wstring& ext)
{
    if (ext.empty())
        return;
    // "txt" and ".txt" are equivalent. The comparison ignores case, so "a.TXT" is left alone, and
    // it trims blanks from the path on the way.
    const std::wstring e = ext[0] == L'.' ? ext : L"." + ext;
    if (!endsWithName(path, e))
        path += e;
}

// Every occurrence of from, searched again from the start after each
// replacement, as long as that is sure to end: a shorter to shrinks the path
// with every pass, and one as long as from only moves units about. Where to
// contains from the search would never end, and where to is longer a name of a
// few units can grow without bound ("ab" by "bbaa" on "aaaab"), so there the
// search goes on behind the inserted text. An empty from changes nothing.
void replaceAll(std::wstring& path, const std::wstring& from, const std::wstring& to)
{
    if (from.empty())
        return;
    const bool behindInserted = to.size() > from.size() || to.find(from) != std::wstring::npos;
    std::size_t pos = path.find(from);
    while (pos != std::wstring::npos) {
        // Replacing "ab" by "b" in "aab" hits at 1 and leaves "ab"; the search steps back one unit
        // to 0, finds the new "ab" and ends with "b".
        path.replace(pos, from.size(), to);
        // Before pos there was no occurrence, so a new one from the start cannot
        // begin earlier than from.size() - 1 units before it.
        const std::size_t next = behindInserted           ? pos + to.size()
                                 : pos >= from.size() - 1 ? pos - (from.size() - 1)
                                                          : 0;
        pos = path.find(from, next);
    }
}

} // namespace

// ---------------------------------------------------- construction, assignment

FileName::FileName() = default;

FileName::FileName(const char* name) : path_(ansi(name))
{
    Normalize();
}

// Narrow text is read in the code page here, whereas Set takes a std::string as UTF-8; the two are
// not interchangeable for non-ASCII names.
FileName::FileName(const std::string& name) : path_(ansi(name.c_str()))
{
    Normalize();
}

FileName::FileName(const wchar_t* name) : path_(wide(name))
{
    Normalize();
}

FileName::FileName(const std::wstring& name) : path_(wide(name))
{
    Normalize();
}

// Normalises the copied path, which the other object may hold in raw form after an assignment from
// text. Plain assignment between objects copies the path as it stands.
FileName::FileName(const FileName& other) : path_(other.path_)
{
    Normalize();
}

FileName& FileName::operator=(const FileName& other) = default;

FileName::~FileName() = default;

// The assignments from text store the decoded path without normalising it, so "a\b" keeps its
// backslash until Normalize or another operation turns it. Constructors and Set normalise at once.
void FileName::operator=(const char* name)
{
    path_ = ansi(name);
}
void FileName::operator=(const std::string& name)
{
    path_ = ansi(name.c_str());
}
void FileName::operator=(const wchar_t* name)
{
    path_ = wide(name);
}
void FileName::operator=(const std::wstring& name)
{
    path_ = wide(name);
}

FileName& FileName::Set(const char* name)
{
    path_ = ansi(name);
    Normalize();
    return *this;
}

FileName& FileName::Set(const std::string& name)
{
    // Read as UTF-8 up to the first NUL, while the const char* overload reads the code page:
    // passing name.c_str() instead of name changes how non-ASCII letters decode.
    path_ = utf8ToNul(name);
    Normalize();
    return *this;
}

FileName& FileName::Set(const wchar_t* name)
{
    path_ = wide(name);
    Normalize();
    return *this;
}

FileName& FileName::Set(const std::wstring& name)
{
    path_ = wide(name);
    Normalize();
    return *this;
}

void FileName::clear()
{
    path_.clear();
}

// ----------------------------------------------------------------------- access

const std::wstring& FileName::WString() const
{
    return path_;
}
const wchar_t* FileName::w_str() const
{
    return path_.c_str();
}
int FileName::length() const
{
    // Counts UTF-16 units, so a character beyond U+FFFF counts as two.
    return static_cast<int>(path_.size());
}

const std::string& FileName::String() const
{
    // The text is built in narrowResult_, which getExtC overwrites as well. A pointer from c_str()
    // must be copied if it is needed after the next such call, and threads cannot share one object
    // even for these const methods.
    return TarnConvert::UTF16_to_CP(path_.c_str(), narrowResult_);
}

const char* FileName::c_str() const
{
    return String().c_str();
}

// ------------------------------------------------------ canonical form, clean-up

FileName& FileName::slash()
{
    slashText(path_);
    return *this;
}

void FileName::Normalize()
{
    normalizeText(path_);
}

const wchar_t* FileName::trim()
{
    trimText(path_);
    return path_.c_str();
}

void FileName::makeLower()
{
    for (wchar_t& c : path_)
        c = foldUnit(c);
}

// ------------------------------------------------------------------ composition

bool FileName::AddPath(const char* p)
{
    return addPath(path_, ansi(p));
}
bool FileName::AddPath(const std::string& p)
{
    // The same split as in Set: std::string is UTF-8 and const char* is code page text, here and
    // in AddName, InsertPath and RelPath.
    return addPath(path_, utf8ToNul(p));
}
bool FileName::AddPath(const wchar_t* p)
{
    return addPath(path_, wide(p));
}
bool FileName::AddPath(const std::wstring& p)
{
    return addPath(path_, wide(p));
}

bool FileName::AddName(const char* n)
{
    return addName(path_, ansi(n));
}
bool FileName::AddName(const std::string& n)
{
    return addName(path_, utf8ToNul(n));
}
bool FileName::AddName(const wchar_t* n)
{
    return addName(path_, wide(n));
}
bool FileName::AddName(const std::wstring& n)
{
    return addName(path_, wide(n));
}

void FileName::InsertPath(const char* p)
{
    insertPath(path_, ansi(p));
}
void FileName::InsertPath(const std::string& p)
{
    insertPath(path_, utf8(p));
}
void FileName::InsertPath(const wchar_t* p)
{
    insertPath(path_, wide(p));
}
void FileName::InsertPath(const std::wstring& p)
{
    insertPath(path_, wide(p));
}

void FileName::RelPath(const char* base)
{
    relPath(path_, ansi(base));
}
void FileName::RelPath(const std::string& base)
{
    relPath(path_, utf8ToNul(base));
}
void FileName::RelPath(const wchar_t* base)
{
    relPath(path_, wide(base));
}
void FileName::RelPath(const std::wstring& base)
{
    relPath(path_, wide(base));
}

void FileName::operator+=(const char* text)
{
    // Plain concatenation without separator or clean-up: "C:/a" and "b" give "C:/ab". AddPath and
    // AddName are the ones that insert a slash.
    if (text != nullptr)
        path_ += ansi(text);
}

void FileName::operator+=(const std::string& text)
{
    path_ += utf8(text);
}
void FileName::operator+=(const wchar_t* text)
{
    path_ += wide(text);
}
void FileName::operator+=(const std::wstring& text)
{
    path_ += wide(text);
}
void FileName::operator+=(const FileName& other)
{
    path_ += other.path_.c_str();
}

bool FileName::RemoveName()
{
    slashText(path_);
    const std::size_t last = path_.rfind(kSlash);
    // Without a slash the whole text is the name, so nothing remains and the result is false.
    // "C:/a/b.txt" becomes "C:/a".
    if (last == std::wstring::npos) {
        path_.clear();
        return false;
    }
    path_.resize(last);
    return true;
}

bool FileName::RemovePath()
{
    slashText(path_);
    const std::size_t last = path_.rfind(kSlash);
    // Without a slash the path is already a bare name; it stays and false says that nothing was
    // removed. A path ending in '/' becomes empty.
    if (last == std::wstring::npos)
        return false;
    path_.erase(0, last + 1);
    return true;
}

// ------------------------------------------------------------------- extensions

const wchar_t* FileName::getExtW() const
{
    // Cleared first, so that a path without a dot gives an empty text and not the previous result.
    // GetDrive uses the same buffer and invalidates the pointer returned here.
    wideResult_.clear();
    const std::size_t dot = path_.rfind(L'.');
    if (dot != std::wstring::npos)
        wideResult_.assign(path_, dot + 1, std::wstring::npos);
    return wideResult_.c_str();
}

const char* FileName::getExtC() const
{
    getExtW();
    // The extension comes out as UTF-8, unlike c_str(), which gives code page text; both write to
    // narrowResult_.
    return TarnConvert::UTF16_to_UTF8(wideResult_, narrowResult_).c_str();
}

bool FileName::RemoveExt()
{
    return removeExt(path_);
}

bool FileName::RemoveExt(const char* x)
{
    // x is an ending to be matched regardless of case, dot included: ".TXT" turns "a.txt" into
    // "a", but "txt" leaves "a.".
    return removeEnding(path_, ansi(x));
}
bool FileName::RemoveExt(const std::string& x)
{
    return removeEnding(path_, utf8(x));
}
bool FileName::RemoveExt(const wchar_t* x)
{
    return removeEnding(path_, wide(x));
}
bool FileName::RemoveExt(const std::wstring& x)
{
    return removeEnding(path_, wide(x));
}

bool FileName::RemoveExtFull(std::wstring& ext)
{
    const std::size_t dot = path_.rfind(L'.');
    // A name that starts with its only dot, such as ".profile", is not taken for an extension. ext
    // is written on success alone and keeps the dot, so path and ext joined give the old path
    // again.
    if (dot == std::wstring::npos || dot == 0)
        return false;
    ext = path_.substr(dot);
    path_.resize(dot);
    return true;
}

void FileName::ReplaceExt(const char* ext)
{
    // A null pointer leaves the path alone here, whereas in the wchar_t overload it reads as empty
    // text and strips the extension.
    if (ext != nullptr)
        replaceExt(path_, ansi(ext));
}

void FileName::ReplaceExt(const std::string& ext)
{
    replaceExt(path_, utf8(ext));
}
void FileName::ReplaceExt(const wchar_t* ext)
{
    replaceExt(path_, wide(ext));
}
void FileName::ReplaceExt(const std::wstring& ext)
{
    replaceExt(path_, wide(ext));
}

void FileName::AddExt(const char* ext)
{
    addExt(path_, ansi(ext));
}
void FileName::AddExt(const std::string& ext)
{
    addExt(path_, utf8(ext));
}
void FileName::AddExt(const wchar_t* ext)
{
    addExt(path_, wide(ext));
}
void FileName::AddExt(const std::wstring& ext)
{
    // Cut at the first NUL, unlike the other wide std::wstring arguments, so that the ending
    // compared and appended holds none.
    addExt(path_, wideToNul(ext));
}

// ------------------------------------------------------------------------ drive

bool FileName::HasDrive() const
{
    // Looks at the colon alone; the unit before it is not checked to be a letter.
    return path_.size() >= 2 && path_[1] == L':';
}

bool FileName::IsAbs() const
{
    return (!path_.empty() && isSeparator(path_[0])) || HasDrive();
}

std::wstring FileName::GetDrive() const
{
    wideResult_.clear();
    if (HasDrive()) {
        wideResult_.push_back(path_[0]);
        wideResult_.push_back(L':');
    }
    return wideResult_;
}

// Gives the path a drive: an empty path becomes the drive with a closing slash, an existing drive
// changes only if replace is set, and a path without one is placed below the new drive.
void FileName::SetDrive(const wchar_t* drive, bool replace)
{
    const std::wstring d = wide(drive);
    if (d.empty())
        return;
    if (path_.empty()) {
        path_ = d;
        if (!endsWithName(path_, L"/") && !endsWithName(path_, L"\\"))
            path_.push_back(kSlash);
    } else if (HasDrive()) {
        // Just the letter is exchanged, so "C:/a" with "D:" becomes "D:/a" and the rest is not
        // touched.
        if (replace)
            path_[0] = d[0];
    } else {
        FileName t;
        // t is empty, so this call takes the first branch and goes no deeper. "C:" gives "C:/",
        // and addPath then hangs "/a" or "a" below it as "C:/a".
        t.SetDrive(d.c_str(), false);
        addPath(t.path_, path_);
        path_ = t.path_;
    }
}

void FileName::SetDrive(const char* drive, bool replace)
{
    if (drive == nullptr)
        return;
    const FileName d(drive);
    SetDrive(d.w_str(), replace);
}

// ------------------------------------------------------------------- comparison

bool FileName::caseInsensitiveWStringCompare(const std::wstring& a, const std::wstring& b) const
{
    // Sizes are compared first, so units behind a NUL count too, unlike in icmp, which stops at
    // it.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldUnit(a[i]) != foldUnit(b[i]))
            return false;
    return true;
}

bool FileName::operator==(const FileName& other) const
{
    // Both paths are compared as stored; the text overloads below normalise their argument, but
    // not the path of the object.
    return caseInsensitiveWStringCompare(path_, other.path_);
}

bool FileName::operator!=(const FileName& other) const
{
    return !(*this == other);
}

bool FileName::operator==(const char* name) const
{
    // A null pointer equals no path, not even an empty one; the wchar_t overload reads null as
    // empty text and does match an empty path.
    return name != nullptr && caseInsensitiveWStringCompare(path_, normalized(ansi(name)));
}

bool FileName::operator==(const std::string& name) const
{
    return caseInsensitiveWStringCompare(path_, normalized(ansi(name.c_str())));
}

bool FileName::operator==(const wchar_t* name) const
{
    return caseInsensitiveWStringCompare(path_, normalized(wide(name)));
}

bool FileName::operator==(const std::wstring& name) const
{
    return caseInsensitiveWStringCompare(path_, normalized(wide(name)));
}

bool FileName::operator!=(const char* name) const
{
    return !(*this == name);
}
bool FileName::operator!=(const std::string& name) const
{
    return !(*this == name);
}
bool FileName::operator!=(const wchar_t* name) const
{
    return !(*this == name);
}
bool FileName::operator!=(const std::wstring& name) const
{
    return !(*this == name);
}

int FileName::icmp(const char* name) const
{
    // Orders by the code page form of the path and does not normalise name, so "a/b" and "a\b"
    // differ here though operator== treats that argument as equal.
    return compareFolded(String().c_str(), name == nullptr ? "" : name);
}

int FileName::icmp(std::string& name) const
{
    return compareFolded(String().c_str(), name.c_str());
}

int FileName::icmp(const wchar_t* name) const
{
    // The temporary from wide() lives until the whole return expression is evaluated, so its
    // c_str() stays valid during the comparison.
    return compareFolded(path_.c_str(), name == nullptr ? L"" : wide(name).c_str());
}

int FileName::icmp(std::wstring& name) const
{
    return compareFolded(path_.c_str(), wide(name).c_str());
}

bool FileName::endsWith(const char* suffix)
{
    // Not a pure query: endsWithName trims the stored path. A null suffix returns before that
    // happens.
    return suffix != nullptr && endsWithName(path_, ansi(suffix));
}

bool FileName::endsWith(const std::string& suffix)
{
    return endsWithName(path_, utf8(suffix));
}

bool FileName::endsWith(const wchar_t* suffix)
{
    return suffix != nullptr && endsWithName(path_, wide(suffix));
}

bool FileName::endsWith(const std::wstring& suffix)
{
    return endsWithName(path_, wide(suffix));
}

bool FileName::endsWith(const std::wstring& s, const std::wstring& suffix)
{
    // The static forms fold case but neither trim nor normalise, so "a\b" does not end with "/b"
    // here.
    return endsLongerWith(lowered(wide(s)), lowered(wide(suffix)));
}

bool FileName::endsWith(const std::wstring& s, const std::string& suffix)
{
    return endsLongerWith(lowered(wide(s)), lowered(utf8(suffix)));
}

bool FileName::endsWith(const std::string& s, const std::string& suffix)
{
    return endsLongerWith(lowered(utf8(s)), lowered(utf8(suffix)));
}

// ------------------------------------------------------------------ replacement

const wchar_t* FileName::Replace(const std::wstring& from, const std::wstring& to)
{
    // from and to are used as given and the result is not normalised; an empty to deletes each
    // match.
    replaceAll(path_, wide(from), wide(to));
    return path_.c_str();
}

const char* FileName::Replace(const std::string& from, const std::string& to)
{
    // Here from and to are normalised first, so a backslash in either matches or inserts '/', in
    // contrast to the wide overload.
    replaceAll(path_, normalized(ansi(from.c_str())), normalized(ansi(to.c_str())));
    return String().c_str();
}

// ------------------------------------------------------------ file-system access

bool FileName::Exist() const
{
    return tarntools::platform::fileExists(path_);
}

bool FileName::Delete() const
{
    return tarntools::platform::deleteFile(path_);
}

bool FileName::MkDir() const
{
    // A path that exists already counts as success, and createFolders is not called for it.
    return Exist() || tarntools::platform::createFolders(path_);
}

bool FileName::MkDirWithoutName() const
{
    // A copy is cut, so this path keeps its name. The constructor also normalises the copy, which
    // is why looking for '/' alone is enough.
    FileName folder(path_);
    const std::size_t last = folder.path_.rfind(kSlash);
    // A name in the root folder ("/file.txt") has the root as its folder.
    folder.path_.resize(last == std::wstring::npos ? 0 : std::max<std::size_t>(last, 1));
    return folder.MkDir();
}

int FileName::rename(const wchar_t* from, const wchar_t* to)
{
    return tarntools::platform::renameNoReplace(wide(from), wide(to));
}

int FileName::rename(const std::wstring& from, const std::wstring& to)
{
    return tarntools::platform::renameNoReplace(wide(from), wide(to));
}

int FileName::rename(const char* from, const char* to)
{
    return tarntools::platform::renameNoReplace(ansi(from), ansi(to));
}

int FileName::rename(const std::string& from, const std::string& to)
{
    // Both names are read as UTF-8 up to the first NUL; the const char* overload takes them in the
    // code page.
    return tarntools::platform::renameNoReplace(utf8ToNul(from), utf8ToNul(to));
}

const char* FileName::ToShortPathName(bool* ok)
{
    // The second attempt and the look-up use the name as narrow text would give
    // it, as a caller of the narrow file functions would see it.
    std::string narrow;
    // The way through the code page and back can change characters it lacks, so narrowName may
    // differ from path_; narrow keeps the bytes for the size limit below.
    const std::wstring narrowName = ansi(TarnConvert::UTF16_to_CP(normalized(path_).c_str(), narrow).c_str());
    const bool exists = tarntools::platform::createIfMissing(path_) || tarntools::platform::createIfMissing(narrowName);
    // The short name gets the room of the narrow name: one that is longer does
    // not fit. A file system without short names gives the name back as it is.
    std::wstring shortForm;
    // The added 1 is the place of the closing NUL. Without an existing file the look-up is skipped
    // and found is false.
    const bool found = exists && tarntools::platform::shortName(narrowName, narrow.size() + 1, shortForm);
    // When the short form equals narrowName the path is left alone, so it keeps any characters
    // that were lost on the way through the code page.
    if (found && shortForm != narrowName)
        Set(shortForm);
    if (ok != nullptr)
        *ok = found;
    return c_str();
}

} // namespace tarnsdll
