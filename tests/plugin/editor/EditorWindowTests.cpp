/*
 * Drives the plug-in editor from outside and checks its layout, its pixels at several scales, the
 * traffic between knobs, parameters and host, the value bubble, and the showing and hiding of the
 * about panel. A fixture holds a processor, its editor and a listener that records what a host
 * would hear. Tests move knobs with setValue or with mouse events sent through the window's peer,
 * and call timerCallback by hand to carry parameter values to the knobs. Mouse tests must put the
 * editor on the desktop first, since it has no peer before that. Expected knob data is joined by
 * index from the layout and a table here, so both must keep the same order.
 */
#include "support/EditorArtwork.h"
#include "support/NonFinite.h"
#include "support/PixelComparison.h"
#include "support/ProcessorFixture.h"
#include "plugin/editor/PluginEditor.h"

#include <array>
#include <iterator>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

namespace
{
    /** Sends a left-button press and release through the window's peer, so that the
        event reaches whichever component lies under the position, as a real click does. */
    void click (juce::Component& window, juce::Point<int> position, int numClicks = 1)
    {
        // A component has a peer only once it is on the desktop. The assertion below leaves just
        // this helper, so the calling test carries on after it fails.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        for (int i = 0; i < numClicks; ++i)
        {
            // Press and release share one time, and repeated clicks follow at once at the same
            // position, which is what makes JUCE treat two of them as a double click.
            const auto now = juce::Time::currentTimeMillis();

            // JUCE tells a press from a release by the change in button state: the left button
            // down, then none.
            for (int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                        juce::ModifierKeys (buttons), juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, now);
        }
    }

    /** Presses the left button at one position, moves to another with it held, and lets go. */
    void drag (juce::Component& window, juce::Point<int> from, juce::Point<int> to)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        const auto send = [peer] (juce::Point<int> position, int buttons)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                    juce::ModifierKeys (buttons), juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };

        send (from, juce::ModifierKeys::leftButtonModifier);

        // Moves in four equal steps, so a drag of 40 pixels passes 10, 20, 30 and 40. The last
        // step already reaches the end, so letting go there adds no movement.
        for (int step = 1; step <= 4; ++step)
            send (from + (to - from) * step / 4, juce::ModifierKeys::leftButtonModifier);

        send (to, 0);
    }
}

//==============================================================================
namespace
{
    /** Counts what the host hears, and writes down its order: "begin 3", "change 3", "end 3". */
    struct HostWithGestures  : public HostNotificationCounter
    {
        void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
        {
            // The base class keeps the call count and the indices that the tests read, so it has
            // to be called as well.
            HostNotificationCounter::audioProcessorParameterChanged (p, index, value);
            events.add ("change " + juce::String (index));
            values.add (value);
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            ++gestures;
            events.add ("begin " + juce::String (index));
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            ++gestures;
            events.add ("end " + juce::String (index));
        }

        /** The events with runs of changes folded into one, e.g. "begin 1, change 1, end 1". */
        juce::String foldedEvents() const
        {
            juce::StringArray folded;

            // Drops an event only if it is a change equal to the last one kept, so "begin 1,
            // change 1, change 1, end 1" becomes "begin 1, change 1, end 1". Repeated begins and
            // ends stay, which keeps unbalanced gestures visible.
            for (const auto& event : events)
                if (folded.isEmpty() || folded[folded.size() - 1] != event || ! event.startsWith ("change"))
                    folded.add (event);

            return folded.joinIntoString (", ");
        }

        // Counts begins and ends alike, so one complete gesture adds 2.
        int gestures = 0;
        juce::StringArray events;
        juce::Array<float> values;
    };


    /** What each knob controls and how it moves, in the editor's order (that of EditorLayout::knobs). */
    struct KnobFacts
    {
        const char* parameterId;
        // Pixels of mouse travel that cover the knob's full range.
        int dragDistance;
        // Step between knob values; 0.0 means the knob moves continuously.
        double interval;
    };

