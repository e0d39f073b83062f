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

// undo

// plot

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
