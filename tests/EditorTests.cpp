/*
 * Checks the plug-in editor from outside: it renders components into images, compares those with
 * the embedded pictures, and injects mouse events to see what the processor's listener hears. Free
 * helpers at the top do the rendering, pixel comparison and clicking, and tables of expected
 * bounds, frames and scales drive the loops in the tests. The EditorWindow fixture owns a
 * processor, a recording listener and the editor, in an order that matters for teardown. Tests
 * that send mouse input must call openOnDesktop() first, because events travel through the
 * window's peer. The timer callback is called by hand, so knobs follow parameters at a known
 * moment.
 */
#include "ProcessorFixture.h"
#include "editor/PluginEditor.h"

#include <BinaryData.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <typeinfo>

namespace
{
    //==============================================================================
    /** Largest difference of any channel of two pixels. */
    int pixelDifference (juce::Colour a, juce::Colour b)
    {
        // getPixelARGB() gives premultiplied channels, so two fully transparent pixels count as
        // equal whatever colour they carry underneath.
        const auto pa = a.getPixelARGB();
        const auto pb = b.getPixelARGB();
        int worst = 0;

        for (auto [ca, cb] : { std::pair<int, int> { pa.getAlpha(), pb.getAlpha() }, { pa.getRed(), pb.getRed() },
                               { pa.getGreen(), pb.getGreen() }, { pa.getBlue(), pb.getBlue() } })
            worst = juce::jmax (worst, std::abs (ca - cb));

        // The range is 0 to 255; 0 means the pixels are identical, and 1 is the usual allowance
        // for rounding when blending.
        return worst;
    }

    /** Largest difference of any channel of any pixel; both images must have the same size. */
    int maxPixelDifference (const juce::Image& a, const juce::Image& b)
    {
        // BitmapData maps the pixels once for the whole loop, which is much cheaper than a
        // getPixelAt() call per pixel.
        const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pixelsB (b, juce::Image::BitmapData::readOnly);
        int worst = 0;

        // The loop bounds come from the first image alone, so a smaller second image would be read
        // outside its data. Callers assert or arrange equal sizes beforehand.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                worst = juce::jmax (worst, pixelDifference (pixelsA.getPixelColour (x, y), pixelsB.getPixelColour (x, y)));

        return worst;
    }

    /** The component as a screen with `scale` physical pixels per logical pixel shows it. */
    juce::Image snapshotOf (juce::Component& component, float scale = 1.0f)
    {
        // The snapshot rounds its size to whole physical pixels: a 486 x 465 component at 2.0
        // gives 972 x 930, while fractional scales can stretch the two axes slightly differently.
        return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    }

    /** An embedded picture at one of the sizes it comes in. */
    struct Picture
    {
        // Points into the data compiled into the binary, so a Picture owns nothing and can be
        // copied freely.
        const char* data;
        int size;

        // A failed decode gives an invalid image rather than an exception, so the result's
        // validity or size has to be checked before its pixels are trusted.
        juce::Image decode() const    { return juce::ImageFileFormat::loadFrom (data, (size_t) size); }
    };

    /** The editor's pictures at their design size and at twice that, for HiDPI screens. */
    struct ArtworkAtScale
    {
        // Physical pixels per logical pixel. It serves both as the snapshot scale and as the
        // factor on logical bounds, so it must agree with the pictures in the same row.
        int scale;
        Picture background, logo, bigKnob, midKnob, smallKnob;
    };

    // Tests reach a picture through a pointer to member, so one table row can name "the big knob
    // strip" for both scales. A new scale needs a full row here, in the member order of
    // ArtworkAtScale.
    const ArtworkAtScale artworkAtScales[] = {
        { 1, { BinaryData::background_png,   BinaryData::background_pngSize },
             { BinaryData::logo_png,         BinaryData::logo_pngSize },
             { BinaryData::bigKnob_png,      BinaryData::bigKnob_pngSize },
             { BinaryData::midKnob_png,      BinaryData::midKnob_pngSize },
             { BinaryData::smallKnob_png,    BinaryData::smallKnob_pngSize } },
        { 2, { BinaryData::background2x_png, BinaryData::background2x_pngSize },
             { BinaryData::logo2x_png,       BinaryData::logo2x_pngSize },
             { BinaryData::bigKnob2x_png,    BinaryData::bigKnob2x_pngSize },
             { BinaryData::midKnob2x_png,    BinaryData::midKnob2x_pngSize },
             { BinaryData::smallKnob2x_png,  BinaryData::smallKnob2x_pngSize } },
    };

