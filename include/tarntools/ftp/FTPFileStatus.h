// One entry of an FTP directory listing, and the comparison object that sorts
// a listing's records.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/ftp/RCIPtr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nsFTP {

// A directory entry as a listing line describes it. A plain value: copyable,
// assignable, and equal to another exactly when every field is equal.
class TARNTOOLS_API CFTPFileStatus
{
public:
    enum T_enSizeType { stUnknown = 0, stBytes = 1 };
    enum T_enMTimeType {
        mtUnknown = 0,
        mtUtc = 1,          // exact, seconds since 1970 UTC (EPLF)
        mtServerMinute = 2, // date and time to the minute, in the server's zone
        mtServerDay = 3,    // date only, in the server's zone
    };
    enum T_enIDType { idUnknown = 0, idUnique = 1 };

    CFTPFileStatus();

    bool operator==(const CFTPFileStatus& other) const;
    bool operator!=(const CFTPFileStatus& other) const { return !(*this == other); }

    // Back to the values of a new record (the strings keep their storage).
    void Reset();
    // The name is exactly "." or "..".
    bool IsDot() const;

    const std::string& Name() const { return m_strName; }
    const std::string& Path() const { return m_strPath; }
    bool IsCwdPossible() const { return m_fTryCwd; }
    bool IsRetrPossible() const { return m_fTryRetr; }
    T_enSizeType SizeType() const { return m_enSizeType; }
    long Size() const { return m_lSize; }
    T_enMTimeType MTimeType() const { return m_enModificationTimeType; }
    std::int64_t MTime() const { return m_mtime; }
    const std::string& Attributes() const { return m_strAttributes; }
    const std::string& UID() const { return m_strUID; }
    const std::string& GID() const { return m_strGID; }
    const std::string& Link() const { return m_strLink; }
    T_enIDType IDType() const { return m_enIDType; }
    const std::string& ID() const { return m_strID; }
    const std::string& Perm() const { return m_strPerm; }

    // The size in 64 bits on every system; -1 when the listing gives none.
    // Size() holds the same value where it fits a long; a larger one (2 GiB
    // and more on Windows, where long has 32 bits) reads there as LONG_MAX,
    // "at least LONG_MAX bytes", as the long forms of FileSize and of the
    // observers give it: never wrapped round or negative. A value written
    // through the long form of Size() counts for both forms.
    long long Size64() const;
    void SetSize64(long long llSize);

    std::string& Name() { return m_strName; }
    std::string& Path() { return m_strPath; }
    bool& CwdPossible() { return m_fTryCwd; }
    bool& RetrPossible() { return m_fTryRetr; }
    T_enSizeType& SizeType() { return m_enSizeType; }
    long& Size() { return m_lSize; }
    T_enMTimeType& MTimeType() { return m_enModificationTimeType; }
    std::int64_t& MTime() { return m_mtime; }
    std::string& Attributes() { return m_strAttributes; }
    std::string& UID() { return m_strUID; }
    std::string& GID() { return m_strGID; }
    std::string& Link() { return m_strLink; }
    T_enIDType& IDType() { return m_enIDType; }
    std::string& ID() { return m_strID; }
    std::string& Perm() { return m_strPerm; }

private:
    // The strings first, then the numbers by size and the flags last, so that
    // no padding lies between them: a listing holds one record per entry.
    std::string m_strName;
    std::string m_strPath;
    std::string m_strAttributes; // permission text of UNIX listings
    std::string m_strUID;
    std::string m_strGID;
    std::string m_strLink; // second column of UNIX listings
    std::string m_strID;   // unique identifier of EPLF and machine-readable listings
    std::string m_strPerm; // what a machine-readable listing allows: letters of "acdeflmprw"
    long long m_llSize;    // the exact size, as long as m_lSize is its cut form
    std::int64_t m_mtime;  // seconds since 1970-01-01 00:00 (see the mtime type)
    long m_lSize;          // -1 when the listing gives none
    T_enSizeType m_enSizeType;
    T_enMTimeType m_enModificationTimeType;
    T_enIDType m_enIDType;
    bool m_fTryCwd;
    bool m_fTryRetr;
};

using TFTPFileStatusShPtr = nsSP::RCIPtr<CFTPFileStatus>;
using TFTPFileStatusShPtrVec = std::vector<TFTPFileStatusShPtr>;

// Orders listing records by an application's criterion, optionally descending
// and optionally with folders first (then, of two records one of which can be
// entered, that one comes first). With folders first, when either name is
// shorter than 3 characters, names beginning with "." are dot entries: they
// come first in descending order ("." before the others; two "." records are
// equal, as a record never sorts before itself) and compare equal to
// everything in ascending order. That part is no strict weak ordering, so sort
// lists holding dot entries with std::stable_sort.
class TARNTOOLS_API CFTPFileStatusContainerSort
{
public:
    class TARNTOOLS_API CSortCriteria
    {
    public:
        virtual ~CSortCriteria() = default;
        virtual bool Less(const TFTPFileStatusShPtr& x, const TFTPFileStatusShPtr& y) const = 0;
    };

    // The criterion must outlive the comparison object.
    CFTPFileStatusContainerSort(const CSortCriteria& rSortCriteria, bool fDescending, bool fDirFirst);
    CFTPFileStatusContainerSort& operator=(const CFTPFileStatusContainerSort&) = delete;

    // True when x sorts before y.
    bool operator()(const TFTPFileStatusShPtr& x, const TFTPFileStatusShPtr& y) const;

private:
    bool byCriterion(const TFTPFileStatusShPtr& x, const TFTPFileStatusShPtr& y) const;

    const CSortCriteria& m_rSortCriteria;
    const bool m_fDescending;
    const bool m_fDirFirst;
};

} // namespace nsFTP
