#include "ui/SliderSteps.h"

#include "model/Session.h"

#include <memory>

namespace
{
// Lives as long as the slider's callbacks, which hold it; it listens to the
// slider's presses to tell the second press of a double-click.
class Gesture : public juce::MouseListener
{
public:
    Gesture (juce::Slider& s, Session& se, juce::String n, std::function<void (double)> w, std::function<juce::var()> st)
        : slider (s), session (se), name (std::move (n)), write (std::move (w)), stored (std::move (st))
    {
        slider.addMouseListener (this, false);
    }

    ~Gesture() override { slider.removeMouseListener (this); }

    void started()
    {
        if (continuing)
            return;

        previous = current;
        current = { stored(), true, false };
    }

    void changed()
    {
        auto* undo = session.getUndoManager();

        if (current.pending && undo != nullptr)
            undo->beginNewTransaction (name);

        current.pending = false;
        current.opened = true;
        write (slider.getValue());
    }

    void ended()
    {
        if (! continuing)
            finish();
    }

    // The slider's own press has run by now: for a second click it started a
    // gesture of its own, which is taken back so the press and the reset that
    // follows continue the first click's step.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.getNumberOfClicks() < 2)
            return;

        current = previous;
        current.pending = ! current.opened;
        continuing = true;
    }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        if (! continuing)
            return;

        continuing = false;
        finish();
    }

private:
    void finish()
    {
        auto* undo = session.getUndoManager();

        if (current.opened && undo != nullptr && stored() == current.before && undo->getUndoDescription() == name
            && undo->getNumActionsInCurrentTransaction() > 0)
            undo->undoCurrentTransactionOnly();

        // Kept as it is for a double-click that may follow: its reset
        // continues this step.
        current.pending = false;
    }

    struct Record
    {
        juce::var before;
        bool pending = false;   // no change yet: its step opens with the first
        bool opened = false;    // it made a change, so its step exists
    };

    juce::Slider& slider;
    Session& session;
    const juce::String name;
    const std::function<void (double)> write;
    const std::function<juce::var()> stored;
    Record current, previous;
    bool continuing = false;

    JUCE_DECLARE_NON_COPYABLE (Gesture)
};
} // namespace

namespace SliderSteps
{
void attach (juce::Slider& slider, Session& session, const juce::String& name, std::function<void (double)> write,
             std::function<juce::var()> stored)
{
    // Replacing the callbacks releases an earlier gesture of this slider.
    slider.onDragStart = nullptr;
    slider.onValueChange = nullptr;
    slider.onDragEnd = nullptr;

    auto gesture = std::make_shared<Gesture> (slider, session, name, std::move (write), std::move (stored));
    slider.onDragStart = [gesture] { gesture->started(); };
    slider.onValueChange = [gesture] { gesture->changed(); };
    slider.onDragEnd = [gesture] { gesture->ended(); };
}
} // namespace SliderSteps
