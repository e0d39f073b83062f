// The brand profile: which label's texts and images the application shows.
#pragma once

#include <tarntools/Export.h>

#include <cstdint>
#include <string>

namespace tarntools {

// The brand code, set once by the application at start-up. Any value outside
// the list is answered like MANUF_OWN_PLAIN.
enum manuf_t : std::int32_t {
    MANUF_OWN_PLAIN = 0, // maker's label, product name without prefix, no update location
    MANUF_OWN = 1,       // maker's label, prefixed product name, with update location
    MANUF_PARTNER_A = 2,
    MANUF_PARTNER_B = 3,
    MANUF_PARTNER_C = 4,
    MANUF_PARTNER_D = 5,
};

// The code and the version text are process-wide and unsynchronised: set them
// before other threads ask. The code starts as MANUF_OWN, the version text empty.
// Sets the code (any value); always true.
TARNTOOLS_API bool ManufDefine(manuf_t code);
TARNTOOLS_API manuf_t ManufGet();
TARNTOOLS_API void ManufSetAppVersion(const std::wstring& version);
TARNTOOLS_API std::wstring ManufAppVersion();

// The answers for the current code. The label texts are built into the library
// (see the README for how a build sets them); the resource paths are fixed.
TARNTOOLS_API std::wstring ManufCompany();
TARNTOOLS_API std::wstring ManufCompanyShort();
TARNTOOLS_API std::wstring ManufAppIcon(); // logo resource path
TARNTOOLS_API std::wstring ManufAppName();
TARNTOOLS_API std::wstring ManufHomepage();
TARNTOOLS_API std::wstring ManufSupport();        // support e-mail address
TARNTOOLS_API std::wstring ManufSoftwareUpdate(); // empty for every label but MANUF_OWN
TARNTOOLS_API std::wstring ManufAppData();        // data folder name
// The splash image resource path; for the maker's labels, trail chooses between
// the trail and the bench edition.
TARNTOOLS_API std::wstring ManufSplashScreen(bool trail);

// "Help/sv_manual.<language>.<version>" with ".pdf" or ".html"; the same for every code.
TARNTOOLS_API std::wstring ManufHelp(const std::wstring& language, const std::wstring& version, bool pdf);

} // namespace tarntools
