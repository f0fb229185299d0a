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
// A line of text as the font places it: its glyphs and their x positions
// (one more position than glyphs: where the last one ends).
struct LinePositions
{
    juce::Array<int> glyphs;
    juce::Array<float> xOffsets;
};

// What of a font places its glyphs, held as values: a kept font would keep
// its typeface alive past the framework's shutdown.
struct LineKey
{
    explicit LineKey (const juce::Font& font, const juce::String& t)
        : name (font.getTypefaceName()), style (font.getTypefaceStyle()), height (font.getHeight()),
          horizontalScale (font.getHorizontalScale()), kerning (font.getExtraKerningFactor()), text (t)
    {
    }

    juce::String name, style;
    float height, horizontalScale, kerning;
    juce::String text;

    bool operator== (const LineKey& o) const
    {
        return height == o.height && horizontalScale == o.horizontalScale && kerning == o.kerning && text == o.text
               && name == o.name && style == o.style;
    }
};

struct LineKeyHash
{
    size_t operator() (const LineKey& k) const noexcept
    {
        auto h = (size_t) k.text.hashCode64();
        h ^= std::hash<float>() (k.height) + 0x9e3779b9u + (h << 6) + (h >> 2);
        h ^= (size_t) k.style.hashCode() + 0x9e3779b9u + (h << 6) + (h >> 2);
        return h;
    }
};

// The positions of every line drawn, asked of the font once: laying a text
// out asks the typeface, which only one thread may do at a time, and the
// timeline's labels are the same texts at every zoom step.
class LineTable
{
public:
    static LineTable& get()
    {
        static LineTable table;
        return table;
    }

    std::shared_ptr<const LinePositions> find (const juce::Font& font, const juce::String& text)
    {
        LineKey key (font, text);
        {
            const std::shared_lock<std::shared_mutex> reading (mutex);
            if (const auto it = lines.find (key); it != lines.end())
                return it->second;
        }

        auto made = std::make_shared<LinePositions>();
        {
            const std::lock_guard<std::mutex> asking (typefaceMutex());
            font.getGlyphPositions (text, made->glyphs, made->xOffsets);
        }

        const std::lock_guard<std::shared_mutex> writing (mutex);
        // Bounded as the glyph table is; drawers keep theirs by reference.
        if (lines.size() >= 4096)
            lines.clear();
        return lines.emplace (std::move (key), std::move (made)).first->second;
    }

private:
    std::shared_mutex mutex;
    std::unordered_map<LineKey, std::shared_ptr<const LinePositions>, LineKeyHash> lines;
};

bool isNonBreakingSpace (juce::juce_wchar c) noexcept
{
    return c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060;
}

// The framework's GlyphArrangement::addCurtailedLineOfText (with its
// insertEllipsis) at offset (0, 0), from positions taken once.
void addCurtailedLine (juce::GlyphArrangement& arrangement, const juce::Font& font, const juce::String& text,
                       float maxWidthPixels, bool useEllipsis)
{
    const auto line = LineTable::get().find (font, text);
    const int textLen = line->glyphs.size();
    std::vector<juce::PositionedGlyph> glyphs;
    glyphs.reserve ((size_t) textLen);
    auto t = text.getCharPointer();

    for (int i = 0; i < textLen; ++i)
    {
        const auto nextX = line->xOffsets[i + 1];
        if (nextX > maxWidthPixels + 1.0f)
        {
            if (useEllipsis && textLen > 3 && glyphs.size() >= 3)
            {
                const auto dots = LineTable::get().find (font, "..");
                const auto dx = dots->xOffsets[1];
                float xOffset = 0.0f, yOffset = 0.0f;
                while (! glyphs.empty())
                {
                    xOffset = glyphs.back().getLeft();
                    yOffset = glyphs.back().getBaselineY();
                    glyphs.pop_back();
                    if (xOffset + dx * 3 <= maxWidthPixels)
                        break;
                }
                for (int dot = 3; --dot >= 0;)
                {
                    glyphs.emplace_back (font, '.', dots->glyphs.getFirst(), xOffset, yOffset, dx, false);
                    xOffset += dx;
                    if (xOffset > maxWidthPixels)
                        break;
                }
            }
            break;
        }

        const auto thisX = line->xOffsets[i];
        const bool isWhitespace = isNonBreakingSpace (*t) || t.isWhitespace();
        glyphs.emplace_back (font, t.getAndAdvance(), line->glyphs[i], thisX, 0.0f, nextX - thisX, isWhitespace);
    }

    for (const auto& glyph : glyphs)
        arrangement.addGlyph (glyph);
}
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
    if (text.isEmpty() || ! g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    // As Graphics::drawText lays it out; only a line not seen before asks
    // the typeface, under its lock.
    juce::GlyphArrangement arrangement;
    addCurtailedLine (arrangement, g.getCurrentFont(), text, area.getWidth(), useEllipsesIfTooBig);
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                               area.getHeight(), justification);
    arrangement.draw (g);
}

float WorkerRenderer::stringWidth (const juce::Font& font, const juce::String& text)
{
    const std::lock_guard<std::mutex> asking (typefaceMutex());
    return font.getStringWidthFloat (text);
}
