/*
 * Tests the about card on its own, without an editor or a desktop window: the places and texts of
 * its three children, what passes through JUCE's translation, and the pixels of its logo. A small
 * helper picks the children out by index, so the order in which the panel adds them is part of
 * what is tested. The last test renders the panel at each artwork scale and compares it with the
 * decoded picture of that scale.
 */
#include "support/EditorArtwork.h"
#include "support/PixelComparison.h"
#include "plugin/editor/AboutTab.h"

#include <gtest/gtest.h>

namespace
{
    struct AboutChildren
    {
        // A child that is missing or of another type gives a null pointer. The panel owns the
        // children, so these pointers are valid only while it lives.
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

    // The project's one version, from the build, not a text of the card's own.
    EXPECT_EQ (children.version->getText(), "Ondravell v" ONDRAVELL_VERSION);
    EXPECT_TRUE (children.credit->getText().isNotEmpty());
    EXPECT_EQ (children.link->getURL().getDomain(), "halvenbrook.example");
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
    // setCurrentMappings takes ownership of the new object. The final false makes the keys match
    // by exact case.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n"
        "\"Ondravell v" ONDRAVELL_VERSION "\" = \"Ondravell Version " ONDRAVELL_VERSION "\"\n"
        "\"halvenbrook.example\" = \"Halvenbrook im Netz\"\n"
        "\"https://halvenbrook.example/\" = \"https://halvenbrook.example/de/\"\n", false));

    aboutTab panel;
    // The mappings are shared by the whole process, so they are removed before any check. The
    // translated texts below must therefore have been fetched while the panel was being built.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    AboutChildren children (panel);
    EXPECT_EQ (children.version->getText(), "Ondravell Version " ONDRAVELL_VERSION);
    EXPECT_EQ (children.link->getButtonText(), "Halvenbrook im Netz");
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
        // At 2x the logical area (124, 20, 80, 80) becomes the pixels (248, 40, 160, 160).
        const auto shown = snapshotOf (panel, (float) artwork.scale).getClippedImage (logoArea * artwork.scale);
        ASSERT_EQ (shown.getBounds(), logo.getBounds());

        // Where the logo is opaque the card must show its very pixels, which an enlarged
        // design-size logo would not.
        int opaquePixels = 0, worst = 0;

        for (int y = 0; y < logo.getHeight(); ++y)
        {
            for (int x = 0; x < logo.getWidth(); ++x)
            {
                // Partly transparent pixels are blended with the card beneath, so they cannot be
                // compared directly.
                if (logo.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++opaquePixels;
                    worst = juce::jmax (worst, pixelDifference (shown.getPixelAt (x, y), logo.getPixelAt (x, y)));
                }
            }
        }

        // With no opaque pixels worst would stay 0 and prove nothing; at 1x more than 3200 of the
        // 6400 must count.
        EXPECT_GT (opaquePixels, logo.getWidth() * logo.getHeight() / 2);
        EXPECT_EQ (worst, 0);
    }
}
