/*
 * Writes output files so that their targets stay untouched until all of them are complete.
 * create() opens a file in the target's folder, without a name, under a hidden one or marked for
 * deletion, and returns a buffered stream into it. A write error only sets a flag on the pending
 * file, which write() and commit() turn into a RenderError. commit() checks each flag before it
 * moves the files onto their targets. Streams must be destroyed before commit(), since they hold
 * unwritten data and refer to the pending files; whatever is not committed is removed with the
 * OutputFiles object.
 */
#include "OutputFiles.h"
#include "Interruption.h"
#include "RenderError.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
   #if JUCE_WINDOWS
    /** The last error as Windows words it, as strerror words it on Linux. */
    juce::String errorText()
    {
        // Read first, before another call can replace it.
        const auto code = GetLastError();
        wchar_t* text = nullptr;
        FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                        nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);

        // The system's text ends in a full stop and a line break, so "Access is denied." is
        // trimmed of white space first and of the stop second.
        const auto message = text != nullptr ? juce::String (text).trim().trimCharactersAtEnd (".")
                                             : "Windows error " + juce::String ((int) code);
        // FormatMessageW allocated the text, and it is the caller's to free; freeing a null
        // pointer does nothing.
        LocalFree (text);
        return message;
    }
   #else
    // Readable by all and writable by the owner, less what the process's umask takes away.
    constexpr mode_t newFileMode = 0644;

    juce::String errorText()
    {
        return juce::String (std::strerror (errno));
    }
   #endif

   #if JUCE_WINDOWS
    // Windows' file systems take names of up to 255 UTF-16 units.
    constexpr const char* nameLengthUnit = "UTF-16 units";

    // The folder makes no difference here; the parameter lets callers use one signature on both
    // platforms.
    size_t longestNameIn (const juce::File&)
    {
        return 255;
    }

    size_t lengthOfName (const juce::String& name)
    {
        return name.toUTF16().length();
    }
   #else
    constexpr const char* nameLengthUnit = "bytes";

    /** The longest file name the target's folder takes, in bytes. */
    size_t longestNameIn (const juce::File& folder)
    {
        // pathconf gives -1 for an error and also where there is no limit; both fall back to 255.
        const auto longest = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        return longest > 0 ? (size_t) longest : 255;
    }

    size_t lengthOfName (const juce::String& name)
    {
        return (size_t) name.getNumBytesAsUTF8();
    }
   #endif

    /** A name for a file beside the target that no one else is using. The target's name
        is shortened in it where the additions would make it longer than the folder takes. */
    juce::File hiddenNameFor (const juce::File& target)
    {
        // Room for the dot, "_temp", the random number and a count getNonexistentChildFile may add.
        constexpr size_t additions = 1 + 5 + 8 + 8;
        const auto extension = target.getFileExtension();
        auto stem = target.getFileNameWithoutExtension();

        // With a limit of 255 and ".wav", the 22 additions leave 229 bytes for the stem, so an
        // ASCII stem of 240 loses 11. Whole characters are dropped, so no UTF-8 sequence is split,
        // and an empty stem ends the loop.
        while (stem.isNotEmpty() && lengthOfName (stem + extension) + additions > longestNameIn (target.getParentDirectory()))
            stem = stem.dropLastCharacters (1);

        // Renders on several threads ask at once, and the shared Random is not thread-safe.
        static std::mutex randomLock;
        const std::lock_guard<std::mutex> lock (randomLock);

        // Same folder as the target, so that the later rename stays within one file system. The
        // name is found free but not reserved, which is why create() opens it in a mode that
        // refuses an existing file.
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
   #if JUCE_WINDOWS
    // Marked for deletion until commit(): Windows removes the file when the handle
    // closes, also when the process is killed.
    HANDLE handle = INVALID_HANDLE_VALUE;
   #else
    // -1 while nothing is open, which also sends create() on to a named file.
    int descriptor = -1;
   #endif
    juce::File name;        // empty while the file has no name
    std::unique_ptr<Interruption::RemovedIfEndedAtOnce> nameRemoval;
    // Once set it stays set: the stream writes nothing more, and commit() refuses the whole group.
    bool failed = false;

    // Keeps the signal handler's list in step with the name. An empty file withdraws it, after
    // which neither the handler nor the destructor removes anything.
    void setName (const juce::File& newName)
    {
        nameRemoval.reset();

        if (newName != juce::File())
            nameRemoval = std::make_unique<Interruption::RemovedIfEndedAtOnce> (newName);

        name = newName;
    }

    /** Writes at an offset of the file, without moving a shared position; returns the
        number of bytes written, or -1. */
    juce::int64 writeAt (juce::int64 offset, const char* data, size_t numBytes)
    {
       #if JUCE_WINDOWS
        // The offset is split into two 32-bit halves: 5 GiB (0x140000000) becomes Offset
        // 0x40000000 and OffsetHigh 1.
        OVERLAPPED where {};
        where.Offset = (DWORD) (offset & 0xffffffff);
        where.OffsetHigh = (DWORD) (offset >> 32);
        DWORD written = 0;

        // WriteFile takes a 32-bit count, so one call writes at most 1 GiB; the stream's loop
        // sends the rest.
        if (! WriteFile (handle, data, (DWORD) juce::jmin (numBytes, (size_t) (1 << 30)), &written, &where))
            return -1;

        return (juce::int64) written;
       #else
        for (;;)
        {
            const auto written = ::pwrite (descriptor, data, numBytes, (off_t) offset);

            // A signal that arrives before any byte is written is not a write error, so the call
            // is made again.
            if (written < 0 && errno == EINTR)
                continue;

            return (juce::int64) written;
        }
       #endif
    }

    // Drops a file that was not committed: closing is enough for one without a name or marked for
    // deletion, and a named one is deleted. nameRemoval is destroyed after this body, so the
    // handler still covers the name until the file has gone.
    ~Pending()
    {
       #if JUCE_WINDOWS
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
       #else
        if (descriptor >= 0)
            ::close (descriptor);
       #endif

        if (name != juce::File())
            name.deleteFile();
    }
};

