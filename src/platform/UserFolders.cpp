/*
 * Asks JUCE for the documents folder anew on each call.
 */
#include "platform/UserFolders.h"

juce::File orvanDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Orvan");
}