    // Rows match the layout by position, not by name, and the names can mislead: the knob called
    // "roommix" controls MIX, and the one called "mix" controls WET. The assertion below compares
    // only the counts, so two swapped rows would still compile.
    constexpr KnobFacts knobFacts[] = {
        { "ATTACK",    500, 0.0 },
        { "RELEASE",   500, 0.01 },
        { "GAIN",      500, 0.01 },
        { "HP_POST",   450, 0.01 },
        { "LP_POST",   450, 0.01 },
        { "PAN",       450, 0.01 },
        { "ROOM_SIZE", 400, 0.01 },
        { "MIX",       400, 0.01 },
        { "WET",       400, 0.01 },
    };

    static_assert (std::size (knobFacts) == EditorLayout::numKnobs, "one row for each knob of the layout");

    struct KnobRow
    {
        const char* name;
        const char* parameterId;
        EditorLayout::KnobSize size;
        juce::Rectangle<int> bounds;
        int dragDistance;
        double interval;
    };

    /** Each knob's place from the layout, with what it controls. */
    const auto knobTable = []
    {
        std::array<KnobRow, EditorLayout::numKnobs> rows {};

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& knob = EditorLayout::knobs[i];
            const auto& facts = knobFacts[i];
            rows[i] = { knob.name, facts.parameterId, knob.size, knob.bounds(), facts.dragDistance, facts.interval };
        }

        return rows;
    }();

    // Gives the exact look-and-feel class expected for a size. Comparing type_info does not accept
    // a class derived from it.
    const std::type_info& lookOf (EditorLayout::KnobSize size)
    {
        switch (size)
        {
            case EditorLayout::KnobSize::big:  return typeid (BigKnob);
            case EditorLayout::KnobSize::mid:  return typeid (MidKnob);
            case EditorLayout::KnobSize::small: break;
        }

        // The small size leaves the switch and ends here, so each path returns a value.
        return typeid (SmallKnob);
    }

    // Returns a pointer to member instead of a picture, so that the caller can apply it to the
    // artwork of whichever scale is being tested.
    Picture ArtworkAtScale::* stripOf (const KnobRow& row)
    {
        switch (row.size)
        {
            case EditorLayout::KnobSize::big:  return &ArtworkAtScale::bigKnob;
            case EditorLayout::KnobSize::mid:  return &ArtworkAtScale::midKnob;
            case EditorLayout::KnobSize::small: break;
        }

        return &ArtworkAtScale::smallKnob;
    }

    double snapped (double value, double interval)
    {
        // Rounds to the nearest step, halves upwards: 0.123456 at 0.01 gives floor (12.8456) = 12
        // steps, so 0.12. A zero interval must skip this, as it would be a division by zero.
        return interval > 0.0 ? interval * std::floor (value / interval + 0.5) : value;
    }
}

// Gives each test a fresh processor, editor and recording listener. The editor must be destroyed
// before its processor; TearDown sees to that, and so does the order of the members, which are
// destroyed from last to first.
class EditorWindow  : public testing::Test
{
protected:
    void SetUp() override
    {
        // Listening starts before the editor is built, so notifications sent during its
        // construction would be counted too.
        processor.addListener (&host);
        editor.reset (dynamic_cast<OndravellAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // A test may already have destroyed the editor, in which case this does nothing.
        editor = nullptr;
        processor.removeListener (&host);
    }

    juce::Slider& knob (const juce::String& name)
    {
        // Searches direct children only. An unknown name throws, since a reference cannot be null,
        // and the test framework reports the exception as a failure of the running test.
        for (auto* child : editor->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getName() == name)
                return *slider;

        throw std::runtime_error ("no knob named " + name.toStdString());
    }

    juce::AudioProcessorParameter& parameter (const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (dynamic_cast<juce::AudioProcessorParameterWithID&> (*p).paramID == id)
                return *p;

        throw std::runtime_error ("no parameter " + id.toStdString());
    }

    juce::Component& aboutPanel()
    {
        // Relies on the panel being the last child, which also puts it in front of the knobs.
        return *editor->getChildren().getLast();
    }

    static juce::BubbleMessageComponent* findBubble()
    {
        // The bubble is a desktop window of its own and not a child of the editor, so the
        // desktop's windows are searched. The first match wins, which matters when a test opens a
        // second bubble for comparison.
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (desktop.getComponent (i)))
                return bubble;

        return nullptr;
    }

    void openOnDesktop()
    {
        // Creates the peer that mouse events are sent through, and gives the knobs real screen
        // positions for the bubble to be placed by.
        editor->addToDesktop (0, nullptr);
        editor->setVisible (true);
    }

