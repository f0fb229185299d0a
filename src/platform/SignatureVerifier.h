#pragma once

#include "OrvanJuce.h"

// Decides whether a downloaded installer carries a valid publisher signature.
// An installer is never started unless this says yes.
class SignatureVerifier
{
public:
    virtual ~SignatureVerifier() = default;

    // True only when the file carries a valid signature. Any thread; it may take
    // a while on a large file. A file that cannot be read is not valid.
    virtual bool isValid (const juce::File& file) const = 0;
};
