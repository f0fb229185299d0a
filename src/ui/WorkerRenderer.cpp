#include "ui/WorkerRenderer.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace
{
// Held while a typeface is asked anything: laying text out or taking a
// glyph's outline may load glyphs into it.
std::mutex& typefaceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A glyph as the framework's glyph cache keeps it: its edge table at the
// font's size, drawn at a whole-pixel baseline.
struct Glyph
{
    juce::Typeface::Ptr typeface;   // keeps the key's typeface from being reused
    std::unique_ptr<juce::EdgeTable> table;
    bool snapToPixel = false;
};

struct GlyphKey
{
    const juce::Typeface* typeface = nullptr;
    float height = 0.0f, horizontalScale = 1.0f;
    int glyph = 0;

    bool operator== (const GlyphKey& o) const noexcept
    {
        return typeface == o.typeface && height == o.height && horizontalScale == o.horizontalScale && glyph == o.glyph;
    }
};

struct GlyphKeyHash
{
    size_t operator() (const GlyphKey& k) const noexcept
    {
        auto h = std::hash<const void*>() (k.typeface);
        h ^= std::hash<float>() (k.height) + 0x9e3779b9u + (h << 6) + (h >> 2);
        h ^= std::hash<float>() (k.horizontalScale) + 0x9e3779b9u + (h << 6) + (h >> 2);
        h ^= std::hash<int>() (k.glyph) + 0x9e3779b9u + (h << 6) + (h >> 2);
        return h;
    }
};

class GlyphTable
{
public:
    static GlyphTable& get()
    {
        static GlyphTable table;
        return table;
    }

    std::shared_ptr<const Glyph> find (const juce::Font& font, int glyphNumber)
    {
        auto typeface = font.getTypefacePtr();
        if (typeface == nullptr)
            return {};

        const GlyphKey key { typeface.get(), font.getHeight(), font.getHorizontalScale(), glyphNumber };
        {
            const std::shared_lock<std::shared_mutex> reading (mutex);
            if (const auto it = glyphs.find (key); it != glyphs.end())
                return it->second;
        }

        auto made = std::make_shared<Glyph>();
        made->typeface = typeface;
        {
            const std::lock_guard<std::mutex> asking (typefaceMutex());
            made->snapToPixel = typeface->isHinted();
            const float height = font.getHeight();
            made->table.reset (typeface->getEdgeTableForGlyph (
                glyphNumber, juce::AffineTransform::scale (height * font.getHorizontalScale(), height), height));
        }

        const std::lock_guard<std::shared_mutex> writing (mutex);
        // A text of every script would grow it without end; those still
        // drawing keep their glyphs through their own references.
        if (glyphs.size() >= 4096)
            glyphs.clear();
        return glyphs.emplace (key, std::move (made)).first->second;
    }

private:
    std::shared_mutex mutex;
    std::unordered_map<GlyphKey, std::shared_ptr<const Glyph>, GlyphKeyHash> glyphs;
};
} // namespace

WorkerRenderer::WorkerRenderer (const juce::Image& target)
    : juce::LowLevelGraphicsSoftwareRenderer (target)
{
}

void WorkerRenderer::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    auto& state = *stack;
    if (state.clip == nullptr)
        return;

    if (! t.isOnlyTranslation() || state.transform.isRotated)
    {
        // Not met by the text laid out here; the framework's path does not
        // touch its glyph cache, only the typeface.
        const std::lock_guard<std::mutex> asking (typefaceMutex());
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
        return;
    }

    // As the framework's software renderer places a cached glyph.
    juce::Point<float> pos (t.getTranslationX(), t.getTranslationY());
    auto font = state.font;
    if (state.transform.isOnlyTranslated)
    {
        pos += state.transform.offset.toFloat();
    }
    else
    {
        const auto& m = state.transform.complexTransform;
        pos = state.transform.transformed (pos);
        font.setHeight (state.font.getHeight() * m.mat11);
        const auto xScale = m.mat00 / m.mat11;
        if (std::abs (xScale - 1.0f) > 0.01f)
            font.setHorizontalScale (xScale);
    }

    const auto glyph = GlyphTable::get().find (font, glyphNumber);
    if (glyph == nullptr || glyph->table == nullptr)
        return;

    if (glyph->snapToPixel)
        pos.x = std::floor (pos.x + 0.5f);
    state.fillEdgeTable (*glyph->table, pos.x, juce::roundToInt (pos.y));
}

void WorkerRenderer::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                               juce::Justification justification, bool useEllipsesIfTooBig)
{
    // As Graphics::drawText lays it out, then drawn outside the lock.
    if (text.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    juce::GlyphArrangement arrangement;
    {
        const std::lock_guard<std::mutex> asking (typefaceMutex());
        arrangement.addCurtailedLineOfText (g.getCurrentFont(), text, 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                                   area.getHeight(), justification);
    }
    arrangement.draw (g);
}
