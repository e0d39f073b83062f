// The sixteen named colours of the palette plots: their palette entries, the
// process-wide palette indices, and the tables that map 0xRRGGBB values to them.
#pragma once

namespace tarntools::plot {

// In palette allocation order: a colour image gets the background at index 0,
// then these at 1 to 16.
enum NamedColour {
    kRed,
    kDarkRed,
    kBlue,
    kDarkBlue,
    kGreen,
    kDarkGreen,
    kBlack,
    kCyan,
    kDarkCyan,
    kMagenta,
    kDarkMagenta,
    kYellow,
    kOlive,
    kLightGrey,
    kGrey,
    kWhite,
    kNamedColourCount
};

// The tables that map colour values to named colours. A value that a table
// does not list means black.
enum class ColourTable {
    Col,       // Plot::Col and Plot::Idx2Col (yellow is 0xFFC023)
    Set,       // Plot::Set and Plot::GSet (yellow is 0xFFFF00; no cyans, no magentas)
    GLine,     // Plot::GLine (red, blue, green, the greys and white only)
    TrueColor, // PlotTrueColor::Col and Idx2Col (as Col, but yellow is 0xFFFF00)
};

// The R, G, B that a colour image allocates for a named colour.
void allocatedRgb(NamedColour colour, int& red, int& green, int& blue);

// The process-wide palette indices of the named colours: 1 to 16 after
// resetPaletteIndices, rewritten from the allocation results by Plot::Create.
// Shared by every plot and unsynchronised, like the rest of the plots' state.
void resetPaletteIndices();
void setPaletteIndex(NamedColour colour, int index);
int paletteIndex(NamedColour colour);

// The palette index of the named colour that the table gives for rgb.
int indexForValue(int rgb, ColourTable table);

// The colour value that the table gives for the named colour at a palette
// index; 0 for black and for an index that is none of the sixteen.
int valueForIndex(int index, ColourTable table);

} // namespace tarntools::plot
