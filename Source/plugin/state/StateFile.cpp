/*
 * Routes a file's bytes to one of two readers by their opening mark and applies the result to the
 * parameters. load() bounds the size and fetches the bytes, then apply() gives a marked record to
 * VstProgramFile and the rest to StateBlob. A record yields either a list of values, set here one
 * by one, or a chunk that goes on to StateBlob. Each refusal comes back before a parameter is set.
 */
#include "StateFile.h"
#include "StateBlob.h"
#include "VstProgramFile.h"

namespace
{
    // Has no subject, so it can follow a file's name or the words "whose chunk" alike.
    constexpr const char* notOurs = "is not an " JucePlugin_Name " saved state";

    StateFile::Outcome refused (const juce::String& clause)
    {
        return { juce::Result::fail (clause), {} };
    }

    // programIndex counts from 0 and the text from 1: index 1 of 3 programs, named Pad, reads "its
    // current program (2), 'Pad', is the one taken".
    juce::String bankNote (const VstProgramFile::Contents& contents)
    {
        const auto name = contents.programName.isEmpty() ? juce::String() : ", '" + contents.programName + "',";
        const auto which = contents.programIsCurrent ? "its current program (" + juce::String (contents.programIndex + 1) + ")"
                                                     : juce::String ("its first program");

        return "is a bank of " + juce::String (contents.numProgramsInBank) + " programs and " JucePlugin_Name
               " holds one, so " + which + name + " is the one taken"
               + (contents.programIsCurrent ? juce::String() : juce::String (" (the bank names no current one)"));
    }
}

StateFile::Outcome StateFile::apply (const juce::MemoryBlock& contents, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    if (! VstProgramFile::startsAsOne (contents.getData(), contents.getSize()))
    {
        if (! StateBlob::restore (parameters, contents.getData(), (int) contents.getSize()))
            return refused (notOurs);

        return {};
    }

    VstProgramFile::Contents program;

    // The number of parameters goes in, so a record with another number of values fails here,
    // before the loop below sets one.
    if (auto read = VstProgramFile::read (contents.getData(), contents.getSize(), parameters.size(), program); read.failed())
        return refused ("is " + read.getErrorMessage());

    if (program.values.isEmpty())
    {
        // The chunk is the plug-in's own state blob: its own checks decide.
        if (! StateBlob::restore (parameters, program.chunk.getData(), (int) program.chunk.getSize()))
            return refused (juce::String ("is a VST 2.4 ") + (program.isBank ? "bank" : "program")
                            + " whose chunk " + notOurs);
    }
    else
    {
        // A list of values in host order, applied as a host sets them.
        jassert (program.values.size() == parameters.size());

        for (int i = 0; i < parameters.size(); ++i)
            parameters.getUnchecked (i)->setValueNotifyingHost (program.values.getUnchecked (i));
    }

    return { juce::Result::ok(), program.numProgramsInBank > 0 ? bankNote (program) : juce::String() };
}

StateFile::Outcome StateFile::load (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return refused ("cannot be read");

    juce::MemoryBlock contents;
    // One byte past the limit is enough to tell an oversized file from one of exactly maxBytes,
    // which goes on to apply().
    stream->readIntoMemoryBlock (contents, (int) maxBytes + 1);

    if (contents.getSize() > maxBytes)
        return refused (juce::String (notOurs) + " (over 1 MB)");

    return apply (contents, parameters);
}