    /** Sends a left-button press and release through the window's peer, so that the
        event reaches whichever component lies under the position, as a real click does. */
    void click (juce::Component& window, juce::Point<int> position, int numClicks = 1)
    {
        // A component has a peer once it or a parent is on the desktop. The ASSERT leaves just
        // this helper, which must therefore return void; the calling test carries on and reports
        // the failure.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        for (int i = 0; i < numClicks; ++i)
        {
            // Press and release share one time stamp, and the next pass follows at once at the
            // same position, so numClicks = 2 is recognised as a double click.
            const auto now = juce::Time::currentTimeMillis();

            // The first pass has the left button down and the second has no button, which the peer
            // reads as the release.
            for (int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                        juce::ModifierKeys (buttons), juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, now);
        }
    }

    /** Presses the left button at one position, moves to another with it held, and lets go. */
    void drag (juce::Component& window, juce::Point<int> from, juce::Point<int> to)
    {
        // As in click(), positions are relative to the window's top left corner, and the window
        // must already be on the desktop.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        // The time is read anew for each event, so the moves carry times that follow the press.
        const auto send = [peer] (juce::Point<int> position, int buttons)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                    juce::ModifierKeys (buttons), juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };

        send (from, juce::ModifierKeys::leftButtonModifier);

        // Multiplying before dividing keeps integer rounding small and makes step 4 land exactly
        // on `to`. A drag by (0, -40) visits -10, -20, -30 and -40, so the target sees several
        // moves instead of one jump.
        for (int step = 1; step <= 4; ++step)
            send (from + (to - from) * step / 4, juce::ModifierKeys::leftButtonModifier);

        // The release happens where the last move ended, so it adds no further movement.
        send (to, 0);
    }
}

//==============================================================================
TEST (EditorArtwork, EveryPictureDecodesToItsSize)
{
    // Sizes at the design scale; the HiDPI pictures have twice as many pixels each way.
    struct Row { const char* name; Picture ArtworkAtScale::* picture; int width, height; bool alpha; };
    // Knob strips are square frames stacked downwards, 128 of them: 81 x 128 = 10368, 72 x 128 =
    // 9216 and 48 x 128 = 6144.
    const Row table[] = {
        { "background", &ArtworkAtScale::background, 486,   465, false },
        { "logo",       &ArtworkAtScale::logo,        80,    80, true },
        { "bigKnob",    &ArtworkAtScale::bigKnob,     81, 10368, true },
        { "midKnob",    &ArtworkAtScale::midKnob,     72,  9216, true },
        { "smallKnob",  &ArtworkAtScale::smallKnob,   48,  6144, true },
    };

    for (const auto& artwork : artworkAtScales)
    {
        for (const auto& row : table)
        {
            SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (artwork.scale) + "x");
            // The row picks which picture and the outer loop picks the scale; `.*` joins the two.
            const auto image = (artwork.*row.picture).decode();
            const auto width = row.width * artwork.scale;
            const auto height = row.height * artwork.scale;

            // Fatal, since the size and pixel checks below mean nothing for an image that failed
            // to decode.
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), width);
            EXPECT_EQ (image.getHeight(), height);
            EXPECT_EQ (image.hasAlphaChannel(), row.alpha);

            // The logo is round and the knob frames are transparent outside the knob.
            if (row.alpha)
            {
                // The second point uses the width for both coordinates: in a strip that is the
                // bottom right corner of the first frame, and in the square logo it is that of the
                // whole picture. The third point is the bottom left corner of the last frame.
                for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (width - 1, width - 1), juce::Point<int> (0, height - 1) })
                {
                    EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
                }
            }
        }
    }
}

//==============================================================================
namespace
{
    struct FrameCase
    {
        const char* what;
        // A skewMidPoint of 0 stands for "no skew", so a real mid point has to be positive.
        double minimum, maximum, skewMidPoint, value;
        int expectedFrame;
    };