    OndravellAudioProcessor processor;
    HostWithGestures host;
    std::unique_ptr<OndravellAudioProcessorEditor> editor;
};

TEST_F (EditorWindow, LaysOutNineKnobsAboveTheBackground)
{
    EXPECT_EQ (editor->getWidth(), 486);
    EXPECT_EQ (editor->getHeight(), 465);
    EXPECT_FALSE (editor->isResizable());

    // From back to front: the knobs in table order, then the hidden about panel.
    ASSERT_EQ (editor->getNumChildComponents(), 10);
    EXPECT_NE (dynamic_cast<aboutTab*> (&aboutPanel()), nullptr);
    EXPECT_FALSE (aboutPanel().isVisible());
    EXPECT_EQ (aboutPanel().getBounds(), juce::Rectangle<int> (81, 120, 323, 200));

    // Where users see the knobs, and where the background art was drawn for them.
    const juce::Rectangle<int> knobPlaces[] = { {  77, 142, 81, 81 }, { 204, 141, 81, 81 }, { 331, 142, 81, 81 },
                                                {  82, 246, 72, 72 }, { 208, 246, 72, 72 }, { 335, 247, 72, 72 },
                                                {  93, 349, 48, 48 }, { 220, 349, 48, 48 }, { 347, 350, 48, 48 } };
    // The places are written out because the bounds in knobTable come from the layout itself and
    // would follow any change made there.
    static_assert (std::size (knobPlaces) == EditorLayout::numKnobs);

    for (size_t i = 0; i < knobTable.size(); ++i)
    {
        const auto& row = knobTable[i];
        SCOPED_TRACE (row.name);

        auto* slider = dynamic_cast<juce::Slider*> (editor->getChildComponent ((int) i));
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getName(), row.name);
        EXPECT_TRUE (slider->isVisible());
        EXPECT_EQ (slider->getBounds(), knobPlaces[i]);
        // Applied to a reference to a polymorphic object, typeid gives the class of the object
        // itself, not that of the declared base.
        auto& look = slider->getLookAndFeel();
        EXPECT_TRUE (typeid (look) == lookOf (row.size));
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (slider->isTextBoxEditable());
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 1.0);
        EXPECT_EQ (slider->getInterval(), row.interval);
        EXPECT_EQ (slider->getSkewFactor(), 1.0);
        EXPECT_EQ (slider->getMouseDragSensitivity(), row.dragDistance);
        EXPECT_FALSE (slider->getVelocityBasedMode());
        EXPECT_TRUE (slider->isDoubleClickReturnEnabled());
        // Parameter defaults are normalised from 0 to 1, the same range as the knobs, so they
        // compare without conversion beyond float to double.
        EXPECT_EQ (slider->getDoubleClickReturnValue(), (double) parameter (row.parameterId).getDefaultValue());
    }

    // The strip above the knobs is the background art, drawn unscaled.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    // Ends at 120, above the highest knob at 141, so only the background lies in it.
    const juce::Rectangle<int> top (0, 0, EditorLayout::width, 120);
    EXPECT_LE (maxPixelDifference (editor->createComponentSnapshot (top, true, 1.0f), background.getClippedImage (top)), 1);
}

