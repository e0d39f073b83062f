// tarntools: the whole public interface in one header.
#pragma once

#include <tarntools/Export.h>

// core
#include <tarntools/core/TarnConvert.h>

// files

// units

// dxf

// ftp

// undo

// plot

// report
#include <tarntools/report/AppErrors.h>
#include <tarntools/report/Html.h>
#include <tarntools/report/MemoryEater.h>
#include <tarntools/report/TarnCB.h>
#include <tarntools/report/Zeitmessung.h>

// brand
#include <tarntools/brand/Manuf.h>
