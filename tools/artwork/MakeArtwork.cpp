/*
    make-artwork: draws the plug-in's editor artwork and writes it as PNG files.

        make-artwork OUTDIR [PREVIEW.png]
        make-artwork --icon ICON.png

    Writes background.png, logo.png, bigKnob.png, midKnob.png and smallKnob.png into
    OUTDIR, and each of them once more at twice the size for HiDPI screens
    (background@2x.png and so on): the same drawing code under a scale of 2, so the
    layout and the frames are the same and only the pixels are finer. With a second
    argument it also writes a preview of the editor face: the background with one
    film-strip frame pasted at every knob position, which is what the plug-in itself
    draws. --icon writes the standalone application's 256-pixel desktop icon, the
    maker's badge drawn larger.

    Everything is drawn with juce::Graphics from fixed numbers and fixed-seed random
    generators, and text uses the DejaVu fonts loaded from their files, so the output
    is the same on every machine that has the same JUCE and fonts-dejavu-core.
*/

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "ArtworkLayout.h"
#include "BackgroundPainter.h"
#include "DejaVuFonts.h"
#include "KnobPainter.h"
#include "LogoPainter.h"

#include <utility>
#include <vector>

namespace
{

//==============================================================================
/** Every picture the plug-in embeds, drawn at one scale. */
struct Artwork
{
    static Artwork render (const BackgroundPainter& backgroundPainter, const juce::Image& wordmark, int scale)
    {
        return { backgroundPainter.render (wordmark, scale),
                 LogoPainter::render (LogoPainter::designSize * scale),
                 KnobPainter::renderStrip (81, scale),
                 KnobPainter::renderStrip (72, scale),
                 KnobPainter::renderStrip (48, scale) };
    }

    /** The pictures with the names of their files, without the extension. */
    std::vector<std::pair<const juce::Image*, juce::String>> files() const
    {
        return { { &background, "background" },
                 { &logo,       "logo" },
                 { &bigKnob,    "bigKnob" },
                 { &midKnob,    "midKnob" },
                 { &smallKnob,  "smallKnob" } };
    }

    juce::Image background, logo, bigKnob, midKnob, smallKnob;
};

//==============================================================================
bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so start from nothing.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

/** Bounds of the pixels that are not fully transparent. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

juce::Image renderPreview (const juce::Image& background, const juce::Image* strips[3], int frame)
{
    auto preview = background.createCopy();
    juce::Graphics g (preview);

    for (auto& knob : knobPositions)
    {
        const auto size = knob.bounds.getWidth();
        const auto& strip = *strips[size == 81 ? 0 : (size == 72 ? 1 : 2)];
        g.drawImage (strip, knob.bounds.getX(), knob.bounds.getY(), size, size, 0, frame * size, size, size, false);
    }

    return preview;
}

/** The desktop icon of the standalone application: the maker's badge, larger. */
int writeIcon (const juce::String& path)
{
    constexpr int iconSize = 256;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! writePng (LogoPainter::render (iconSize), file))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << file.getFullPathName() << std::endl;
    return 0;
}

int run (const juce::StringArray& args)
{
    if (args.size() == 2 && args[0] == "--icon")
        return writeIcon (args[1]);

    if (args.size() < 1 || args.size() > 2)
    {
        std::cerr << "usage: make-artwork OUTDIR [PREVIEW.png]" << std::endl
                  << "       make-artwork --icon ICON.png" << std::endl;
        return 2;
    }

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);

    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << std::endl;
        return 1;
    }

    DejaVuFonts fonts;

    if (! fonts.isValid())
    {
        std::cerr << "DejaVu Sans not found in /usr/share/fonts/truetype/dejavu (install fonts-dejavu-core)" << std::endl;
        return 1;
    }

    BackgroundPainter backgroundPainter (fonts);
    const auto wordmark = backgroundPainter.renderWordmark (1);
    const auto inked = opaqueBounds (wordmark);

    if (! EditorLayout::wordmark().reduced (2).contains (inked))
    {
        std::cerr << "wordmark " << inked.toString() << " leaves its box " << EditorLayout::wordmark().toString() << std::endl;
        return 1;
    }

    const auto designSize = Artwork::render (backgroundPainter, wordmark, 1);

    for (int scale : { 1, 2 })
    {
        const auto artwork = scale == 1 ? designSize
                                        : Artwork::render (backgroundPainter, backgroundPainter.renderWordmark (scale), scale);

        // The larger sets carry the usual "@2x" suffix, which JUCE's binary-data generator
        // leaves out of the identifiers it makes (background@2x.png becomes background2x_png).
        const auto suffix = scale == 1 ? juce::String() : "@" + juce::String (scale) + "x";

        for (auto& [image, name] : artwork.files())
        {
            const auto file = outDir.getChildFile (name + suffix + ".png");

            if (! writePng (*image, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << std::endl;
                return 1;
            }

            std::cout << file.getFullPathName() << std::endl;
        }
    }

    std::cout << "wordmark ink " << inked.toString() << std::endl;

    if (args.size() == 2)
    {
        const juce::Image* strips[3] = { &designSize.bigKnob, &designSize.midKnob, &designSize.smallKnob };
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);

        if (! writePng (renderPreview (designSize.background, strips, 40), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }

        std::cout << file.getFullPathName() << std::endl;
    }

    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return run (args);
}