    /** Draws a slider with the look-and-feel at `scale` physical pixels per logical pixel
        and returns the frame of the strip (drawn at that scale) that its pixels match best. */
    int frameShownBy (juce::LookAndFeel& look, const juce::Image& strip, int scale, const FrameCase& c, int& difference)
    {
        // The strip's width is also the height of one frame, in physical pixels.
        const auto side = strip.getWidth();

        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setLookAndFeel (&look);
        // Bounds are logical, so the double-size big strip (162 pixels wide) gets the same 81 x 81
        // slider as the design-size one, and the snapshot scale brings it back to 162.
        slider.setBounds (0, 0, side / scale, side / scale);
        // An interval of 0 makes the slider continuous, so a value such as 0.003 reaches the
        // look-and-feel without snapping.
        slider.setRange (c.minimum, c.maximum, 0.0);

        if (c.skewMidPoint > 0.0)
            slider.setSkewFactorFromMidPoint (c.skewMidPoint);

        // The range has to be in place before this, because setValue() limits the value to the
        // current range.
        slider.setValue (c.value, juce::dontSendNotification);
        const auto rendered = snapshotOf (slider, (float) scale);
        slider.setLookAndFeel (nullptr);

        int bestFrame = -1;
        // One more than the largest possible channel difference, so the first frame is accepted
        // whatever it looks like.
        difference = 256;

        // Frames are compared in full, and the strict `<` below keeps the lower index when two
        // match equally well. The result stays -1 only for a strip without height.
        for (int frame = 0; frame * side < strip.getHeight(); ++frame)
        {
            const auto d = maxPixelDifference (rendered, strip.getClippedImage ({ 0, frame * side, side, side }));

            if (d < difference)
            {
                difference = d;
                bestFrame = frame;
            }
        }

        return bestFrame;
    }
}

// The frame is the value's share of the range times 127, rounded to nearest: 0.5 gives 63.5 and so
// frame 64, 0.003 gives 0.381 and frame 0, 0.004 gives 0.508 and frame 1. In the skewed case 5015
// is a quarter of the range, hence 31.75 and frame 32; the slider's skewed position, about 0.727,
// would point to frame 92 instead.
TEST (KnobFilmStrips, DrawTheFrameOfTheValuesLinearPositionUnscaled)
{
    // These must outlive the table below, which holds references to them.
    BigKnob big;
    MidKnob mid;
    SmallKnob small;

    struct Look { juce::LookAndFeel& look; Picture ArtworkAtScale::* strip; };
    const Look looks[] = {
        { big,   &ArtworkAtScale::bigKnob },
        { mid,   &ArtworkAtScale::midKnob },
        { small, &ArtworkAtScale::smallKnob },
    };

    const FrameCase cases[] = {
        { "minimum",         0.0,     1.0,    0.0, 0.0,   0 },
        { "maximum",         0.0,     1.0,    0.0, 1.0,   127 },
        { "middle",          0.0,     1.0,    0.0, 0.5,   64 },
        { "quarter",         0.0,     1.0,    0.0, 0.25,  32 },
        { "0.003 rounds down", 0.0,   1.0,    0.0, 0.003, 0 },
        { "0.004 rounds up", 0.0,     1.0,    0.0, 0.004, 1 },
        { "skewed, 25 %",   20.0, 20000.0, 1000.0, 20.0 + 0.25 * 19980.0, 32 },
    };

    // On a HiDPI screen the same slider, with the same logical size, shows the frame from
    // the double-size strip.
    for (const auto& artwork : artworkAtScales)
    {
        for (const auto& look : looks)
        {
            const auto strip = (artwork.*look.strip).decode();
            // Guards the frame arithmetic: with another frame count, the expected indices in the
            // table would no longer apply.
            ASSERT_EQ (strip.getHeight(), 128 * strip.getWidth());

            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (strip.getWidth()) + " px at " + juce::String (artwork.scale) + "x, " + c.what);
                int difference = 0;

                EXPECT_EQ (frameShownBy (look.look, strip, artwork.scale, c, difference), c.expectedFrame);
                // Filled in by the call above. The best match alone is not enough, since a blurred
                // or shifted knob could still resemble the right frame most; a limit of 1 allows
                // for blending rounding and little else.
                EXPECT_LE (difference, 1);
            }
        }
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
            // Keeps the base class's own record going, which the tests read as host.calls and
            // host.indices.
            HostNotificationCounter::audioProcessorParameterChanged (p, index, value);
            events.add ("change " + juce::String (index));
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            // Begins and ends share this counter, so one complete gesture adds 2.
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
            // Only repeated changes are folded. "begin 3, change 3, change 3, end 3" becomes
            // "begin 3, change 3, end 3", whereas two begins in a row both stay visible, so an
            // unbalanced gesture still shows up in a comparison.
            juce::StringArray folded;

            for (const auto& event : events)
                if (folded.isEmpty() || folded[folded.size() - 1] != event || ! event.startsWith ("change"))
                    folded.add (event);

            return folded.joinIntoString (", ");
        }

        int gestures = 0;
        juce::StringArray events;
    };

    // What the tests expect of one knob: its component name, the parameter it controls, and its
    // look, place and mouse behaviour.
    struct KnobRow
    {
        const char* name;
        const char* parameterId;
        // A reference, because type_info objects cannot be copied; they live as long as the
        // program, so it cannot dangle.
        const std::type_info& look;
        juce::Rectangle<int> bounds;
        // Pixels of mouse travel that cover the slider's full range.
        int dragDistance;
        // Step of the slider's value; 0 means continuous.
        double interval;
    };

    // The order is significant: it must match the editor's child order from back to front, and
    // other tables in these tests pair their entries with these rows by index.
    const KnobRow knobTable[] = {
        { "attack",   "ATTACK",    typeid (BigKnob),   {  77, 142, 81, 81 }, 500, 0.0 },
        { "release",  "RELEASE",   typeid (BigKnob),   { 204, 141, 81, 81 }, 500, 0.01 },
        { "gain",     "GAIN",      typeid (BigKnob),   { 331, 142, 81, 81 }, 500, 0.01 },
        { "highpass", "HP_POST",   typeid (MidKnob),   {  82, 246, 72, 72 }, 450, 0.01 },
        { "lowpass",  "LP_POST",   typeid (MidKnob),   { 208, 246, 72, 72 }, 450, 0.01 },
        { "pan",      "PAN",       typeid (MidKnob),   { 335, 247, 72, 72 }, 450, 0.01 },
        { "roomsize", "ROOM_SIZE", typeid (SmallKnob), {  93, 349, 48, 48 }, 400, 0.01 },
        { "roommix",  "MIX",       typeid (SmallKnob), { 220, 349, 48, 48 }, 400, 0.01 },
        { "mix",      "WET",       typeid (SmallKnob), { 347, 350, 48, 48 }, 400, 0.01 },
    };

    // Rounds to the nearest multiple of the step, for ranges that start at 0: 0.123456 with step
    // 0.01 gives floor (12.3456 + 0.5) = 12 and so 0.12. A step of 0 leaves the value alone.
    double snapped (double value, double interval)
    {
        return interval > 0.0 ? interval * std::floor (value / interval + 0.5) : value;
    }
}

