#include "WidgetTestSupport.h"
#include "ui/Fonts.h"
#include "ui/WorkerRenderer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Text
{
    juce::String text;
    float height;
    int style;
    juce::Colour colour;
    juce::Rectangle<float> area;
    juce::Justification justification;
};

// The texts the timeline draws, and what is hard about them: accents,
// labels cut short with an ellipsis or without room for one, light text (drawn bolder by the
// framework), part-pixel positions, bold, right and centred placing.
std::vector<Text> timelineTexts()
{
    return {
        { juce::String::fromUTF8 ("mídia ausente"), 12.0f, juce::Font::plain, juce::Colour (0xffe05050),
          { 10.3f, 4.0f, 180.0f, 40.0f }, juce::Justification::centred },
        { "bateria  [2/3]  1.50x  -2.0st", 12.0f, juce::Font::bold, juce::Colours::white,
          { 6.6f, 51.0f, 120.0f, 15.0f }, juce::Justification::centredLeft },
        { "uma etiqueta longa demais para a largura do item", 12.0f, juce::Font::plain,
          juce::Colour (0xff1e1e1e), { 3.25f, 70.5f, 95.0f, 14.0f }, juce::Justification::centredLeft },
        { "MUDO", 11.0f, juce::Font::bold, juce::Colour (0xffe05050), { 5.0f, 88.0f, 190.0f, 20.0f },
          juce::Justification::topRight },
        { "(vazio - duplo clique para editar)", 11.0f, juce::Font::plain, juce::Colour (0xff9a9a9a),
          { 0.0f, 108.0f, 200.0f, 30.0f }, juce::Justification::centred },
        // Labels of narrow items: room for too few letters to end in dots,
        // and for hardly more than the dots.
        { "bateria", 12.0f, juce::Font::plain, juce::Colours::white, { 150.5f, 51.0f, 14.0f, 15.0f },
          juce::Justification::centredLeft },
        { "uma etiqueta longa", 12.0f, juce::Font::bold, juce::Colours::white, { 140.2f, 70.5f, 24.0f, 14.0f },
          juce::Justification::centredLeft },
    };
}

juce::Image drawn (const std::vector<Text>& texts, float scale, bool throughWorkerRenderer)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (200 * scale), juce::roundToInt (140 * scale), true);
    std::unique_ptr<WorkerRenderer> renderer;
    std::unique_ptr<juce::Graphics> g;
    if (throughWorkerRenderer)
    {
        renderer = std::make_unique<WorkerRenderer> (image);
        g = std::make_unique<juce::Graphics> (*renderer);
    }
    else
    {
        g = std::make_unique<juce::Graphics> (image);
    }

    g->fillAll (juce::Colour (0xff26282c));
    g->addTransform (juce::AffineTransform::scale (scale));
    for (const auto& t : texts)
    {
        g->setFont (orvanFont (t.height, t.style));
        g->setColour (t.colour);
        if (throughWorkerRenderer)
            WorkerRenderer::drawText (*g, t.text, t.area, t.justification, true);
        else
            g->drawText (t.text, t.area, t.justification, true);
    }
    return image;
}
} // namespace

using widgettest::differingPixels;

// Text drawn through the worker renderer has the framework's own pixels, on a
// plain and on a scaled display.
TEST (WorkerRenderer, DrawsTextAsTheFrameworksRendererDoes)
{
    for (const float scale : { 1.0f, 1.25f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto texts = timelineTexts();
        const auto ours = drawn (texts, scale, true);
        EXPECT_EQ (differingPixels (ours, drawn (texts, scale, false)), 0);
        EXPECT_GT (differingPixels (ours, drawn ({}, scale, true)), 200) << "no text was drawn";
    }
}

// Threads drawing at once, each into its own image, with glyphs no text has
// asked for yet (they are loaded while the others draw), give the pixels one
// thread gives.
TEST (WorkerRenderer, ThreadsDrawingAtOnceGiveTheSamePixels)
{
    // Greek, Cyrillic and Armenian letters: in the font, unused elsewhere here.
    std::vector<std::vector<Text>> sets;
    for (int t = 0; t < 6; ++t)
    {
        auto texts = timelineTexts();
        juce::String fresh;
        for (int c = 0; c < 12; ++c)
            fresh << juce::String::charToString ((juce::juce_wchar) (0x391 + ((t * 12 + c) % 25)))
                  << juce::String::charToString ((juce::juce_wchar) (0x410 + t * 5 + c))
                  << juce::String::charToString ((juce::juce_wchar) (0x531 + (t * 3 + c) % 38));
        texts.push_back ({ fresh, 13.0f, t % 2 == 0 ? juce::Font::plain : juce::Font::bold, juce::Colours::white,
                           { 2.0f, 120.0f, 196.0f, 18.0f }, juce::Justification::centredLeft });
        sets.push_back (std::move (texts));
    }

    std::vector<juce::Image> results (sets.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sets.size(); ++i)
        threads.emplace_back ([&, i]
        {
            for (int round = 0; round < 20; ++round)
                results[i] = drawn (sets[i], round % 2 == 0 ? 1.0f : 1.5f, true);
        });
    for (auto& thread : threads)
        thread.join();

    for (size_t i = 0; i < sets.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (differingPixels (results[i], drawn (sets[i], 1.5f, false)), 0);
    }
}
