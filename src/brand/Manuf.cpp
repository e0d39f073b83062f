// The brand profile: each question is a table saying, for every brand code,
// which label's text answers it (or which fixed text).
#include <tarntools/brand/Manuf.h>

#include "brand/BrandState.h"

// A build names its own table of label texts with the CMake setting
// TARNTOOLS_BRAND_LABELS; without it the neutral table beside this file is used.
#ifndef TARNTOOLS_BRAND_LABELS_FILE
#  define TARNTOOLS_BRAND_LABELS_FILE "brand/ManufLabels.inc"
#endif

namespace tarntools {
namespace {

// The texts of one label, a row of the table file.
struct BrandLabel {
    const wchar_t* company;
    const wchar_t* companyShort;
    const wchar_t* homepage;
    const wchar_t* support;         // e-mail address
    const wchar_t* prefixedAppName; // read for the maker's and the second partner's label
    const wchar_t* logoWord;        // read for the partners: ":/PixMaps/logo_<word>.svg"
    const wchar_t* softwareUpdate;  // read for the maker's label
};

enum Label { kOwn, kPartnerA, kPartnerB, kPartnerC, kPartnerD, kLabelCount };

const BrandLabel kLabels[kLabelCount] =
#include TARNTOOLS_BRAND_LABELS_FILE
    ;

constexpr const wchar_t* kPlainAppName = L"Scanvale";
constexpr const wchar_t* kOwnAppData = L"Tarn";
constexpr const wchar_t* kNoText = L"";
constexpr const wchar_t* kOwnLogo = L":/PixMaps/logo_tarn.svg";
constexpr const wchar_t* kPartnerLogoStart = L":/PixMaps/logo_";
constexpr const wchar_t* kPartnerLogoEnd = L".svg";
constexpr const wchar_t* kOemSplash = L":/PixMaps/splash-oem.png";
constexpr const wchar_t* kBenchSplash = L":/PixMaps/splash-bench.png";
constexpr const wchar_t* kTrailSplash = L":/PixMaps/splash-trail.png";
constexpr const wchar_t* kHelpStart = L"Help/sv_manual.";
constexpr const wchar_t* kHelpSeparator = L".";
constexpr const wchar_t* kHelpPdf = L".pdf";
constexpr const wchar_t* kHelpHtml = L".html";

using Field = const wchar_t* BrandLabel::*;

// One answer: a label's field, or a fixed text when field is null.
struct Answer {
    Label label;
    Field field;
    const wchar_t* fixed;
};

constexpr Answer of(Label label, Field field)
{
    return {label, field, nullptr};
}
constexpr Answer fixedText(const wchar_t* text)
{
    return {kOwn, nullptr, text};
}

constexpr int kCodeCount = 6;
using AnswerRow = Answer[kCodeCount];

// Columns: codes 0 to 5.
constexpr AnswerRow kCompany = {of(kOwn, &BrandLabel::company),      of(kOwn, &BrandLabel::company),
                                of(kPartnerA, &BrandLabel::company), of(kPartnerB, &BrandLabel::company),
                                of(kPartnerC, &BrandLabel::company), of(kPartnerD, &BrandLabel::company)};
constexpr AnswerRow kCompanyShort = {
    of(kOwn, &BrandLabel::companyShort),      of(kOwn, &BrandLabel::companyShort),
    of(kPartnerA, &BrandLabel::companyShort), of(kPartnerB, &BrandLabel::companyShort),
    of(kPartnerC, &BrandLabel::company),      of(kPartnerD, &BrandLabel::companyShort)};
constexpr AnswerRow kAppName = {fixedText(kPlainAppName), of(kOwn, &BrandLabel::prefixedAppName),
                                fixedText(kPlainAppName), of(kPartnerB, &BrandLabel::prefixedAppName),
                                fixedText(kPlainAppName), fixedText(kPlainAppName)};
constexpr AnswerRow kHomepage = {of(kOwn, &BrandLabel::homepage),      of(kOwn, &BrandLabel::homepage),
                                 of(kPartnerA, &BrandLabel::homepage), of(kPartnerB, &BrandLabel::homepage),
                                 of(kOwn, &BrandLabel::homepage),      of(kOwn, &BrandLabel::homepage)};
constexpr AnswerRow kSupport = {of(kOwn, &BrandLabel::support), of(kOwn, &BrandLabel::support),
                                of(kOwn, &BrandLabel::support), of(kPartnerB, &BrandLabel::support),
                                of(kOwn, &BrandLabel::support), of(kOwn, &BrandLabel::support)};
constexpr AnswerRow kSoftwareUpdate = {fixedText(kNoText), of(kOwn, &BrandLabel::softwareUpdate),
                                       fixedText(kNoText), fixedText(kNoText),
                                       fixedText(kNoText), fixedText(kNoText)};
constexpr AnswerRow kAppData = {fixedText(kOwnAppData),
                                fixedText(kOwnAppData),
                                of(kPartnerA, &BrandLabel::companyShort),
                                of(kPartnerB, &BrandLabel::company),
                                of(kPartnerC, &BrandLabel::company),
                                of(kPartnerD, &BrandLabel::companyShort)};

// The code as a column of the tables; unknown codes answer like 0.
int column()
{
    const auto code = static_cast<std::int32_t>(brand::currentCode);
    return code >= 0 && code < kCodeCount ? code : MANUF_OWN_PLAIN;
}

// The label whose images show; null for the maker's labels.
const BrandLabel* partnerLabel()
{
    constexpr Label kImagesOf[kCodeCount] = {kOwn, kOwn, kPartnerA, kPartnerB, kPartnerC, kPartnerD};
    const Label label = kImagesOf[column()];
    return label == kOwn ? nullptr : &kLabels[label];
}

std::wstring answer(const AnswerRow& row)
{
    const Answer& a = row[column()];
    const wchar_t* text = a.field ? kLabels[a.label].*a.field : a.fixed;
    return text ? text : kNoText;
}

} // namespace

bool ManufDefine(manuf_t code)
{
    brand::currentCode = code;
    return true;
}

manuf_t ManufGet()
{
    return brand::currentCode;
}

void ManufSetAppVersion(const std::wstring& version)
{
    brand::appVersion = version;
}

std::wstring ManufAppVersion()
{
    return brand::appVersion;
}

std::wstring ManufCompany()
{
    return answer(kCompany);
}

std::wstring ManufCompanyShort()
{
    return answer(kCompanyShort);
}

std::wstring ManufAppIcon()
{
    const BrandLabel* partner = partnerLabel();
    if (!partner)
        return kOwnLogo;
    return std::wstring(kPartnerLogoStart) + (partner->logoWord ? partner->logoWord : kNoText) + kPartnerLogoEnd;
}

std::wstring ManufAppName()
{
    return answer(kAppName);
}

std::wstring ManufHomepage()
{
    return answer(kHomepage);
}

std::wstring ManufSupport()
{
    return answer(kSupport);
}

std::wstring ManufSoftwareUpdate()
{
    return answer(kSoftwareUpdate);
}

std::wstring ManufAppData()
{
    return answer(kAppData);
}

std::wstring ManufSplashScreen(bool trail)
{
    if (partnerLabel())
        return kOemSplash;
    return trail ? kTrailSplash : kBenchSplash;
}

std::wstring ManufHelp(const std::wstring& language, const std::wstring& version, bool pdf)
{
    return kHelpStart + language + kHelpSeparator + version + (pdf ? kHelpPdf : kHelpHtml);
}

} // namespace tarntools
