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
#include <tarntools/undo/QuickXML.h>
#include <tarntools/undo/UndoContainer.h>
#include <tarntools/undo/UndoItem.h>
#include <tarntools/undo/UndoItemFactory.h>

// plot

// report

// brand
