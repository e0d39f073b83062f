/*
 * Checks that the label queries, such as company, logo, support address and splash screen, follow
 * the code last given to ManufDefine. Expected rows are put together from the constants and the
 * partner helpers, and expectAnswers sets a code and compares the answers with one row. Because
 * the code is process-wide, the fixture puts MANUF_OWN back after each test. Further tests cover
 * unknown codes, the start state and the help file path.
 */
#include <tarntools/brand/Manuf.h>

#include <gtest/gtest.h>

#include <string>

using namespace tarntools;

namespace {

// The label texts this build carries (the neutral table of the source tree).
const std::wstring kOwnCompany = L"Tarn Instruments";
const std::wstring kOwnShort = L"Tarn";
const std::wstring kOwnHomepage = L"https://www.tarn.example";
const std::wstring kOwnSupport = L"support@tarn.example";
const std::wstring kOwnPrefixedName = L"Tarn Scanvale";
const std::wstring kOwnUpdate = L"https://update.tarn.example/scanvale/";

// Partner p's texts: names with the capital letter, addresses with the small one.
std::wstring shortName(char p)
{
    // Shifts a small letter to its capital: 'b' - 'a' + 'A' is 'B', so p must be a small letter.
    // The cast is needed because the sum is an int, which cannot be appended to a wide string.
    return std::wstring(L"Partner ") + wchar_t(p - 'a' + 'A');
}
std::wstring company(char p)
{
    return shortName(p) + L" Company";
}
std::wstring homepage(char p)
{
    return std::wstring(L"https://www.partner-") + wchar_t(p) + L".example";
}
std::wstring support(char p)
{
    return std::wstring(L"support@partner-") + wchar_t(p) + L".example";
}
std::wstring logo(char p)
{
    return std::wstring(L":/PixMaps/logo_partner_") + wchar_t(p) + L".svg";
}

// Rows are filled by position and nearly all members are wide strings, so two swapped values still
// compile and only show up as failed expectations.
struct Expected {
    int code;
    std::wstring company, companyShort, icon, appName, homepage, support, update, appData;
    std::wstring splashTrail, splashBench;
};

const std::wstring kOwnLogo = L":/PixMaps/logo_tarn.svg";
const std::wstring kTrail = L":/PixMaps/splash-trail.png";
const std::wstring kBench = L":/PixMaps/splash-bench.png";
const std::wstring kOem = L":/PixMaps/splash-oem.png";

const Expected kPlain = {0,           kOwnCompany, kOwnShort, kOwnLogo, L"Scanvale", kOwnHomepage,
                         kOwnSupport, L"",         L"Tarn",   kTrail,   kBench};

// Restores the process-wide code a test changes.
class ManufTest : public ::testing::Test
{
protected:
    void TearDown() override { ManufDefine(MANUF_OWN); }
};

// The code is passed apart from the row, so one row can be checked under several codes. EXPECT
// checks go on after a mismatch, and the appended text tells which code failed.
void expectAnswers(const Expected& e, int asCode)
{
    ManufDefine(static_cast<manuf_t>(asCode));
    const std::string code = "code " + std::to_string(asCode);
    EXPECT_EQ(ManufGet(), static_cast<manuf_t>(asCode)) << code;
    EXPECT_EQ(ManufCompany(), e.company) << code;
    EXPECT_EQ(ManufCompanyShort(), e.companyShort) << code;
    EXPECT_EQ(ManufAppIcon(), e.icon) << code;
    EXPECT_EQ(ManufAppName(), e.appName) << code;
    EXPECT_EQ(ManufHomepage(), e.homepage) << code;
    EXPECT_EQ(ManufSupport(), e.support) << code;
    EXPECT_EQ(ManufSoftwareUpdate(), e.update) << code;
    EXPECT_EQ(ManufAppData(), e.appData) << code;
    EXPECT_EQ(ManufSplashScreen(true), e.splashTrail) << code;
    EXPECT_EQ(ManufSplashScreen(false), e.splashBench) << code;
}

} // namespace

TEST_F(ManufTest, StartsAsTheMakersLabelWithItsUpdateLocation)
{
    EXPECT_EQ(ManufGet(), MANUF_OWN);
    EXPECT_EQ(ManufSoftwareUpdate(), kOwnUpdate);
    // Needs an empty version at the start, so nothing in the process may set one before this test;
    // the fixture restores only the code.
    EXPECT_EQ(ManufAppVersion(), L"");
    ManufSetAppVersion(L"9.0.1 \u00df");
    EXPECT_EQ(ManufAppVersion(), L"9.0.1 \u00df");
}

TEST_F(ManufTest, EveryCodeAnswersFromItsLabel)
{
    // Partner rows differ on purpose: code 4 uses the full company name as its short name too, and
    // only code 3 has its own support address and a prefixed application name. Both splash modes
    // give the same picture for partners.
    const Expected table[] = {
        kPlain,
        {1, kOwnCompany, kOwnShort, kOwnLogo, kOwnPrefixedName, kOwnHomepage, kOwnSupport, kOwnUpdate, L"Tarn", kTrail,
         kBench},
        {2, company('a'), shortName('a'), logo('a'), L"Scanvale", homepage('a'), kOwnSupport, L"", shortName('a'), kOem,
         kOem},
        {3, company('b'), shortName('b'), logo('b'), L"Partner B Scanvale", homepage('b'), support('b'), L"",
         company('b'), kOem, kOem},
        {4, company('c'), company('c'), logo('c'), L"Scanvale", kOwnHomepage, kOwnSupport, L"", company('c'), kOem,
         kOem},
        {5, company('d'), shortName('d'), logo('d'), L"Scanvale", kOwnHomepage, kOwnSupport, L"", shortName('d'), kOem,
         kOem},
    };
    for (const Expected& e : table)
        expectAnswers(e, e.code);
}

TEST_F(ManufTest, UnknownCodesAnswerLikeThePlainLabel)
{
    // 6 and 7 lie just past the last row's code 5, and -1 lies below the first. ManufGet must
    // still return the unknown code itself.
    for (int code : {6, 7, -1, 1000})
        expectAnswers(kPlain, code);
}

TEST_F(ManufTest, HelpFileDoesNotDependOnTheCode)
{
    // One code each for the plain label, a partner and an unknown value.
    for (int code : {0, 3, 7}) {
        ManufDefine(static_cast<manuf_t>(code));
        EXPECT_EQ(ManufHelp(L"en", L"9", true), L"Help/sv_manual.en.9.pdf");
        EXPECT_EQ(ManufHelp(L"de", L"9", false), L"Help/sv_manual.de.9.html");
        // Empty language and version keep their separators, which leaves three dots in a row.
        EXPECT_EQ(ManufHelp(L"", L"", false), L"Help/sv_manual...html");
    }
}

TEST_F(ManufTest, DefineAlwaysSucceedsAndLaterQueriesFollow)
{
    EXPECT_TRUE(ManufDefine(MANUF_PARTNER_B));
    EXPECT_EQ(ManufSupport(), support('b'));
    // An unknown code is accepted and read back unchanged, while the support address falls back
    // from the partner's to the maker's.
    EXPECT_TRUE(ManufDefine(static_cast<manuf_t>(42)));
    EXPECT_EQ(ManufGet(), static_cast<manuf_t>(42));
    EXPECT_EQ(ManufSupport(), kOwnSupport);
}