namespace
{
   #if JUCE_WINDOWS
    // The mark can be taken back while the handle is open, which is how commit() keeps the file.
    bool markForDeletion (HANDLE handle, bool shouldDelete)
    {
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = shouldDelete ? TRUE : FALSE;
        return SetFileInformationByHandle (handle, FileDispositionInfo, &disposition, sizeof (disposition)) != 0;
    }

    /** Renames the open file over the target, by its handle. */
    bool moveOnto (HANDLE handle, const juce::File& target)
    {
        // Kept in a variable because the wide-character pointer refers to its storage.
        const auto fullPath = target.getFullPathName();
        const wchar_t* path = fullPath.toWideCharPointer();
        const auto pathBytes = (DWORD) (wcslen (path) * sizeof (wchar_t));
        // The structure ends in a path of variable length, so room is added for it and its
        // terminator. FileNameLength counts bytes without the terminator: 12 characters of 2 bytes
        // give 24.
        std::vector<char> storage (sizeof (FILE_RENAME_INFO) + pathBytes + sizeof (wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*> (storage.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = pathBytes;
        std::memcpy (rename->FileName, path, pathBytes + sizeof (wchar_t));
        return SetFileInformationByHandle (handle, FileRenameInfo, rename, (DWORD) storage.size()) != 0;
    }
   #endif
}

/** A buffered stream into a pending file; it marks the file failed on any write error. */
class OutputFiles::Stream  : public juce::OutputStream
{
public:
    explicit Stream (Pending& fileToWrite)
        : file (fileToWrite)
    {
    }

    // An error in this last flush can be seen only in the pending file's flag.
    ~Stream() override
    {
        flush();
    }

    // The buffer counts as empty afterwards even if writing failed; the flag then makes the whole
    // file void.
    void flush() override
    {
        writeAt (position, buffer.data(), used);
        position += (juce::int64) used;
        used = 0;
    }

    // Lets a writer go back, for instance to fill in a header. The buffered bytes belong at the
    // old position, so they are written first.
    bool setPosition (juce::int64 newPosition) override
    {
        flush();
        position = newPosition;
        return ! file.failed;
    }

    juce::int64 getPosition() override
    {
        // Buffered bytes count as written: 65536 in the file and 100 waiting give 65636.
        return position + (juce::int64) used;
    }

    // With 60000 of the 65536 bytes used, 10000 more flush the 60000 and are then buffered. True
    // may mean only that the data was buffered; an error can show in a later call.
    bool write (const void* data, size_t numBytes) override
    {
        if (used + numBytes > buffer.size())
            flush();

        // The buffer is empty here, because a block this large fits beside nothing and has forced
        // a flush. Writing it directly keeps the order.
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
        // A call may write only part of the data, so the loop carries on from where it stopped.
        while (numBytes > 0 && ! file.failed)
        {
            const auto written = file.writeAt (offset, data, numBytes);

            // Zero counts as a failure too, or the loop would never end.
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
    // The file offset of the buffer's first byte, not of the next byte to be written.
    juce::int64 position = 0;
};

//==============================================================================
OutputFiles::OutputFiles() = default;
// Defined here, where Pending is complete, so that its destructor can run for each file left over.
OutputFiles::~OutputFiles() = default;

std::unique_ptr<juce::OutputStream> OutputFiles::create (const juce::File& target)
{
    auto file = std::make_unique<Pending>();
    file->target = target;

   #if JUCE_WINDOWS
    // Set directly, not with setName: the deletion mark removes the file here, so the signal
    // handler need not know it.
    file->name = hiddenNameFor (target);
    file->handle = CreateFileW (file->name.getFullPathName().toWideCharPointer(), GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file->handle == INVALID_HANDLE_VALUE)
    {
        const auto error = errorText();
        // Nothing was created, so the destructor must not delete a file of that name that belongs
        // to someone else.
        file->name = juce::File();
        throw RenderError ("cannot write " + target.getFullPathName() + ": " + error);
    }

    if (! markForDeletion (file->handle, true))
        throw RenderError ("cannot write " + target.getFullPathName() + ": " + errorText());
   #else
   #ifdef O_TMPFILE
    // O_TMPFILE takes the folder, and the file must lie on the target's file system to be linked
    // there later.
    file->descriptor = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode);
   #endif

    // Some file systems cannot make a file without a name.
    if (file->descriptor < 0)
    {
        // Registered before the file exists, so that a signal in between leaves nothing behind.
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
   #endif

    // The stream refers to the Pending object itself, which stays put when its unique_ptr moves
    // into the list.
    auto stream = std::make_unique<Stream> (*file);
    pending.push_back (std::move (file));
    return stream;
}

void OutputFiles::write (const juce::File& target, const juce::MemoryBlock& data)
{
    // The temporary stream is destroyed at the end of this statement, and that flushes it, so the
    // flag tested next is final.
    create (target)->write (data.getData(), data.getSize());    // written out as the stream goes

    if (pending.back()->failed)
        throw RenderError ("cannot write " + target.getFullPathName() + " (is the disk full?)");
}

void OutputFiles::commit()
{
    // All are checked before any is moved, so a failed write in one leaves every target as it was.
    for (auto& file : pending)
        if (file->failed)
            throw RenderError ("cannot write " + file->target.getFullPathName() + " (is the disk full?)");

    for (auto& file : pending)
    {
        const auto where = file->target.getFullPathName();

       #if JUCE_WINDOWS
        // If the move fails, the file no longer has its mark, and the destructor deletes it by
        // name.
        if (! markForDeletion (file->handle, false) || ! moveOnto (file->handle, file->target))
            throw RenderError ("cannot move the finished file into place: " + where + ": " + errorText());

        CloseHandle (file->handle);
        // Keeps the destructor from closing the handle a second time.
        file->handle = INVALID_HANDLE_VALUE;
       #else
        // linkat cannot replace an existing file, so the file is linked under a hidden name first
        // and then renamed over the target.
        if (file->name == juce::File())
        {
            // A file without a name gets one through its descriptor's entry in /proc.
            // Named for the handler's removal before the name exists, so that no moment is left out.
            const auto name = hiddenNameFor (file->target);
            const auto descriptorPath = "/proc/self/fd/" + juce::String (file->descriptor);
            file->setName (name);

            // AT_SYMLINK_FOLLOW links the open file that the /proc entry, such as /proc/self/fd/7,
            // leads to, rather than the entry itself.
            if (::linkat (AT_FDCWD, descriptorPath.toRawUTF8(), AT_FDCWD, name.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
            {
                const auto error = errorText();
                file->setName ({});
                throw RenderError ("cannot move the finished file into place: " + where + ": " + error);
            }
        }

        // rename replaces an existing target in one step, so a reader finds either the old file or
        // the finished one.
        if (::rename (file->name.getFullPathName().toRawUTF8(), where.toRawUTF8()) != 0)
            throw RenderError ("cannot move the finished file into place: " + where + ": " + errorText());
       #endif

        // The hidden name is no longer this object's, so it is withdrawn from both removals.
        file->setName ({});
    }

    // Closes the remaining descriptors, and a later commit() does not move these files again.
    pending.clear();
}

// Creates nothing, so it can run before any rendering. The folder has to exist already.
void checkOutputPath (const juce::File& target, const juce::String& what)
{
    if (target.isDirectory())
        throw RenderError (what + " is a folder: " + target.getFullPathName());

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        throw RenderError (what + " folder does not exist: " + folder.getFullPathName());

    if (! folder.hasWriteAccess())
        throw RenderError (what + " folder is not writable: " + folder.getFullPathName());

    // hiddenNameFor shortens long names, so without this test a name that is too long would fail
    // only in the final rename, after all the work. Where the limit is 255, a name of 255 passes
    // and 256 is refused.
    if (lengthOfName (target.getFileName()) > longestNameIn (folder))
        throw RenderError (what + " name is longer than its folder takes (" + juce::String ((juce::int64) longestNameIn (folder))
                           + " " + nameLengthUnit + "): " + target.getFullPathName());
}
