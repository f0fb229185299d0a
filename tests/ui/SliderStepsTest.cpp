#include "TestBuilders.h"
#include "TestSupport.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/SliderSteps.h"
#include "ui/VolumeSlider.h"

#include <cmath>
#include <functional>

namespace
{
// A slider on the desktop, fed with pointer events through its window as the
// system delivers them, so the framework counts the clicks of a double-click.
struct PointerRig
{
    Session session { nullptr, nullptr };
    juce::ValueTree track = orvantest::addTrack (session, "Voz", false);
    juce::Slider slider;
    juce::int64 time = juce::Time::currentTimeMillis();

    PointerRig()
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setBounds (0, 0, 400, 30);
        slider.addToDesktop (0);
        slider.setVisible (true);
    }

    ~PointerRig() { slider.removeFromDesktop(); }

    juce::UndoManager& undo() { return *session.getUndoManager(); }

    void send (juce::Point<float> at, juce::ModifierKeys mods, int afterMs)
    {
        time += afterMs;
        slider.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }

    // A point a few pixels beside the thumb: a user's aim is never exact.
    juce::Point<float> besideTheThumb()
    {
        return { (float) slider.getPositionOfValue (slider.getValue()) + 4.0f, 15.0f };
    }

    void press (juce::Point<float> at, int afterMs) { send (at, juce::ModifierKeys::leftButtonModifier, afterMs); }
    void release (juce::Point<float> at, int afterMs) { send (at, {}, afterMs); }

    void doubleClick()
    {
        const auto at = besideTheThumb();
        send (at, {}, 500);
        press (at, 10);
        release (at, 60);
        press (at, 60);
        release (at, 60);
    }

    // Puts the value where a press at x puts it, outside any counted step.
    void settleAt (float x)
    {
        press ({ x, 15.0f }, 500);
        release ({ x, 15.0f }, 60);
        undo().clearUndoHistory();
    }

    // From x away by 60 px and back to x, in one drag.
    void dragThereAndBack (float x)
    {
        const juce::Point<float> at { x, 15.0f };
        send (at, {}, 500);
        press (at, 10);
        press (at + juce::Point<float> (60.0f, 0.0f), 100);
        press (at, 100);
        release (at, 100);
    }
};

int steps (juce::UndoManager& undo) { return undo.getUndoDescriptions().size(); }
} // namespace

// An edit that changes nothing adds no undo step: not a double-click on a
// control already at its neutral value (the press moved it to the pointer, the
// reset brought it back), not a drag that ends where it began. A double-click
// elsewhere is one step, press and reset together.
TEST (SliderSteps, AGestureThatChangesNothingLeavesNoStep)
{
    struct Case
    {
        const char* what;
        juce::Identifier property;
        juce::var start;
        std::function<void (PointerRig&)> gesture;
        int expectedSteps;
        double expectedValue;
    };
    const auto doubleClick = [] (PointerRig& r) { r.doubleClick(); };
    const auto thereAndBack = [] (PointerRig& r)
    {
        r.settleAt (150.0f);
        const auto before = r.track.toXmlString();
        r.dragThereAndBack (150.0f);
        EXPECT_EQ (r.track.toXmlString(), before);
    };
    const Case cases[] = {
        { "volume a 0 dB, duplo clique", IDs::volume, 1.0, doubleClick, 0, 1.0 },
        { "volume a -6 dB, duplo clique", IDs::volume, 0.5, doubleClick, 1, 1.0 },
        { "volume, arrastar e voltar", IDs::volume, 0.5, thereAndBack, 0, std::nan ("") },
        { "pan no centro, duplo clique", IDs::pan, 0.0, doubleClick, 0, 0.0 },
        { "pan, arrastar e voltar", IDs::pan, 0.3, thereAndBack, 0, std::nan ("") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PointerRig r;
        r.track.setProperty (c.property, c.start, nullptr);

        if (c.property == IDs::volume)
        {
            VolumeSlider::setUp (r.slider, r.session, "Volume", [&r] { return r.track; }, IDs::volume);
            r.slider.setValue (VolumeSlider::gainToSliderDb ((double) c.start), juce::dontSendNotification);
        }
        else
        {
            r.slider.setRange (-1.0, 1.0, 0.01);
            r.slider.setDoubleClickReturnValue (true, 0.0);
            SliderSteps::attach (
                r.slider, r.session, "Pan", [&r] (double p) { r.track.setProperty (IDs::pan, p, r.session.getUndoManager()); },
                [&r] { return r.track.getProperty (IDs::pan); });
            r.slider.setValue ((double) c.start, juce::dontSendNotification);
        }
        r.undo().clearUndoHistory();

        c.gesture (r);

        if (! std::isnan (c.expectedValue))
        {
            EXPECT_NEAR ((double) r.track[c.property], c.expectedValue, 1.0e-9);
        }
        EXPECT_EQ (steps (r.undo()), c.expectedSteps) << r.undo().getUndoDescriptions().joinIntoString (", ");
        EXPECT_FALSE (r.undo().canRedo());
    }
}
