// The value classes that select the representation type and format, the file
// structure and the transfer mode of FTP data.
#pragma once

#include <tarntools/Export.h>

namespace nsFTP {

// Gives each FTP transfer parameter a class of its own, so that a format cannot be passed where a
// structure or a mode is expected. The four parameter classes share one pattern: a private
// constructor reached through named factories, an enum for switches, and comparison by that enum.
// CRepresentation then joins a type and a format into one value that is compared as a whole.
class TARNTOOLS_API CType
{
public:
    enum T_enType { tyASCII = 0, tyEBCDIC = 1, tyImage = 2, tyLocalByte = 3 };

    static CType ASCII() { return CType(tyASCII); }
    static CType EBCDIC() { return CType(tyEBCDIC); }
    static CType Image() { return CType(tyImage); }
    // The value carries no byte size, which TYPE L takes as a second parameter.
    static CType LocalByte() { return CType(tyLocalByte); }

    T_enType AsEnum() const { return m_enType; }
    bool operator==(const CType& rhs) const { return m_enType == rhs.m_enType; }
    bool operator!=(const CType& rhs) const { return m_enType != rhs.m_enType; }
    bool operator==(T_enType rhs) const { return m_enType == rhs; }
    bool operator!=(T_enType rhs) const { return m_enType != rhs; }

private:
    // Private, so a value comes only from a factory or a copy. There is no default constructor
    // either: a class with a CType member must initialize it in its constructor, as
    // CRepresentation does.
    explicit CType(T_enType enType) : m_enType(enType) {}
    T_enType m_enType;
};

class TARNTOOLS_API CTypeFormat
{
public:
    // In RFC 959 a format qualifies only the ASCII and EBCDIC types.
    enum T_enTypeFormat { tfNonPrint = 0, tfTelnetFormat = 1, tfCarriageControl = 2 };

    static CTypeFormat NonPrint() { return CTypeFormat(tfNonPrint); }
    static CTypeFormat TelnetFormat() { return CTypeFormat(tfTelnetFormat); }
    static CTypeFormat CarriageControl() { return CTypeFormat(tfCarriageControl); }

    T_enTypeFormat AsEnum() const { return m_enTypeFormat; }
    bool operator==(const CTypeFormat& rhs) const { return m_enTypeFormat == rhs.m_enTypeFormat; }
    bool operator!=(const CTypeFormat& rhs) const { return m_enTypeFormat != rhs.m_enTypeFormat; }
    bool operator==(T_enTypeFormat rhs) const { return m_enTypeFormat == rhs; }
    bool operator!=(T_enTypeFormat rhs) const { return m_enTypeFormat != rhs; }

private:
    explicit CTypeFormat(T_enTypeFormat enTypeFormat) : m_enTypeFormat(enTypeFormat) {}
    T_enTypeFormat m_enTypeFormat;
};

class TARNTOOLS_API CStructure
{
public:
    // The STRU command writes these as F, R and P.
    enum T_enFileStructure { scFile = 0, scRecord = 1, scPage = 2 };

    static CStructure File() { return CStructure(scFile); }
    static CStructure Record() { return CStructure(scRecord); }
    static CStructure Page() { return CStructure(scPage); }

    T_enFileStructure AsEnum() const { return m_enStructure; }
    bool operator==(const CStructure& rhs) const { return m_enStructure == rhs.m_enStructure; }
    bool operator!=(const CStructure& rhs) const { return m_enStructure != rhs.m_enStructure; }
    bool operator==(T_enFileStructure rhs) const { return m_enStructure == rhs; }
    bool operator!=(T_enFileStructure rhs) const { return m_enStructure != rhs; }

private:
    explicit CStructure(T_enFileStructure enStructure) : m_enStructure(enStructure) {}
    T_enFileStructure m_enStructure;
};

class TARNTOOLS_API CTransferMode
{
public:
    // The MODE command writes these as S, B and C.
    enum T_enTransferMode { tmStream = 0, tmBlock = 1, tmCompressed = 2 };

    static CTransferMode Stream() { return CTransferMode(tmStream); }
    static CTransferMode Block() { return CTransferMode(tmBlock); }
    static CTransferMode Compressed() { return CTransferMode(tmCompressed); }

    T_enTransferMode AsEnum() const { return m_enTransferMode; }
    bool operator==(const CTransferMode& rhs) const { return m_enTransferMode == rhs.m_enTransferMode; }
    bool operator!=(const CTransferMode& rhs) const { return m_enTransferMode != rhs.m_enTransferMode; }
    bool operator==(T_enTransferMode rhs) const { return m_enTransferMode == rhs; }
    bool operator!=(T_enTransferMode rhs) const { return m_enTransferMode != rhs; }

private:
    explicit CTransferMode(T_enTransferMode enTransferMode) : m_enTransferMode(enTransferMode) {}
    T_enTransferMode m_enTransferMode;
};

// A representation type with its format; the format is NonPrint unless given.
class TARNTOOLS_API CRepresentation
{
public:
    // Not explicit, so a CType converts by itself: CType::Image() passed as a CRepresentation
    // becomes Image with NonPrint. The pair is not checked, and any type can be joined with any
    // format.
    CRepresentation(const CType& type, const CTypeFormat& format = CTypeFormat::NonPrint())
        : m_Type(type), m_Format(format)
    {}

    const CType& Type() const { return m_Type; }
    const CTypeFormat& Format() const { return m_Format; }
    // Both parts count, even where the format means nothing to the type: Image with NonPrint
    // differs from Image with TelnetFormat. Comparing with a bare CType converts it first, so
    // ASCII with TelnetFormat is not equal to CType::ASCII().
    bool operator==(const CRepresentation& rhs) const { return m_Type == rhs.m_Type && m_Format == rhs.m_Format; }
    bool operator!=(const CRepresentation& rhs) const { return !(*this == rhs); }

private:
    CType m_Type;
    CTypeFormat m_Format;
};

} // namespace nsFTP
