// Expected drawing texts for the dxf tests, built line by line so that each
// test states the groups it expects.
#pragma once

#include <initializer_list>
#include <string>

namespace dxftest {

// The lines, each ended with CR LF.
inline std::string lines(std::initializer_list<std::string> groups)
{
    std::string text;
    for (const std::string& g : groups)
        text += g + "\r\n";
    return text;
}

inline const std::string kTableHead = lines({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "2"});
inline const std::string kTableEnd = lines({"0", "ENDTAB", "0", "ENDSEC"});
inline const std::string kEntitiesHead = lines({"0", "SECTION", "2", "ENTITIES"});
inline const std::string kFileEnd = lines({"0", "ENDSEC", "0", "EOF"});

inline std::string layerEntry(const std::string& name, const std::string& colour)
{
    return lines({"0", "LAYER", "2", name, "62", colour, "6", "CONTINUOUS", "70", "0"});
}

// A whole drawing of DxfFileWriter: its layer table entries and entities.
inline std::string drawing(const std::string& layerEntries, const std::string& entities)
{
    return kTableHead + layerEntries + kTableEnd + kEntitiesHead + entities + kFileEnd;
}

inline std::string polylineHead(const std::string& layer, const std::string& colour)
{
    return lines({"0", "POLYLINE", "8", layer, "62", colour, "66", "1", "70", "8", "40", "0.003", "41", "0.003"});
}

inline std::string vertex(const std::string& layer, const std::string& x, const std::string& y, const std::string& z)
{
    return lines({"0", "VERTEX", "8", layer, "10", x, "20", y, "30", z, "70", "32"});
}

inline const std::string kSequenceEnd = lines({"0", "SEQEND"});

inline std::string point(const std::string& layer, const std::string& colour, const std::string& x,
                         const std::string& y, const std::string& z)
{
    return lines({"0", "POINT", "8", layer, "62", colour, "10", x, "20", y, "30", z});
}

inline std::string text(const std::string& layer, const std::string& x, const std::string& y, const std::string& z,
                        const std::string& label)
{
    return lines({"0", "TEXT", "8", layer, "62", "0", "10", x, "20", y, "30", z, "40", "0.1", "50", "0", "1", label});
}

} // namespace dxftest
