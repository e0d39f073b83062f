// tarntools: the whole public interface in one header.
#pragma once

#include <tarntools/Export.h>

// core
#include <tarntools/core/TarnConvert.h>

// files

// units
#include <tarntools/units/TarnUnit.h>
#include <tarntools/units/TarnUnits.h>
#include <tarntools/units/Temperature.h>

// dxf

// ftp

// undo

// plot

// report

// brand
