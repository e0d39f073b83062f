// The commands that move data over an FTP data connection.
#pragma once

#include <tarntools/Export.h>

namespace nsFTP {

// LIST, NLST, RETR and MLSD receive; STOR, STOU and APPE send.
class TARNTOOLS_API CDatachannelCmd
{
public:
    // The enum is unscoped, so outside the class a value is written CDatachannelCmd::cmdRETR,
    // without the enum's own name.
    enum T_enDatachannelCmd {
        cmdLIST = 0,
        cmdNLST = 1,
        cmdRETR = 2,
        cmdSTOR = 3,
        cmdSTOU = 4,
        cmdAPPE = 5,
        cmdMLSD = 6
    };

    // These factories are the only way to make a command from scratch, because the constructor is
    // private; a new command needs both an enumerator and a factory here.
    static CDatachannelCmd LIST() { return CDatachannelCmd(cmdLIST); }
    static CDatachannelCmd NLST() { return CDatachannelCmd(cmdNLST); }
    static CDatachannelCmd RETR() { return CDatachannelCmd(cmdRETR); }
    static CDatachannelCmd STOR() { return CDatachannelCmd(cmdSTOR); }
    static CDatachannelCmd STOU() { return CDatachannelCmd(cmdSTOU); }
    static CDatachannelCmd APPE() { return CDatachannelCmd(cmdAPPE); }
    static CDatachannelCmd MLSD() { return CDatachannelCmd(cmdMLSD); }

    // Needed for a switch, since the class has no conversion to the enum.
    T_enDatachannelCmd AsEnum() const { return m_enDatachannelCmd; }
    bool operator==(const CDatachannelCmd& rhs) const { return m_enDatachannelCmd == rhs.m_enDatachannelCmd; }
    bool operator!=(const CDatachannelCmd& rhs) const { return m_enDatachannelCmd != rhs.m_enDatachannelCmd; }
    // Compares with a bare enumerator directly, as in cmd == CDatachannelCmd::cmdSTOR; the
    // explicit private constructor rules out converting it first.
    bool operator==(T_enDatachannelCmd rhs) const { return m_enDatachannelCmd == rhs; }
    bool operator!=(T_enDatachannelCmd rhs) const { return m_enDatachannelCmd != rhs; }

private:
    explicit CDatachannelCmd(T_enDatachannelCmd enDatachannelCmd) : m_enDatachannelCmd(enDatachannelCmd) {}
    // Set by each factory, so it holds one of the seven enumerators; copying and assignment keep
    // that true.
    T_enDatachannelCmd m_enDatachannelCmd;
};

} // namespace nsFTP
