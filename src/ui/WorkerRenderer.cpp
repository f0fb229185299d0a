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

// Folds one more value into a hash.
template <typename T>
void hashInto (size_t& h, const T& value) noexcept
{
    h ^= std::hash<T>() (value) + 0x9e3779b9u + (h << 6) + (h >> 2);
}

// What the typeface was asked once, for every thread: found under a shared
// lock, and made, asking the typeface under its lock, when missing. A text of
// every script would grow it without end, so past 4096 entries it starts
// over; those still drawing keep theirs through their own references.
template <typename Key, typename Value, typename Hash>
class AskedOnce
{
public:
    template <typename Make>
    std::shared_ptr<const Value> find (const Key& key, Make&& make)
    {
        {
            const std::shared_lock<std::shared_mutex> reading (mutex);
            if (const auto it = kept.find (key); it != kept.end())
                return it->second;
        }

        auto made = std::make_shared<Value>();
        {
            const std::lock_guard<std::mutex> asking (typefaceMutex());
            make (*made);
        }

        const std::lock_guard<std::shared_mutex> writing (mutex);
        if (kept.size() >= 4096)
            kept.clear();
        return kept.emplace (key, std::move (made)).first->second;
    }

private:
    std::shared_mutex mutex;
    std::unordered_map<Key, std::shared_ptr<const Value>, Hash> kept;
};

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
        hashInto (h, k.height);
        hashInto (h, k.horizontalScale);
        hashInto (h, k.glyph);
        return h;
    }
};

std::shared_ptr<const Glyph> findGlyph (const juce::Font& font, int glyphNumber)
{
    static AskedOnce<GlyphKey, Glyph, GlyphKeyHash> glyphs;
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return {};

    const float height = font.getHeight();
    return glyphs.find ({ typeface.get(), height, font.getHorizontalScale(), glyphNumber }, [&] (Glyph& made)
    {
        made.typeface = typeface;
        made.snapToPixel = typeface->isHinted();
        made.table.reset (typeface->getEdgeTableForGlyph (
            glyphNumber, juce::AffineTransform::scale (height * font.getHorizontalScale(), height), height));
    });
}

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
        hashInto (h, k.height);
        hashInto (h, (size_t) k.style.hashCode());
        return h;
    }
};

// The positions of every line drawn, asked of the font once: laying a text
// out asks the typeface, and the timeline's labels are the same texts at
// every zoom step.
std::shared_ptr<const LinePositions> findLine (const juce::Font& font, const juce::String& text)
{
    static AskedOnce<LineKey, LinePositions, LineKeyHash> lines;
    return lines.find (LineKey (font, text), [&] (LinePositions& made)
    {
        font.getGlyphPositions (text, made.glyphs, made.xOffsets);
    });
}

bool isNonBreakingSpace (juce::juce_wchar c) noexcept
{
    return c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060;
}

// The framework's GlyphArrangement::addCurtailedLineOfText (with its
// insertEllipsis) at offset (0, 0) into an empty arrangement, from positions
// taken once.
void addCurtailedLine (juce::GlyphArrangement& arrangement, const juce::Font& font, const juce::String& text,
                       float maxWidthPixels, bool useEllipsis)
{
    const auto line = findLine (font, text);
    const int textLen = line->glyphs.size();
    auto t = text.getCharPointer();

    for (int i = 0; i < textLen; ++i)
    {
        const auto nextX = line->xOffsets[i + 1];
        if (nextX > maxWidthPixels + 1.0f)
        {
            if (useEllipsis && textLen > 3 && arrangement.getNumGlyphs() >= 3)
            {
                const auto dots = findLine (font, "..");
                const auto dx = dots->xOffsets[1];
                float xOffset = 0.0f, yOffset = 0.0f;
                while (arrangement.getNumGlyphs() > 0)
                {
                    const auto last = arrangement.getNumGlyphs() - 1;
                    xOffset = arrangement.getGlyph (last).getLeft();
                    yOffset = arrangement.getGlyph (last).getBaselineY();
                    arrangement.removeRangeOfGlyphs (last, 1);
                    if (xOffset + dx * 3 <= maxWidthPixels)
                        break;
                }
                for (int dot = 3; --dot >= 0;)
                {
                    arrangement.addGlyph ({ font, '.', dots->glyphs.getFirst(), xOffset, yOffset, dx, false });
                    xOffset += dx;
                    if (xOffset > maxWidthPixels)
                        break;
                }
            }
            break;
        }

        const auto thisX = line->xOffsets[i];
        const bool isWhitespace = isNonBreakingSpace (*t) || t.isWhitespace();
        arrangement.addGlyph ({ font, t.getAndAdvance(), line->glyphs[i], thisX, 0.0f, nextX - thisX, isWhitespace });
    }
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

    const auto glyph = findGlyph (font, glyphNumber);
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
