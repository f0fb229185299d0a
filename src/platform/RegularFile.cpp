/*
 * Checks a file's type through std::filesystem; the error code makes a failed lookup return false
 * instead of throwing.
 */
#include "platform/RegularFile.h"

#include <filesystem>
#include <system_error>

bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    std::error_code failed;
    return std::filesystem::is_regular_file (
        std::filesystem::path (reinterpret_cast<const char8_t*> (path.toRawUTF8())), failed);
}
