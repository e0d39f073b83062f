// Directory-entry records and their comparison object.
#include <tarntools/ftp/FTPFileStatus.h>

#include "ftp/SaturatedLong.h"

namespace nsFTP {

// Holds one directory entry and orders shared pointers to such entries. The size is kept twice,
// exactly and cut to a long; SetSize64 writes both and Size64 decides which one counts. The
// constructor and Reset give the same blank state, with -1 for an unknown size. The comparison
// object applies a sort criterion in either direction and can put folders ahead of it.
CFTPFileStatus::CFTPFileStatus()
    : m_llSize(-1),
      m_mtime(0),
      m_lSize(-1),
      m_enSizeType(stUnknown),
      m_enModificationTimeType(mtUnknown),
      m_enIDType(idUnknown),
      m_fTryCwd(false),
      m_fTryRetr(false)
{}

bool CFTPFileStatus::operator==(const CFTPFileStatus& other) const
{
    // Where long has 32 bits, two large sizes can share one m_lSize; comparing Size64() as well
    // tells them apart.
    return m_strName == other.m_strName && m_strPath == other.m_strPath && m_fTryCwd == other.m_fTryCwd &&
           m_fTryRetr == other.m_fTryRetr && m_enSizeType == other.m_enSizeType && m_lSize == other.m_lSize &&
           Size64() == other.Size64() && m_enModificationTimeType == other.m_enModificationTimeType &&
           m_mtime == other.m_mtime && m_strAttributes == other.m_strAttributes && m_strUID == other.m_strUID &&
           m_strGID == other.m_strGID && m_strLink == other.m_strLink && m_enIDType == other.m_enIDType &&
           m_strID == other.m_strID && m_strPerm == other.m_strPerm;
}

// The list parser calls this before reading a line, so a reused record keeps nothing that the new
// line leaves out.
void CFTPFileStatus::Reset()
{
    m_strName.clear();
    m_strPath.clear();
    m_fTryCwd = false;
    m_fTryRetr = false;
    m_enSizeType = stUnknown;
    m_lSize = -1;
    m_llSize = -1;
    m_enModificationTimeType = mtUnknown;
    m_mtime = 0;
    m_strAttributes.clear();
    m_strUID.clear();
    m_strGID.clear();
    m_strLink.clear();
    m_enIDType = idUnknown;
    m_strID.clear();
    m_strPerm.clear();
}

// The long form is a reference callers may write through; once it no longer
// matches the cut of the exact size, the caller's value is the size.
long long CFTPFileStatus::Size64() const
{
    // After SetSize64(5), a caller writing 7 to the long form makes the two differ, and 7 is
    // returned.
    return m_lSize == saturatedLong(m_llSize) ? m_llSize : m_lSize;
}

void CFTPFileStatus::SetSize64(long long llSize)
{
    m_llSize = llSize;
    // Both forms must change together, or Size64 would take the old long for a caller's value.
    m_lSize = saturatedLong(llSize);
}

bool CFTPFileStatus::IsDot() const
{
    // The whole name has to match, so ".profile" is an ordinary entry.
    return m_strName == "." || m_strName == "..";
}

CFTPFileStatusContainerSort::CFTPFileStatusContainerSort(const CSortCriteria& rSortCriteria, bool fDescending,
                                                         bool fDirFirst)
    : m_rSortCriteria(rSortCriteria), m_fDescending(fDescending), m_fDirFirst(fDirFirst)
{}

// Descending order swaps the arguments rather than negating the result: a
// negated "less" holds for equal records, which no sort algorithm tolerates.
bool CFTPFileStatusContainerSort::byCriterion(const TFTPFileStatusShPtr& x, const TFTPFileStatusShPtr& y) const
{
    return m_fDescending ? m_rSortCriteria.Less(y, x) : m_rSortCriteria.Less(x, y);
}

bool CFTPFileStatusContainerSort::operator()(const TFTPFileStatusShPtr& x, const TFTPFileStatusShPtr& y) const
{
    if (!m_fDirFirst)
        return byCriterion(x, y);

    const std::string& nameX = x->Name();
    const std::string& nameY = y->Name();
    if (nameX.size() < 3 || nameY.size() < 3) {
        const bool dotX = !nameX.empty() && nameX[0] == '.';
        const bool dotY = !nameY.empty() && nameY[0] == '.';
        if (dotX && dotY)
            return m_fDescending && nameX == "." && nameY != ".";
        if (dotX)
            return m_fDescending;
        if (dotY)
            return false;
    }

    // Decided without regard to m_fDescending, so folders precede files in both directions; the
    // criterion only orders entries of the same kind.
    if (x->IsCwdPossible() != y->IsCwdPossible())
        return x->IsCwdPossible();
    return byCriterion(x, y);
}

} // namespace nsFTP
