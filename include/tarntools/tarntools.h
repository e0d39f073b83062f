// tarntools: the whole public interface in one header.
#pragma once

#include <tarntools/Export.h>

// core
#include <tarntools/core/TarnConvert.h>

// files

// units

// dxf

// ftp
#include <tarntools/ftp/RCIPtr.h>
#include <tarntools/ftp/FTPFileStatus.h>

// undo

// plot

// report

// brand
