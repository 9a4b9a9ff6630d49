#include "OutputFiles.h"
#include "Interruption.h"
#include "RenderError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
    constexpr mode_t newFileMode = 0644;

    juce::String errorText()
    {
        return juce::String (std::strerror (errno));
    }

    /** The longest file name the target's folder takes, in bytes. */
    size_t longestNameIn (const juce::File& folder)
    {
        const auto longest = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        return longest > 0 ? (size_t) longest : 255;
    }

    /** A name for a file beside the target that no one else is using. The target's name
        is shortened in it where the additions would make it longer than the folder takes. */
    juce::File hiddenNameFor (const juce::File& target)
    {
        // Room for the dot, "_temp", the random number and a count getNonexistentChildFile may add.
        constexpr size_t additions = 1 + 5 + 8 + 8;
        const auto extension = target.getFileExtension();
        auto stem = target.getFileNameWithoutExtension();

        while (stem.isNotEmpty() && stem.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() + additions > longestNameIn (target.getParentDirectory()))
            stem = stem.dropLastCharacters (1);

        // Renders on several threads ask at once, and the shared Random is not thread-safe.
        static std::mutex randomLock;
        const std::lock_guard<std::mutex> lock (randomLock);

        return target.getParentDirectory()
                     .getNonexistentChildFile ("." + stem + "_temp"
                                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                               extension, false);
    }
}

//==============================================================================
struct OutputFiles::Pending
{
    juce::File target;
    int descriptor = -1;
    juce::File name;        // empty while the file has no name
    std::unique_ptr<Interruption::RemovedIfEndedAtOnce> nameRemoval;
    bool failed = false;

    void setName (const juce::File& newName)
    {
        nameRemoval.reset();

        if (newName != juce::File())
            nameRemoval = std::make_unique<Interruption::RemovedIfEndedAtOnce> (newName);

        name = newName;
    }

    ~Pending()
    {
        if (descriptor >= 0)
            ::close (descriptor);

        if (name != juce::File())
            name.deleteFile();
    }
};

/** A buffered stream into a pending file; it marks the file failed on any write error. */
class OutputFiles::Stream  : public juce::OutputStream
{
public:
    explicit Stream (Pending& fileToWrite)
        : file (fileToWrite)
    {
    }

    ~Stream() override
    {
        flush();
    }

    void flush() override
    {
        writeAt (position, buffer.data(), used);
        position += (juce::int64) used;
        used = 0;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        flush();
        position = newPosition;
        return ! file.failed;
    }

    juce::int64 getPosition() override
    {
        return position + (juce::int64) used;
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (used + numBytes > buffer.size())
            flush();

        if (numBytes >= buffer.size())
        {
            writeAt (position, static_cast<const char*> (data), numBytes);
            position += (juce::int64) numBytes;
        }
        else
        {
            std::memcpy (buffer.data() + used, data, numBytes);
            used += numBytes;
        }

        return ! file.failed;
    }

private:
    void writeAt (juce::int64 offset, const char* data, size_t numBytes)
    {
        while (numBytes > 0 && ! file.failed)
        {
            const auto written = ::pwrite (file.descriptor, data, numBytes, (off_t) offset);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
            {
                file.failed = true;
                break;
            }

            data += written;
            offset += written;
            numBytes -= (size_t) written;
        }
    }

    Pending& file;
    std::vector<char> buffer = std::vector<char> (1 << 16);
    size_t used = 0;
    juce::int64 position = 0;
};

//==============================================================================
OutputFiles::OutputFiles() = default;
OutputFiles::~OutputFiles() = default;

std::unique_ptr<juce::OutputStream> OutputFiles::create (const juce::File& target)
{
    auto file = std::make_unique<Pending>();
    file->target = target;

   #ifdef O_TMPFILE
    file->descriptor = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode);
   #endif

    // Some file systems cannot make a file without a name.
    if (file->descriptor < 0)
    {
        file->setName (hiddenNameFor (target));
        file->descriptor = ::open (file->name.getFullPathName().toRawUTF8(),
                                   O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, newFileMode);

        if (file->descriptor < 0)
        {
            const auto error = errorText();
            file->setName ({});
            throw RenderError ("cannot write " + target.getFullPathName() + ": " + error);
        }
    }

    auto stream = std::make_unique<Stream> (*file);
    pending.push_back (std::move (file));
    return stream;
}

void OutputFiles::write (const juce::File& target, const juce::MemoryBlock& data)
{
    create (target)->write (data.getData(), data.getSize());    // written out as the stream goes

    if (pending.back()->failed)
        throw RenderError ("cannot write " + target.getFullPathName() + " (is the disk full?)");
}

void OutputFiles::commit()
{
    for (auto& file : pending)
        if (file->failed)
            throw RenderError ("cannot write " + file->target.getFullPathName() + " (is the disk full?)");

    for (auto& file : pending)
    {
        const auto where = file->target.getFullPathName();

        if (file->name == juce::File())
        {
            // A file without a name gets one through its descriptor's entry in /proc.
            // Named for the handler's removal before the name exists, so that no moment is left out.
            const auto name = hiddenNameFor (file->target);
            const auto descriptorPath = "/proc/self/fd/" + juce::String (file->descriptor);
            file->setName (name);

            if (::linkat (AT_FDCWD, descriptorPath.toRawUTF8(), AT_FDCWD, name.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
            {
                const auto error = errorText();
                file->setName ({});
                throw RenderError ("cannot move the finished file into place: " + where + ": " + error);
            }
        }

        if (::rename (file->name.getFullPathName().toRawUTF8(), where.toRawUTF8()) != 0)
            throw RenderError ("cannot move the finished file into place: " + where + ": " + errorText());

        file->setName ({});
    }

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

    if ((size_t) target.getFileName().getNumBytesAsUTF8() > longestNameIn (folder))
        throw RenderError (what + " name is longer than its folder takes (" + juce::String ((juce::int64) longestNameIn (folder))
                           + " bytes): " + target.getFullPathName());
}