class EditorWindow  : public testing::Test
{
protected:
    void SetUp() override
    {
        // Listening begins before the editor exists, so notifications sent while it is being built
        // are counted too.
        processor.addListener (&host);
        // The caller owns the editor that createEditorIfNeeded() returns, hence the unique_ptr. If
        // the assertion below fails, the test body does not run.
        editor.reset (dynamic_cast<OndravellAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // The editor goes first, while the processor it was created from and the listener are
        // still alive. Removing the listener afterwards keeps the processor from holding a pointer
        // to `host`, which is destroyed before it.
        editor = nullptr;
        processor.removeListener (&host);
    }

    // Returns a reference, so a missing knob is reported by an exception, which fails the test
    // with the name in its message.
    juce::Slider& knob (const juce::String& name)
    {
        for (auto* child : editor->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getName() == name)
                return *slider;

        throw std::runtime_error ("no knob named " + name.toStdString());
    }

    juce::AudioProcessorParameter& parameter (const juce::String& id)
    {
        // The cast is to a reference, so a parameter without an ID throws std::bad_cast instead of
        // being skipped.
        for (auto* p : processor.getParameters())
            if (dynamic_cast<juce::AudioProcessorParameterWithID&> (*p).paramID == id)
                return *p;

        throw std::runtime_error ("no parameter " + id.toStdString());
    }

    juce::Component& aboutPanel()
    {
        // Relies on the panel being the frontmost child; the layout test checks the type of that
        // child.
        return *editor->getChildren().getLast();
    }

    // Returns the first message bubble on the desktop, visible or not. A test that puts up a
    // bubble of its own must look for the editor's first, or it may get the wrong one.
    static juce::BubbleMessageComponent* findBubble()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (desktop.getComponent (i)))
                return bubble;

        return nullptr;
    }

    // Gives the editor a native window, which click() and drag() need. The style flags are 0, so
    // no title bar is requested, and the window is the editor itself: child bounds can be used
    // directly as mouse positions.
    void openOnDesktop()
    {
        editor->addToDesktop (0, nullptr);
        editor->setVisible (true);
    }

    // Declared first and therefore destroyed last, after the listener and the editor that refer to
    // it.
    OndravellAudioProcessor processor;
    HostWithGestures host;
    std::unique_ptr<OndravellAudioProcessorEditor> editor;
};

