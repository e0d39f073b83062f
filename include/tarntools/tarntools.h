// tarntools: the whole public interface in one header.
#pragma once

#include <tarntools/Export.h>

// core
#include <tarntools/core/TarnConvert.h>

// files
#include <tarntools/files/CheckFreeSpace.h>
#include <tarntools/files/FileList.h>
#include <tarntools/files/FileName.h>
#include <tarntools/files/FilePath.h>

// units

// dxf

// ftp
#include <tarntools/ftp/SocketTypes.h>
#include <tarntools/ftp/BlockingSocket.h>
#include <tarntools/ftp/FirewallType.h>
#include <tarntools/ftp/LogonInfo.h>
#include <tarntools/ftp/Reply.h>
#include <tarntools/ftp/Representation.h>
#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/RCIPtr.h>
#include <tarntools/ftp/FTPFileStatus.h>
#include <tarntools/ftp/DatachannelCmd.h>
#include <tarntools/ftp/TransferNotification.h>
#include <tarntools/ftp/FTPOneCall.h>

// undo

// plot

// report

// brand
