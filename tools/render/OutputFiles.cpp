#include "OutputFiles.h"
#include "RenderError.h"

void OutputFiles::write (const juce::File& target, const std::function<void (const juce::File&)>& writer)
{
    pending.push_back (std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile));
    writer (pending.back()->getFile());
}

void OutputFiles::commit()
{
    for (auto& file : pending)
        if (! file->overwriteTargetFileWithTemporary())
            throw RenderError ("cannot move the finished file into place: " + file->getTargetFile().getFullPathName());

    pending.clear();
}

void checkOutputPath (const juce::File& target, const juce::String& what)
{
    if (target.isDirectory())
        throw RenderError (what + " is a folder: " + target.getFullPathName());

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        throw RenderError (what + " folder does not exist: " + folder.getFullPathName());

    if (! folder.hasWriteAccess())
        throw RenderError (what + " folder is not writable: " + folder.getFullPathName());
}