// Pins down the layout and slider settings that the mouse and rendering tests build on.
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

    for (int i = 0; i < 9; ++i)
    {
        const auto& row = knobTable[i];
        SCOPED_TRACE (row.name);

        // Fetched by index rather than by name, so that the stacking order is tested along with
        // the properties.
        auto* slider = dynamic_cast<juce::Slider*> (editor->getChildComponent (i));
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getName(), row.name);
        EXPECT_TRUE (slider->isVisible());
        EXPECT_EQ (slider->getBounds(), row.bounds);
        // typeid on the returned reference gives the object's dynamic type, so a knob with the
        // wrong look-and-feel class is caught.
        EXPECT_TRUE (typeid (slider->getLookAndFeel()) == row.look);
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
        // Slider range and normalised parameter value both run from 0 to 1, so the default can be
        // compared without conversion.
        EXPECT_EQ (slider->getDoubleClickReturnValue(), (double) parameter (row.parameterId).getDefaultValue());
    }

    // The strip above the knobs is the background art, drawn unscaled.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    // The highest knob starts at y = 141 and the hidden panel at y = 120, so these 120 rows
    // contain nothing but background.
    const juce::Rectangle<int> top (0, 0, 486, 120);
    EXPECT_LE (maxPixelDifference (editor->createComponentSnapshot (top, true, 1.0f), background.getClippedImage (top)), 1);
}

namespace
{
    // Maps a row's look to the strip it draws from. Whatever is neither big nor mid counts as
    // small, so a new look class needs its own line here.
    Picture ArtworkAtScale::* stripOf (const KnobRow& row)
    {
        if (row.look == typeid (BigKnob))  return &ArtworkAtScale::bigKnob;
        if (row.look == typeid (MidKnob))  return &ArtworkAtScale::midKnob;

        return &ArtworkAtScale::smallKnob;
    }

    /** A copy in ARGB with the areas blanked out, so that a comparison skips them. */
    juce::Image withAreasCleared (const juce::Image& image, const juce::RectangleList<int>& areas)
    {
        // convertedToFormat() can return the same shared image when the format already fits, so
        // createCopy() is needed to keep clear() from wiping the caller's picture. The common
        // format gives cleared areas the same transparent value on both sides.
        auto copy = image.convertedToFormat (juce::Image::ARGB).createCopy();

        for (const auto& area : areas)
            copy.clear (area);

        return copy;
    }
}

