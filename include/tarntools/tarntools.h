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
#include <tarntools/plot/APlot.h>
#include <tarntools/plot/Plot.h>
#include <tarntools/plot/PlotTrueColor.h>

// report

// brand
