#include "XmlTextCheck.h"
#include "StrictUtf8.h"

#include <limits>
#include <string_view>

namespace
{
    /** True for a processing instruction ("<?") after the root element has begun:
        JUCE's XML parser loops forever on one inside an element that text follows.
        Before the root, where a declaration may stand, it handles them. */
    bool holdsInstructionInsideTheRoot (const char* text, int length)
    {
        int i = 0;

        while (i < length - 1 && ! (text[i] == '<' && text[i + 1] != '?' && text[i + 1] != '!'))
            ++i;

        for (; i < length - 1; ++i)
            if (text[i] == '<' && text[i + 1] == '?')
                return true;

        return false;
    }

    /** True for a "<!" that opens neither a comment nor a CDATA section: a document type
        declaration, whose entities JUCE's parser expands as below, or no XML at all. */
    bool holdsDeclarationOtherThanCommentOrCdata (const char* text, int length)
    {
        const std::string_view all (text, (size_t) length);

        for (auto at = all.find ("<!"); at != std::string_view::npos; at = all.find ("<!", at + 2))
            if (all.compare (at + 2, 2, "--") != 0 && all.compare (at + 2, 7, "[CDATA[") != 0)
                return true;

        return false;
    }

    bool isLegalXmlCharacter (juce::uint32 c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd
            || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }

    /** True when every "&" begins a reference that XML allows without a document type:
        one of the five named ones, or a character reference to a legal character.
        JUCE's parser takes an unknown name for its own expansion and parses an
        expansion that starts with "<" again from a buffer without the zeros that
        parseBlob adds, and it reads past the end of a reference that the end of the
        text cuts off. Stricter than XML inside comments and CDATA sections. */
    bool referencesAreWellFormed (const char* text, int length)
    {
        const std::string_view all (text, (size_t) length);

        for (auto at = all.find ('&'); at != std::string_view::npos; at = all.find ('&', at + 1))
        {
            const auto end = all.find (';', at);

            if (end == std::string_view::npos)
                return false;

            const auto name = all.substr (at + 1, end - at - 1);

            if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot")
                continue;

            if (name.size() < 2 || name[0] != '#')
                return false;

            const auto isHex = name[1] == 'x';
            const auto digits = name.substr (isHex ? 2 : 1);

            if (digits.empty() || digits.size() > (isHex ? 6u : 7u))
                return false;

            juce::uint32 codePoint = 0;

            for (auto c : digits)
            {
                const auto digit = isHex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c)
                                         : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (digit < 0)
                    return false;

                codePoint = codePoint * (isHex ? 16u : 10u) + (juce::uint32) digit;
            }

            if (! isLegalXmlCharacter (codePoint))
                return false;
        }

        return true;
    }

    bool isNameCharacter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    /** How deeply the elements nest, counted the way JUCE's parser descends: one level
        for each opening tag, none for the text of comments, CDATA sections, instructions
        and attribute values. Nothing for a text whose tags it could read otherwise than
        this count does (an unterminated tag, comment or section; a character inside a
        tag that is neither a plain ASCII name, a quoted value nor white space): after a
        stray character the parser closes the element and reads on as text, so that a
        quote this count would take for a value's could hide tags that it nests.

        Works over every byte, zeros too, so that it never counts less than the parser. */
    std::optional<int> nestingDepth (std::string_view text)
    {
        int depth = 0, deepest = 0;
        size_t at = 0;

        const auto startsHere = [&] (std::string_view what)   { return text.compare (at, what.size(), what) == 0; };

        const auto skipPast = [&] (std::string_view end)
        {
            const auto found = text.find (end, at);
            at = found == std::string_view::npos ? text.size() : found + end.size();
            return found != std::string_view::npos;
        };

        const auto skipSpace = [&]
        {
            while (at < text.size() && isSpace (text[at]))
                ++at;
        };

        const auto skipName = [&]
        {
            const auto start = at;

            while (at < text.size() && isNameCharacter (text[at]))
                ++at;

            return at > start;
        };

        while ((at = text.find ('<', at)) != std::string_view::npos)
        {
            if (startsHere ("<!--"))       { at += 4; if (! skipPast ("-->")) return {}; continue; }
            if (startsHere ("<![CDATA["))  { at += 9; if (! skipPast ("]]>")) return {}; continue; }
            if (startsHere ("<?"))         { at += 2; if (! skipPast ("?>"))  return {}; continue; }

            if (startsHere ("</"))
            {
                at += 2;

                if (! skipPast (">"))
                    return {};

                depth = juce::jmax (0, depth - 1);
                continue;
            }

            ++at;
            skipSpace();

            if (! skipName())
                return {};

            deepest = juce::jmax (deepest, depth + 1);

            for (;;)
            {
                skipSpace();

                if (startsHere ("/>"))  { at += 2; break; }
                if (startsHere (">"))   { at += 1; ++depth; break; }

                if (! skipName())
                    return {};

                skipSpace();

                if (! startsHere ("="))
                    return {};

                ++at;
                skipSpace();

                if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                    return {};

                const char quote[] = { text[at++], 0 };

                if (! skipPast (quote))
                    return {};
            }
        }

        return deepest;
    }
}

std::optional<juce::String> XmlTextCheck::findProblem (const char* text, size_t numBytes)
{
    // JUCE's strings are at most 2 GB long.
    if (numBytes > (size_t) std::numeric_limits<int>::max())
        return juce::String ("is longer than 2 GB");

    const auto length = (int) numBytes;

    // All of it: the parser can step over a zero byte (after "&#", for one) and read on.
    if (! StrictUtf8::isValid (text, numBytes))
        return juce::String ("is not valid UTF-8");

    if (holdsInstructionInsideTheRoot (text, length))
        return juce::String ("holds a processing instruction inside an element");

    if (holdsDeclarationOtherThanCommentOrCdata (text, length))
        return juce::String ("holds a declaration other than a comment or CDATA section");

    if (! referencesAreWellFormed (text, length))
        return juce::String ("holds a reference that is not well formed");

    const auto depth = nestingDepth ({ text, numBytes });

    if (! depth)
        return juce::String ("holds a tag that cannot be read safely");

    if (*depth > maxNestingDepth)
        return "is nested deeper than " + juce::String (maxNestingDepth) + " elements";

    return {};
}
