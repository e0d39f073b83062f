// tarntools: the whole public interface in one header.
#pragma once

#include <tarntools/Export.h>

// core
#include <tarntools/core/TarnConvert.h>

// files
#include <tarntools/files/FileName.h>

// units

// dxf

// ftp

// undo

// plot

// report

// brand
