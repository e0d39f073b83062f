// tarntools: the whole public interface in one header.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/Version.h>

// core
#include <tarntools/core/TarnConvert.h>

// files
#include <tarntools/files/CheckFreeSpace.h>
#include <tarntools/files/FileList.h>
#include <tarntools/files/FileName.h>
#include <tarntools/files/FilePath.h>
#include <tarntools/files/RemoteName.h>

// units
#include <tarntools/units/TarnUnit.h>
#include <tarntools/units/TarnUnits.h>
#include <tarntools/units/Temperature.h>

// dxf
#include <tarntools/dxf/DXFStream.h>
#include <tarntools/dxf/DxfFileWriter.h>
#include <tarntools/dxf/TarnVec3dDxf.h>

// sockets
#include <tarntools/sockets/BlockingSocket.h>
#include <tarntools/sockets/Deadline.h>
#include <tarntools/sockets/SocketDecorator.h>
#include <tarntools/sockets/SocketTypes.h>
#include <tarntools/sockets/TlsSocket.h>

// ftp (BlockingSocket.h, SocketTypes.h and TlsSocket.h bring in the sockets'
// headers from their old place)
#include <tarntools/ftp/BlockingSocket.h>
#include <tarntools/ftp/DatachannelCmd.h>
#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/FTPFeatures.h>
#include <tarntools/ftp/FTPFileStatus.h>
#include <tarntools/ftp/FTPOneCall.h>
#include <tarntools/ftp/Failure.h>
#include <tarntools/ftp/FirewallType.h>
#include <tarntools/ftp/Glob.h>
#include <tarntools/ftp/LogonInfo.h>
#include <tarntools/ftp/MirrorPlan.h>
#include <tarntools/ftp/RCIPtr.h>
#include <tarntools/ftp/RateLimit.h>
#include <tarntools/ftp/Reply.h>
#include <tarntools/ftp/Representation.h>
#include <tarntools/ftp/RetryPolicy.h>
#include <tarntools/ftp/SocketTypes.h>
#include <tarntools/ftp/TlsSocket.h>
#include <tarntools/ftp/TransferNotification.h>

// undo
#include <tarntools/undo/QuickXML.h>
#include <tarntools/undo/UndoContainer.h>
#include <tarntools/undo/UndoItem.h>
#include <tarntools/undo/UndoItemFactory.h>

// plot
#include <tarntools/plot/APlot.h>
#include <tarntools/plot/Plot.h>
#include <tarntools/plot/PlotTrueColor.h>

// report
#include <tarntools/report/AppErrors.h>
#include <tarntools/report/Html.h>
#include <tarntools/report/Log.h>
#include <tarntools/report/MemoryEater.h>
#include <tarntools/report/TarnCB.h>
#include <tarntools/report/Zeitmessung.h>

// brand
#include <tarntools/brand/Manuf.h>
#include <tarntools/brand/ScantraBasic.h>