TEST_F (EditorWindow, OnEachScreenScaleShowsThePicturesOfThatScaleAtTheSameLogicalPlaces)
{
    // A value for each knob, in table order, and the strip frame it shows.
    const std::pair<double, int> knobStates[] = { { 0.25, 32 }, { 0.5, 64 }, { 1.0, 127 }, { 0.75, 95 }, { 0.0, 0 },
                                                  { 0.25, 32 }, { 0.5, 64 }, { 1.0, 127 }, { 0.75, 95 } };

    // Set without notification, so neither parameters nor the bubble are involved. The values are
    // multiples of 0.01 and survive the knobs' snapping; 0.75 x 127 = 95.25 gives frame 95.
    for (int i = 0; i < 9; ++i)
        knob (knobTable[i].name).setValue (knobStates[i].first, juce::dontSendNotification);

    for (const auto& artwork : artworkAtScales)
    {
        const auto scale = artwork.scale;
        SCOPED_TRACE (juce::String (scale) + "x");

        const auto window = snapshotOf (*editor, (float) scale);
        const auto background = artwork.background.decode();
        // Fatal, because the comparisons below walk both images with one set of coordinates.
        ASSERT_EQ (window.getBounds(), background.getBounds());

        juce::RectangleList<int> knobAreas;

        for (const auto& row : knobTable)
            knobAreas.add (row.bounds * scale);

        // Outside the knobs the window is the background picture of its scale, pixel for pixel.
        EXPECT_EQ (maxPixelDifference (withAreasCleared (window, knobAreas), withAreasCleared (background, knobAreas)), 0);

        // Each knob is the frame for its value from the strip of that scale, over the background.
        for (int i = 0; i < 9; ++i)
        {
            const auto& row = knobTable[i];
            SCOPED_TRACE (row.name);

            // At 2x the attack knob's area { 77, 142, 81, 81 } becomes { 154, 284, 162, 162 },
            // exactly one frame of the double-size strip.
            const auto area = row.bounds * scale;
            const auto strip = (artwork.*stripOf (row)).decode();
            const auto frame = strip.getClippedImage ({ 0, knobStates[i].second * area.getHeight(), area.getWidth(), area.getHeight() });

            // Clipped images share pixels with their source, so the knob is drawn on a separate
            // copy and the background stays intact for the next knob.
            auto expected = background.getClippedImage (area).convertedToFormat (juce::Image::ARGB).createCopy();
            // The temporary Graphics ends with this statement, so drawing is complete before the
            // pixels are compared.
            juce::Graphics (expected).drawImageAt (frame, 0, 0);

            // No tolerance here: picture and screen pixels line up one to one, so a difference
            // means resampling, a wrong frame or a shifted position.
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
            // The inner block ends the Graphics object's life before the image is read.
            juce::Graphics g (expected);
            // At 1.25 the window measures 607.5 x 581.25, rounded to 608 x 581, so the true
            // factors are about 1.2510 and 1.2495. Using plain 1.25 would resample at slightly
            // different positions and break the exact comparison.
            g.addTransform (juce::AffineTransform::scale ((float) window.getWidth() / 486.0f, (float) window.getHeight() / 465.0f));
            g.drawImage (background2x, 0, 0, 486, 465, 0, 0, 972, 930, false);
        }

        // Knob edges fall between physical pixels here, so their areas are left out with a margin.
        juce::RectangleList<int> knobAreas;

        // For the attack knob at 1.25 the horizontal edges are 96.25 and 197.5; the container
        // covers 96 to 198 and the margin widens that to 95 to 199.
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
    // setValue() changes the parameter without telling listeners, so later counts reflect the
    // editor's doings alone.
    parameter ("RELEASE").setValue (0.123456f);
    parameter ("WET").setValue (0.987654f);

    // No message loop runs here, so the timer cannot have fired yet and the knobs still show their
    // initial position.
    for (const auto& row : knobTable)
        EXPECT_EQ (knob (row.name).getValue(), 0.0) << row.name;

    // Stands in for one timer tick, without waiting 100 ms.
    editor->timerCallback();

    for (const auto& row : knobTable)
    {
        const auto value = (double) parameter (row.parameterId).getValue();
        EXPECT_NEAR (knob (row.name).getValue(), snapped (value, row.interval), 1.0e-12) << row.name;
    }

    // An exact comparison is possible because this knob has no step: the float is merely widened
    // to double.
    EXPECT_EQ (knob ("attack").getValue(), (double) 0.123456f);
    // The release knob now shows 0.12, yet the parameter keeps its finer value. Writing the
    // snapped position back would quietly alter the host's automation.
    EXPECT_FLOAT_EQ (parameter ("RELEASE").getValue(), 0.123456f);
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
        // Cleared per knob, so that index 0 below belongs to this knob's change.
        host.calls = 0;
        host.indices.clear();

        auto& slider = knob (row.name);
        // Synchronous, so the listeners have run before the next line. The knobs start at 0, which
        // makes 0.37 a real change; setting an equal value would notify nobody.
        slider.setValue (0.37, juce::sendNotificationSync);

        auto& target = parameter (row.parameterId);
        EXPECT_EQ (host.calls, 1);
        EXPECT_EQ (host.indices[0], target.getParameterIndex());
        // Compared as float, since that is the precision the parameter reports.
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
        const auto centre = knob (row.name).getBounds().getCentre();

        // Parameter and knob are both brought to 0.5, leaving room to drag, and the log is cleared
        // afterwards so that it holds only what the mouse causes.
        target.setValue (0.5f);
        editor->timerCallback();
        host.events.clear();
        host.calls = 0;

        // With a drag distance of 500, 40 pixels upwards add 0.08, and each 10 pixel move adds
        // 0.02, or two steps of 0.01. That is why more than one change is expected.
        drag (*editor, centre, centre.translated (0, -40));
        EXPECT_GT (host.calls, 1);
        EXPECT_EQ (host.foldedEvents(), "begin " + index + ", change " + index + ", end " + index);

        host.events.clear();
        click (*editor, centre, 2);
        EXPECT_EQ (target.getValue(), (float) knob (row.name).getValue());
        // The presses of a double click can open gestures of their own, so the reset's bracket has
        // to occur somewhere in the sequence rather than be all of it.
        EXPECT_TRUE (host.foldedEvents().contains ("begin " + index + ", change " + index + ", end " + index))
            << host.foldedEvents();
        // The last event must close a gesture, or the host would go on treating the knob as held.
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
        // A synchronous notification brings up the bubble at once, so it can be looked up on the
        // next line.
        slider.setValue (c.value, juce::sendNotificationSync);

        auto* bubble = findBubble();
        ASSERT_NE (bubble, nullptr);
        EXPECT_TRUE (bubble->isVisible());
        // Both values are screen coordinates. The bubble may overlap the knob's upper half but
        // must not reach below its middle.
        EXPECT_LE (bubble->getBottom(), slider.getScreenY() + slider.getHeight() / 2);

        // A bubble set up the same way with the expected text must look identical.
        juce::BubbleMessageComponent reference (500);
        // Added after findBubble() has run and destroyed at the end of the pass, so it is not
        // mistaken for the editor's bubble.
        reference.addToDesktop (0, nullptr);
        // Has to precede showAt(), which works out the position from the allowed placements.
        reference.setAllowedPlacement (juce::BubbleComponent::above);
        // The final false stops the bubble from deleting itself, which would be fatal for an
        // object on the stack.
        reference.showAt (&slider, juce::AttributedString (c.text), 1000, true, false);

        EXPECT_EQ (bubble->getBounds(), reference.getBounds());

        // The pixel comparison needs equal sizes; when the bounds differ, the expectation above
        // has already recorded the failure.
        if (bubble->getBounds() == reference.getBounds())
        {
            EXPECT_EQ (maxPixelDifference (snapshotOf (*bubble), snapshotOf (reference)), 0);
        }
    }

    // Destroying the editor must take its bubble off the desktop. The reset in TearDown() then has
    // nothing left to do.
    editor = nullptr;
    EXPECT_EQ (findBubble(), nullptr);
}

