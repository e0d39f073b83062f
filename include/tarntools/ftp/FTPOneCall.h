// One-call FTP transfers: log on, transfer one file in TYPE I over an active
// data connection, log out. The members CFTPClient::FtpPut and FtpGet belong
// to the same family.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace nsFTP {

// Downloads remoteFile into localFile (deleted first if it exists). With a
// user name and a non-empty password that user logs on, otherwise the
// anonymous user. 0 on success, -1 on failure.
TARNTOOLS_API int FtpGetFile(const char* host, const char* user, const char* password, const char* remoteFile,
                             const wchar_t* localFile);

// Uploads localFile as remoteName (an existing one is deleted first) into
// remoteFolder (created when missing; null or empty: the logon folder). When
// user and password are both given (even empty) they log on, otherwise the
// anonymous user. 0 on success, -1 on failure.
TARNTOOLS_API int FtpWriteFile(const char* host, const char* user, const char* password, const wchar_t* localFile,
                               const char* remoteName, const char* remoteFolder);

// The password of the anonymous logon the one-call transfers use; by default
// an e-mail-shaped built-in value.
TARNTOOLS_API void SetAnonymousPassword(const std::string& password);
TARNTOOLS_API const std::string& AnonymousPassword();

// The server port the one-call transfers connect to; 21 by default.
TARNTOOLS_API void SetOneCallPort(unsigned short port);
TARNTOOLS_API unsigned short OneCallPort();

} // namespace nsFTP
