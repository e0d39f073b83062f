// The named colours of the palette plots and their mapping tables.
#include "plot/NamedColours.h"

namespace tarntools::plot {
namespace {

constexpr int kNone = -1;

struct NamedColourRow {
    int allocated; // 0xRRGGBB put into the palette
    int col;       // value in each ColourTable, kNone where the table has no entry
    int set;
    int gline;
    int trueColor;
};

// One row per NamedColour, in allocation order.
const NamedColourRow kRows[kNamedColourCount] = {
    {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}, // red
    {0x800000, 0x800000, 0x800000, kNone, 0x800000},    // dark red
    {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}, // blue
    {0x000080, 0x000080, 0x000080, kNone, 0x000080},    // dark blue
    {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00}, // green
    {0x008000, 0x008000, 0x008000, kNone, 0x008000},    // dark green
    {0x000000, 0x000000, 0x000000, kNone, 0x000000},    // black
    {0x00FFFF, 0x00FFFF, kNone, kNone, 0x00FFFF},       // cyan
    {0x008080, 0x008080, kNone, kNone, 0x008080},       // dark cyan
    {0xFF00FF, 0xFF00FF, kNone, kNone, 0xFF00FF},       // magenta
    {0x800080, 0x800080, kNone, kNone, 0x800080},       // dark magenta
    {0xFFFF00, 0xFFC023, 0xFFFF00, kNone, 0xFFFF00},    // yellow: two values by table
    {0x808000, 0x808000, 0x808000, kNone, 0x808000},    // olive
    {0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0}, // light grey
    {0x808080, 0x808080, 0x808080, 0x808080, 0x808080}, // grey
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, // white
};

// Constant-initialised, so that it needs no code at load.
int gPaletteIndex[kNamedColourCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int valueIn(const NamedColourRow& row, ColourTable table)
{
    switch (table) {
    case ColourTable::Col: return row.col;
    case ColourTable::Set: return row.set;
    case ColourTable::GLine: return row.gline;
    case ColourTable::TrueColor: return row.trueColor;
    }
    return kNone;
}

} // namespace

void allocatedRgb(NamedColour colour, int& red, int& green, int& blue)
{
    const int rgb = kRows[colour].allocated;
    red = (rgb >> 16) & 255;
    green = (rgb >> 8) & 255;
    blue = rgb & 255;
}

void resetPaletteIndices()
{
    for (int c = 0; c < kNamedColourCount; ++c)
        gPaletteIndex[c] = c + 1;
}

void setPaletteIndex(NamedColour colour, int index)
{
    gPaletteIndex[colour] = index;
}

int paletteIndex(NamedColour colour)
{
    return gPaletteIndex[colour];
}

int indexForValue(int rgb, ColourTable table)
{
    for (int c = 0; c < kNamedColourCount; ++c) {
        const int value = valueIn(kRows[c], table);
        if (value != kNone && value == rgb)
            return gPaletteIndex[c];
    }
    return gPaletteIndex[kBlack];
}

int valueForIndex(int index, ColourTable table)
{
    for (int c = 0; c < kNamedColourCount; ++c)
        if (c != kBlack && gPaletteIndex[c] == index) {
            const int value = valueIn(kRows[c], table);
            return value == kNone ? 0 : value;
        }
    return 0;
}

} // namespace tarntools::plot
