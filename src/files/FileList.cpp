// Sorting a list of file names.
#include <tarntools/files/FileList.h>

#include <algorithm>

int FileList(const char*, const char*, std::vector<std::string>& list, bool, bool sort)
{
    if (sort)
        std::sort(list.begin(), list.end());
    return static_cast<int>(list.size());
}
