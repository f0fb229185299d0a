#pragma once

#include "platform/SignatureVerifier.h"

// The signature check of the running system. Installers are signed for Windows
// only, and no other system here can check that signature, so on every other
// system no file is ever valid and updates are offered through the release page.
class SystemSignatureVerifier final : public SignatureVerifier
{
public:
    bool isValid (const juce::File& file) const override;
};