TEST_F (EditorWindow, OnEachScreenScaleShowsThePicturesOfThatScaleAtTheSameLogicalPlaces)
{
    // A value for each knob, in table order, and the strip frame it shows.
    const std::pair<double, int> knobStates[] = { { 0.25, 32 }, { 0.5, 64 }, { 1.0, 127 }, { 0.75, 95 }, { 0.0, 0 },
                                                  { 0.25, 32 }, { 0.5, 64 }, { 1.0, 127 }, { 0.75, 95 } };

    // The frames listed above equal 127 * value rounded to the nearest: 0.25 gives 31.75, so 32,
    // and 0.75 gives 95.25, so 95. Without notification the parameters keep their values, and no
    // tick comes before the snapshots to move the knobs back.
    for (size_t i = 0; i < knobTable.size(); ++i)
        knob (knobTable[i].name).setValue (knobStates[i].first, juce::dontSendNotification);

    for (const auto& artwork : artworkAtScales)
    {
        const auto scale = artwork.scale;
        SCOPED_TRACE (juce::String (scale) + "x");

        const auto window = snapshotOf (*editor, (float) scale);
        const auto background = artwork.background.decode();
        ASSERT_EQ (window.getBounds(), background.getBounds());

        juce::RectangleList<int> knobAreas;

        for (const auto& row : knobTable)
            knobAreas.add (row.bounds * scale);

        // Outside the knobs the window is the background picture of its scale, pixel for pixel.
        EXPECT_EQ (maxPixelDifference (withAreasCleared (window, knobAreas), withAreasCleared (background, knobAreas)), 0);

        // Each knob is the frame for its value from the strip of that scale, over the background.
        for (size_t i = 0; i < knobTable.size(); ++i)
        {
            const auto& row = knobTable[i];
            SCOPED_TRACE (row.name);

            const auto area = row.bounds * scale;
            const auto strip = (artwork.*stripOf (row)).decode();
            // Frame n begins n frame heights down the strip: for the attack knob at 1x, frame 32
            // begins at row 32 * 81 = 2592.
            const auto frame = strip.getClippedImage ({ 0, knobStates[i].second * area.getHeight(), area.getWidth(), area.getHeight() });

            // A clipped image can share its pixels with the source, and conversion may return the
            // same image if the format already fits. The copy keeps the frame drawn next out of
            // the background picture.
            auto expected = background.getClippedImage (area).convertedToFormat (juce::Image::ARGB).createCopy();
            // The temporary context ends with this statement, so drawing is complete before
            // expected is read.
            juce::Graphics (expected).drawImageAt (frame, 0, 0);

            EXPECT_EQ (maxPixelDifference (window.getClippedImage (area), expected), 0);
        }
    }
}

