#pragma once

#include "OrvanJuce.h"

// A software renderer into an image that a paint worker may use while other
// workers draw into theirs. The framework's font and glyph caches are not
// safe from two threads at once, so text reaches it only through drawText,
// which lays the text out under one lock, and its glyphs come from a table of
// its own, filled under that lock. The pixels are those the framework's own
// renderer gives.
class WorkerRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit WorkerRenderer (const juce::Image& target);

    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    // Graphics::drawText, from any thread when g draws through a
    // WorkerRenderer; through any other renderer, only while no paint worker
    // runs (the message thread's own painting).
    static void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification, bool useEllipsesIfTooBig);

    // Font::getStringWidthFloat, from any thread.
    static float stringWidth (const juce::Font& font, const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE (WorkerRenderer)
};