TEST_F (EditorWindow, DoubleClickReturnsTheKnobToItsDefaultAndNotifies)
{
    openOnDesktop();

    // These two rows cover a continuous knob and one with a 0.01 step, whose default is snapped on
    // the way.
    for (const auto& row : { knobTable[0], knobTable[1] })
    {
        SCOPED_TRACE (row.name);
        auto& target = parameter (row.parameterId);
        target.setValue (0.9f);
        // Moves the knob to 0.9 first, so that the return to the default is a change the slider
        // reports.
        editor->timerCallback();
        host.calls = 0;

        auto& slider = knob (row.name);
        click (*editor, slider.getBounds().getCentre(), 2);

        EXPECT_EQ (slider.getValue(), snapped (target.getDefaultValue(), row.interval));
        EXPECT_EQ (target.getValue(), (float) slider.getValue());
        // The two clicks by themselves leave the value alone; the one notification comes from the
        // reset.
        EXPECT_EQ (host.calls, 1);
        EXPECT_TRUE (findBubble()->isVisible());
    }
}

TEST_F (EditorWindow, PressesOnTheProductNameShowTheAboutPanelAndElsewhereHideIt)
{
    openOnDesktop();

    struct Press { int x, y; bool shownBefore, shownAfter; const char* where; };
    // The corner rows place the sensitive area at x 129 to 357 and y 25 to 59 inclusive, and the
    // rows around it lie one pixel outside each edge. The card covers x 81 to 403 and y 120 to
    // 319. Presses on a knob or on the card go to that child, so they leave the panel as it was;
    // (117, 373) lies below the card and hits the room size knob.
    const Press presses[] = {
        { 129,  25, false, true,  "logo area, top left" },
        { 357,  59, false, true,  "logo area, bottom right" },
        { 240,  40, true,  true,  "logo area while shown" },
        { 128,  40, true,  false, "left of the logo area" },
        { 358,  40, true,  false, "right of the logo area" },
        { 200,  24, true,  false, "above the logo area" },
        { 200,  60, true,  false, "below the logo area" },
        {  20, 300, false, false, "background while hidden" },
        { 243, 440, true,  false, "below the card" },
        { 117, 182, false, false, "attack knob" },
        { 117, 373, true,  true,  "room size knob, beside the card" },
        {  91, 130, true,  true,  "blank part of the card" },
        { 245, 247, true,  true,  "version text" },
        { 140, 265, true,  true,  "credit text" },
        { 117, 183, true,  true,  "card over the attack knob" },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.where);
        // Visibility is set for each row, so no row depends on the outcome of the one before.
        aboutPanel().setVisible (press.shownBefore);
        click (*editor, { press.x, press.y });
        EXPECT_EQ (aboutPanel().isVisible(), press.shownAfter);
    }
}

//==============================================================================
namespace
{
    // Finds the panel's children by position and type. A pointer is null when the child at that
    // index has another type, and the pointers are valid only while the panel exists.
    struct AboutChildren
    {
        explicit AboutChildren (aboutTab& panel)
            : link (dynamic_cast<juce::HyperlinkButton*> (panel.getChildComponent (0))),
              credit (dynamic_cast<juce::TextEditor*> (panel.getChildComponent (1))),
              version (dynamic_cast<juce::TextEditor*> (panel.getChildComponent (2)))
        {
        }

        juce::HyperlinkButton* link;
        juce::TextEditor* credit;
        juce::TextEditor* version;
    };
}

