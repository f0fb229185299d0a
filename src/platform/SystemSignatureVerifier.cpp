/*
 * Answers no for each file without opening or reading it.
 */
#include "platform/SystemSignatureVerifier.h"

bool SystemSignatureVerifier::isValid (const juce::File&) const
{
    return false;
}