TEST_F (EditorWindow, BetweenOneAndTwoPhysicalPixelsPerLogicalPixelScalesTheDoubleSizePictureDown)
{
    const auto background2x = juce::ImageCache::getFromMemory (BinaryData::background2x_png, BinaryData::background2x_pngSize);

    for (auto scale : { 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto window = snapshotOf (*editor, scale);

        // The double-size background, drawn into the window's logical area at that scale
        // (which the snapshot rounds to whole pixels each way).
        juce::Image expected (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        {
            // The context lives in its own block so that it has finished drawing before the image
            // is compared.
            juce::Graphics g (expected);
            constexpr auto width = EditorLayout::width, height = EditorLayout::height;
            // At 1.25 the window would measure 607.5 by 581.25 pixels. Rounding to whole pixels
            // shifts the two factors slightly and not equally, so each is taken from the real
            // window size.
            g.addTransform (juce::AffineTransform::scale ((float) window.getWidth() / (float) width, (float) window.getHeight() / (float) height));
            g.drawImage (background2x, 0, 0, width, height, 0, 0, 2 * width, 2 * height, false);
        }

        // Knob edges fall between physical pixels here, so their areas are left out with a margin.
        juce::RectangleList<int> knobAreas;

        // At 1.25 the attack knob spans x from 96.25 to 197.5; the enclosing whole pixels are 96
        // to 198, and the margin widens them to 95 to 199.
        for (const auto& row : knobTable)
            knobAreas.add ((row.bounds.toFloat() * scale).getSmallestIntegerContainer().expanded (1));

        EXPECT_EQ (maxPixelDifference (withAreasCleared (window, knobAreas), withAreasCleared (expected, knobAreas)), 0);
    }
}

TEST_F (EditorWindow, KnobsStartAtZeroAndFollowTheirParametersSilentlyOnEachTick)
{
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 100);

    // Host automation with values that are not multiples of the knobs' step.
    parameter ("ATTACK").setValue (0.123456f);
    parameter ("RELEASE").setValue (0.123456f);
    parameter ("WET").setValue (0.987654f);

    // Until the first tick the knobs stay at zero, whatever their parameters hold.
    for (const auto& row : knobTable)
        EXPECT_EQ (knob (row.name).getValue(), 0.0) << row.name;

    editor->timerCallback();

    // A stepping knob shows a value at the nearest hundredth, unless it is the default.
    for (const auto& row : knobTable)
    {
        const auto& target = parameter (row.parameterId);
        const auto value = (double) target.getValue();
        // The default is exempt from stepping, so that a default between two hundredths is shown
        // as it is.
        const auto shown = target.getValue() == target.getDefaultValue() ? value : snapped (value, row.interval);
        EXPECT_NEAR (knob (row.name).getValue(), shown, 1.0e-12) << row.name;
    }

    // The attack knob has no step, so it takes the parameter's float value unrounded.
    EXPECT_EQ (knob ("attack").getValue(), (double) 0.123456f);
    // The release knob now shows 0.12, yet the parameter keeps what was set: a tick does not write
    // the rounded value back.
    EXPECT_FLOAT_EQ (parameter ("RELEASE").getValue(), 0.123456f);
    // setValue on a parameter notifies no listener, so a count here could only come from the
    // editor.
    EXPECT_EQ (host.calls, 0);
    EXPECT_EQ (host.gestures, 0);

    // The bubble joins the desktop only when a knob first moves.
    EXPECT_EQ (findBubble(), nullptr);
}

TEST_F (EditorWindow, EachKnobChangeNotifiesTheHostOnce)
{
    for (const auto& row : knobTable)
    {
        SCOPED_TRACE (row.name);
        host.calls = 0;
        host.indices.clear();

        auto& slider = knob (row.name);
        // The synchronous notification runs the knob's listeners before setValue returns, so the
        // counts can be read straight away. 0.37 lies on a hundredth, so it suits stepping and
        // continuous knobs alike.
        slider.setValue (0.37, juce::sendNotificationSync);

        auto& target = parameter (row.parameterId);
        EXPECT_EQ (host.calls, 1);
        EXPECT_EQ (host.indices[0], target.getParameterIndex());
        EXPECT_EQ (target.getValue(), (float) slider.getValue());
    }

    // A change made by code is no user gesture.
    EXPECT_EQ (host.gestures, 0);
}

TEST_F (EditorWindow, DragsAndDoubleClickResetsAreBracketedByGestures)
{
    openOnDesktop();

    for (const auto& row : knobTable)
    {
        SCOPED_TRACE (row.name);
        auto& target = parameter (row.parameterId);
        const auto index = juce::String (target.getParameterIndex());
        // Child bounds are relative to the editor, which is the window here, so they serve
        // directly as mouse positions.
        const auto centre = knob (row.name).getBounds().getCentre();

        // Starting from the middle leaves room for the drag: 40 pixels move a knob with a distance
        // of 500 by about 0.08. The tick then brings the knob to the parameter's value.
        target.setValue (0.5f);
        editor->timerCallback();
        host.events.clear();
        host.calls = 0;

        drag (*editor, centre, centre.translated (0, -40));
        EXPECT_GT (host.calls, 1);
        EXPECT_EQ (host.foldedEvents(), "begin " + index + ", change " + index + ", end " + index);

        host.events.clear();
        click (*editor, centre, 2);
        EXPECT_EQ (target.getValue(), (float) knob (row.name).getValue());
        // A double click consists of two presses, which may record gestures of their own around
        // the reset. So the record only has to contain one complete gesture with a change and to
        // finish with an end.
        EXPECT_TRUE (host.foldedEvents().contains ("begin " + index + ", change " + index + ", end " + index))
            << host.foldedEvents();
        EXPECT_TRUE (host.foldedEvents().endsWith ("end " + index));
    }
}

TEST_F (EditorWindow, TheBubbleShowsTheParameterTextAndLabelAboveTheKnob)
{
    openOnDesktop();

    struct Row { const char* knobName; const char* parameterId; double value; const char* text; };
    const Row cases[] = {
        { "release", "RELEASE", 0.2, "200.01 ms" },
        { "pan",     "PAN",     0.5, "0.50 " },
        { "gain",    "GAIN",    0.5, "0.00 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobName);
        // A trailing space does not change the bubble's picture, so the text is checked too.
        EXPECT_EQ (OndravellAudioProcessorEditor::valueBubbleText (parameter (c.parameterId), (float) c.value).toStdString(), c.text);

        auto& slider = knob (c.knobName);
        slider.setValue (c.value, juce::sendNotificationSync);

        auto* bubble = findBubble();
        ASSERT_NE (bubble, nullptr);
        EXPECT_TRUE (bubble->isVisible());
        // The bubble is a top-level window, so its bounds are already in screen coordinates. Its
        // lower edge may reach at most the middle of the knob.
        EXPECT_LE (bubble->getBottom(), slider.getScreenY() + slider.getHeight() / 2);

        // A plain bubble set up the same way with the expected text, laid over the part of
        // the editor beneath: the window is opaque, since an X server without compositing
        // shows a window's transparent pixels black.
        juce::BubbleMessageComponent reference (500);
        reference.addToDesktop (0, nullptr);
        // Has to come before showAt, which chooses the position from the allowed placements.
        reference.setAllowedPlacement (juce::BubbleComponent::above);
        // The last argument must be false: the reference lives on the stack, so it must not delete
        // itself after use.
        reference.showAt (&slider, juce::AttributedString (c.text), 1000, true, false);

        EXPECT_TRUE (bubble->isOpaque());
        EXPECT_EQ (bubble->getBounds(), reference.getBounds());

        // With nullptr as the source, the area is converted from screen coordinates to the
        // editor's own.
        const auto beneath = editor->getLocalArea (nullptr, bubble->getScreenBounds());
        // If the bubble reached beyond the editor, there would be no editor pixels to compare that
        // part with.
        ASSERT_TRUE (editor->getLocalBounds().contains (beneath));

        // Pictures are compared only when the sizes agree; a difference in bounds has already been
        // reported above.
        if (bubble->getBounds() == reference.getBounds())
        {
            auto expected = editor->createComponentSnapshot (beneath).convertedToFormat (juce::Image::ARGB);
            juce::Graphics (expected).drawImageAt (snapshotOf (reference), 0, 0);

            // Rounding aside: the shadow is drawn over the editor here, over nothing there.
            EXPECT_LE (maxPixelDifference (snapshotOf (*bubble), expected), 2);
        }
    }

    // The bubble must disappear together with the editor and leave no window on the desktop.
    editor = nullptr;
    EXPECT_EQ (findBubble(), nullptr);
}

TEST_F (EditorWindow, DoubleClickSetsEachParameterToItsDefaultExactlyAndDragsStillStepInHundredths)
{
    openOnDesktop();

    // What each knob's default reads as; the defaults of RELEASE, HIGHPASS and LOWPASS
    // lie between two hundredths of the knob's range.
    struct Reset { const char* knobName; const char* text; };
    const Reset resets[] = {
        { "attack",   "8.00 ms" },  { "release", "80.00 ms" },    { "gain", "0.00 dB" },
        { "highpass", "450.000 Hz" }, { "lowpass", "7000.000 Hz" }, { "pan",  "0.50 " },
        { "roomsize", "0.00 %" },   { "roommix", "0.10 %" },      { "mix",  "0.10 %" },
    };
    static_assert (std::size (resets) == EditorLayout::numKnobs);

    for (size_t i = 0; i < knobTable.size(); ++i)
    {
        const auto& row = knobTable[i];
        // Stops the test if the rows are not in the layout's order, as each text would then be
        // held against another knob's parameter.
        ASSERT_STREQ (row.name, resets[i].knobName);
        SCOPED_TRACE (row.name);

        auto& target = parameter (row.parameterId);
        // Moves the parameter away from its default, so that the reset has something to change.
        target.setValue (0.9f);
        editor->timerCallback();
        host.calls = 0;

        auto& slider = knob (row.name);
        const auto centre = slider.getBounds().getCentre();
        click (*editor, centre, 2);

        // Compared exactly, because rounding a default to the knob's hundredths would alter those
        // that lie between two steps.
        EXPECT_EQ (target.getValue(), target.getDefaultValue());
        EXPECT_EQ (OndravellAudioProcessorEditor::valueBubbleText (target, target.getValue()).toStdString(), resets[i].text);
        // Two clicks, yet one notification: the presses themselves must not change the value, only
        // the reset may.
        EXPECT_EQ (host.calls, 1);
        EXPECT_EQ (host.values.getLast(), target.getDefaultValue());
        EXPECT_TRUE (findBubble()->isVisible());

        // The poll leaves a knob at its default where it is.
        editor->timerCallback();
        EXPECT_EQ (slider.getValue(), (double) target.getDefaultValue());

        // A drag from the default lands on a step again.
        drag (*editor, centre, centre.translated (0, -40));
        const auto dragged = (double) target.getValue();
        EXPECT_GT (dragged, (double) target.getDefaultValue());

        if (row.interval > 0.0)
        {
            // The parameter stores a float while the steps are computed as doubles, hence the
            // small tolerance.
            EXPECT_NEAR (dragged, snapped (dragged, row.interval), 1.0e-6);
        }
    }
}

TEST_F (EditorWindow, PressesOnTheProductNameShowTheAboutPanelAndElsewhereHideIt)
{
    openOnDesktop();

    const auto logo = EditorLayout::logoArea();
    const auto card = EditorLayout::aboutCard();
    // The text's bounds are relative to the panel, so the card's position is added to get a point
    // in the editor.
    const auto onCard = [&] (int child) { return card.getPosition() + aboutPanel().getChildComponent (child)->getBounds().getCentre(); };
    const auto attackKnob = EditorLayout::knobs[0].bounds().getCentre();

    // shownBefore is set before the press, not expected from the previous row. Rectangles exclude
    // their right and bottom edges, so bottom right minus (1, 1) is the last point inside the logo
    // area, while getRight() and getBottom() are the first ones outside.
    struct Press { juce::Point<int> position; bool shownBefore, shownAfter; const char* where; };
    // The attack knob appears twice because the panel covers its centre: hidden, the press reaches
    // the knob and the panel stays hidden; shown, it lands on the card. The room size knob lies
    // below the panel, and pressing it leaves the panel open.
    const Press presses[] = {
        { logo.getTopLeft(),                                 false, true,  "logo area, top left" },
        { logo.getBottomRight() - juce::Point<int> (1, 1),   false, true,  "logo area, bottom right" },
        { logo.getCentre(),                                  true,  true,  "logo area while shown" },
        { { logo.getX() - 1, logo.getCentreY() },            true,  false, "left of the logo area" },
        { { logo.getRight(), logo.getCentreY() },            true,  false, "right of the logo area" },
        { { logo.getCentreX(), logo.getY() - 1 },            true,  false, "above the logo area" },
        { { logo.getCentreX(), logo.getBottom() },           true,  false, "below the logo area" },
        { { 20, 300 },                                       false, false, "background while hidden" },
        { { card.getCentreX(), EditorLayout::height - 25 },  true,  false, "below the card" },
        { attackKnob,                                        false, false, "attack knob" },
        { EditorLayout::knobs[6].bounds().getCentre(),       true,  true,  "room size knob, beside the card" },
        { card.getTopLeft() + juce::Point<int> (10, 10),     true,  true,  "blank part of the card" },
        { onCard (2),                                        true,  true,  "version text" },
        { onCard (1),                                        true,  true,  "credit text" },
        { attackKnob,                                        true,  true,  "card over the attack knob" },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.where);
        // Sets the state directly, so that a failing row does not upset the next one.
        aboutPanel().setVisible (press.shownBefore);
        click (*editor, press.position);
        EXPECT_EQ (aboutPanel().isVisible(), press.shownAfter);
    }
}

/* Hosts may automate a linear parameter to NaN, which the parameter keeps. The
   editor's poll must not hand it to a knob, whose film strip frame would be
   computed from it (and whose every later poll would repaint it). */
TEST (HostileState, EditorKnobsIgnoreANaNParameter)
{
    OndravellAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // A second view of the same object for access to the derived class; the unique_ptr remains the
    // owner.
    auto* ours = dynamic_cast<OndravellAudioProcessorEditor*> (editor.get());
    ASSERT_NE (ours, nullptr);

    // A first tick with ordinary values, so the knobs hold finite numbers that the later one must
    // not replace with NaN.
    ours->timerCallback();

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (notANumber);

    ours->timerCallback();
    // Painting is where a knob's value becomes a frame number, so the picture is rendered although
    // the result is discarded.
    editor->createComponentSnapshot (editor->getLocalBounds());

    int numKnobs = 0;

    for (auto* child : editor->getChildren())
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (child))
        {
            EXPECT_TRUE (std::isfinite (knob->getValue())) << knob->getName();
            ++numKnobs;
        }
    }

    // Without sliders among the children the loop would check nothing and still pass, so their
    // number is checked too.
    EXPECT_EQ (numKnobs, OndravellAudioProcessorEditor::numKnobs);
}