TEST (AboutPanel, ShowsVersionCreditAndLinkAsReadOnlyTexts)
{
    aboutTab panel;
    EXPECT_EQ (panel.getWidth(), 323);
    EXPECT_EQ (panel.getHeight(), 200);
    ASSERT_EQ (panel.getNumChildComponents(), 3);

    AboutChildren children (panel);
    ASSERT_NE (children.link, nullptr);
    ASSERT_NE (children.credit, nullptr);
    ASSERT_NE (children.version, nullptr);

    EXPECT_EQ (children.link->getBounds(), juce::Rectangle<int> (88, 168, 150, 16));
    EXPECT_EQ (children.credit->getBounds(), juce::Rectangle<int> (48, 130, 232, 24));
    EXPECT_EQ (children.version->getBounds(), juce::Rectangle<int> (108, 115, 112, 24));

    EXPECT_EQ (children.version->getText(), "Ondravell v1.0.1");
    EXPECT_TRUE (children.credit->getText().isNotEmpty());
    EXPECT_EQ (children.link->getURL().getDomain(), "halvenbrook.example");
    // The tooltip shows the full target of the link, since the visible button text need not reveal
    // it.
    EXPECT_EQ (children.link->getTooltip(), children.link->getURL().toString (false));

    for (auto* text : { children.credit, children.version })
    {
        EXPECT_TRUE (text->isReadOnly());
        EXPECT_FALSE (text->isMultiLine());
        EXPECT_FALSE (text->isCaretVisible());
        EXPECT_FALSE (text->isPopupMenuEnabled());

        // A single line that does not fit would be scrolled and cut at its start.
        EXPECT_LE (text->getTextWidth(), text->getWidth()) << text->getText();
    }
}

TEST (AboutPanel, PassesItsTextsButNotTheUrlThroughTranslation)
{
    // JUCE takes ownership of the mappings. The URL has an entry of its own on purpose: if the
    // link target were passed through translation, it would change and the last check would fail.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n"
        "\"Ondravell v1.0.1\" = \"Ondravell Version 1.0.1\"\n"
        "\"halvenbrook.example\" = \"Halvenbrook im Netz\"\n"
        "\"https://halvenbrook.example/\" = \"https://halvenbrook.example/de/\"\n", false));

    aboutTab panel;
    // The mappings are global, so they are removed, and deleted, before a check can fail and
    // affect other tests. The panel keeps the texts it looked up while being constructed.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    AboutChildren children (panel);
    EXPECT_EQ (children.version->getText(), "Ondravell Version 1.0.1");
    EXPECT_EQ (children.link->getButtonText(), "Halvenbrook im Netz");
    // The tooltip does take the translated string, while the address that the link opens, checked
    // next, stays as it was.
    EXPECT_EQ (children.link->getTooltip(), "https://halvenbrook.example/de/");
    EXPECT_EQ (children.link->getURL().toString (false), "https://halvenbrook.example/");
}

TEST (AboutPanel, DrawsTheLogoOfItsScreensScaleIntoTheSameLogicalArea)
{
    aboutTab panel;
    const juce::Rectangle<int> logoArea (124, 20, 80, 80);

    for (const auto& artwork : artworkAtScales)
    {
        SCOPED_TRACE (juce::String (artwork.scale) + "x");
        const auto logo = artwork.logo.decode();
        // The logical area { 124, 20, 80, 80 } becomes { 248, 40, 160, 160 } at 2x. The clipped
        // image keeps the snapshot's pixels alive through reference counting, although the
        // snapshot itself is a temporary.
        const auto shown = snapshotOf (panel, (float) artwork.scale).getClippedImage (logoArea * artwork.scale);
        ASSERT_EQ (shown.getBounds(), logo.getBounds());

        // Where the logo is opaque the card must show its very pixels, which an enlarged
        // design-size logo would not.
        int opaquePixels = 0, worst = 0;

        for (int y = 0; y < logo.getHeight(); ++y)
        {
            for (int x = 0; x < logo.getWidth(); ++x)
            {
                // Partly transparent pixels, such as those along the round edge, mix with the card
                // behind them and cannot be compared directly.
                if (logo.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++opaquePixels;
                    worst = juce::jmax (worst, pixelDifference (shown.getPixelAt (x, y), logo.getPixelAt (x, y)));
                }
            }
        }

        // Keeps the next check from passing on nothing: without opaque pixels `worst` would stay
        // 0. A circle fills about 78 % of its square, so more than half is a modest demand, over
        // 3200 of 6400 pixels at 1x.
        EXPECT_GT (opaquePixels, logo.getWidth() * logo.getHeight() / 2);
        EXPECT_EQ (worst, 0);
    }
}
