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

// ftp
#include <tarntools/ftp/BlockingSocket.h>
#include <tarntools/ftp/DatachannelCmd.h>
#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/FTPFeatures.h>
#include <tarntools/ftp/FTPFileStatus.h>
#include <tarntools/ftp/FTPOneCall.h>
#include <tarntools/ftp/FirewallType.h>
#include <tarntools/ftp/Glob.h>
#include <tarntools/ftp/LogonInfo.h>
#include <tarntools/ftp/MirrorPlan.h>
#include <tarntools/ftp/RCIPtr.h>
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
