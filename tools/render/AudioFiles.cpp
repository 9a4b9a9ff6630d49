#include "AudioFiles.h"
#include "FlacFormat.h"
#include "RenderError.h"

#include "plugin/state/XmlTextCheck.h"

#include <cstring>
#include <optional>

juce::String toString (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16:   return "16";
        case SampleFormat::int24:   return "24";
        case SampleFormat::float32: return "32f";
    }

    return {};
}

std::optional<FileType> fileTypeFor (const juce::File& output)
{
    for (auto type : { FileType::wav, FileType::flac })
        if (output.getFileExtension().equalsIgnoreCase (extensionOf (type)))
            return type;

    return {};
}

juce::String extensionOf (FileType type)
{
    return type == FileType::flac ? ".flac" : ".wav";
}

//==============================================================================
namespace
{
    /** Walks every chunk of a WAV or AIFF file, however many there are, from the start
        to the end of the file, the way JUCE's readers walk them (and on past the length
        the form's header gives, which they stop at), handing each to a check before
        JUCE's readers see the file. Does nothing for other files: JUCE then decides. */
    class ChunkWalk
    {
    public:
        struct Chunk
        {
            char id[4];
            juce::int64 size = 0;       // what the chunk claims
            juce::int64 start = 0;      // of its contents

            bool is (const char* name) const noexcept   { return std::memcmp (id, name, 4) == 0; }
        };

        ChunkWalk (juce::InputStream& source, const juce::String& pathForMessages)
            : in (source), path (pathForMessages)
        {
            char form[4], type[4];

            if (in.read (form, 4) != 4)
                return;

            isRiff = std::memcmp (form, "RIFF", 4) == 0;
            isRf64 = std::memcmp (form, "RF64", 4) == 0;
            isAiff = std::memcmp (form, "FORM", 4) == 0;

            in.readInt();

            const auto hasType = in.read (type, 4) == 4;
            const auto isWave = hasType && std::memcmp (type, "WAVE", 4) == 0;
            isRiff = isRiff && isWave;
            isRf64 = isRf64 && isWave;
            isAiff = isAiff && hasType && (std::memcmp (type, "AIFF", 4) == 0 || std::memcmp (type, "AIFC", 4) == 0);
        }

        bool isWav() const noexcept     { return isRiff || isRf64; }

        /** Calls check for each chunk with the stream at its contents. */
        template <typename Check>
        void forEachChunk (Check&& check)
        {
            if (! isWav() && ! isAiff)
                return;

            juce::int64 rf64DataLength = 0;

            for (auto first = true; ! in.isExhausted(); first = false)
            {
                Chunk chunk;

                if (in.read (chunk.id, 4) != 4)
                    return;

                chunk.size = (juce::int64) (juce::uint32) (isAiff ? in.readIntBigEndian() : in.readInt());
                chunk.start = in.getPosition();

                // An RF64 file's data chunk claims 0xFFFFFFFF bytes; its length is in the
                // "ds64" chunk, which JUCE's reader reads first and steps over the data by,
                // adding it to a position in 64 bits, which overflows near 2^63.
                if (isRf64 && first && chunk.is ("ds64") && chunk.size >= 28)
                {
                    in.readInt64();
                    rf64DataLength = in.readInt64();
                    in.setPosition (chunk.start);

                    if (rf64DataLength > ((juce::int64) 1 << 62))
                        throw RenderError ("input's ds64 chunk claims " + juce::String (rf64DataLength)
                                           + " bytes of samples, more than any file holds: " + path);
                }

                auto length = chunk.size;

                if (isRf64 && chunk.is ("data") && rf64DataLength > 0)
                    length = rf64DataLength;

                check (chunk);

                const auto next = chunk.start + length + (length & 1);

                if (! in.setPosition (next) || in.getPosition() != next)
                    return;
            }
        }

    private:
        juce::InputStream& in;
        juce::String path;
        bool isRiff = false, isRf64 = false, isAiff = false;
    };

    /** JUCE 7.0.5's WAV reader turns a speaker mask that does not name every channel
        into channel types past the end of its enumeration (undefined behaviour), and
        builds a layout for any number of channels first: such a "fmt " chunk is refused
        before it reads it. It reads every "fmt " chunk, so each is checked. */
    void checkWavChannels (juce::InputStream& in, const ChunkWalk::Chunk& chunk, const juce::String& path)
    {
        if (! chunk.is ("fmt ") || chunk.size < 16)
            return;

        const auto isExtensible = (juce::uint16) in.readShort() == 0xfffe;
        const auto channels = (int) (juce::uint16) in.readShort();

        if (channels < 1 || channels > 2)
            throw RenderError ("input has " + juce::String (channels) + " channels; only mono and stereo can be processed: " + path);

        if (! isExtensible || chunk.size < 24)
            return;

        in.skipNextBytes (16);
        const auto mask = (juce::uint32) in.readInt();

        if (mask != 0 && juce::countNumberOfBits (mask) != channels)
            throw RenderError ("input's speaker mask names " + juce::String (juce::countNumberOfBits (mask))
                               + " channels for its " + juce::String (channels) + ": " + path);
    }

    /** JUCE 7.0.5's WAV and AIFF readers allocate what a metadata chunk (bext, smpl, cue,
        LIST, APPL and the like) claims before they read it, so a file of a few bytes
        claiming gigabytes takes gigabytes. A chunk other than the samples that runs past
        the end of the file is refused before they see it; a sample chunk that does is
        read as far as it goes, as before. */
    void checkChunkSize (juce::InputStream& in, const ChunkWalk::Chunk& chunk, bool isWav, const juce::String& path)
    {
        if (chunk.is (isWav ? "data" : "SSND"))
            return;

        if (chunk.start + chunk.size > in.getTotalLength())
            throw RenderError ("input has a chunk that claims " + juce::String (chunk.size) + " bytes, more than the file holds: " + path);
    }

    /** JUCE 7.0.5's WAV reader hands the text of every "axml" and "iXML" chunk to its XML
        parser, which overflows the stack on deep nesting and loops for ever on some
        processing instructions: the text goes through the checks a saved state goes
        through first. The chunk's size has been checked against the file's. */
    void checkXmlChunk (juce::InputStream& in, const ChunkWalk::Chunk& chunk, const juce::String& path)
    {
        if (! chunk.is ("axml") && ! chunk.is ("iXML"))
            return;

        juce::MemoryBlock text;
        in.readIntoMemoryBlock (text, (ssize_t) chunk.size);

        if (const auto problem = XmlTextCheck::findProblem (static_cast<const char*> (text.getData()), text.getSize()))
            throw RenderError ("input's " + juce::String (chunk.id, 4) + " chunk " + *problem + ": " + path);
    }

    /** JUCE 7.0.5's WAV reader walks the labels and notes of a "LIST" chunk of type
        "adtl" by their own sizes, and takes a label's size less four as an int: one that
        claims 2 GB or more overflows (found by the AudioFileFuzzer). Each must fit inside
        its LIST chunk, whose size has been checked against the file's. */
    void checkLabelChunks (juce::InputStream& in, const ChunkWalk::Chunk& chunk, const juce::String& path)
    {
        char type[4];

        if (! chunk.is ("LIST") || chunk.size < 4 || in.read (type, 4) != 4 || std::memcmp (type, "adtl", 4) != 0)
            return;

        const auto end = chunk.start + chunk.size + (chunk.size & 1);

        while (in.getPosition() < end)
        {
            char id[4];

            if (in.read (id, 4) != 4)
                return;

            const auto size = (juce::int64) (juce::uint32) in.readInt();
            const auto contents = in.getPosition();

            if (contents + size > end)
                throw RenderError ("input's LIST chunk holds a chunk that claims " + juce::String (size)
                                   + " bytes, more than the LIST chunk holds: " + path);

            if (! in.setPosition (contents + size + (size & 1)))
                return;
        }
    }

    /** JUCE 7.0.5's AIFF reader reads as many markers or comments as a "MARK" or "COMT"
        chunk's count says, past the chunk's end and the file's, four metadata entries
        each: a file of a hundred bytes that claims 65535 of them takes seconds (found by
        the AudioFileFuzzer). Each entry takes 8 bytes at least, so a count the chunk
        cannot hold is refused. */
    void checkAiffEntryCounts (juce::InputStream& in, const ChunkWalk::Chunk& chunk, const juce::String& path)
    {
        if (! chunk.is ("MARK") && ! chunk.is ("COMT"))
            return;

        constexpr juce::int64 smallestEntry = 8;
        const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();

        if (count * smallestEntry > chunk.size - 2)
            throw RenderError ("input's " + juce::String (chunk.id, 4) + " chunk claims " + juce::String (count)
                               + " entries, more than its " + juce::String (chunk.size) + " bytes hold: " + path);
    }

    void checkChunksBeforeJuceReadsThem (const juce::File& file)
    {
        auto fileStream = file.createInputStream();

        if (fileStream == nullptr)
            return;

        // Buffered, since a file may hold millions of chunks of a few bytes.
        auto in = std::make_unique<juce::BufferedInputStream> (fileStream.release(), 1 << 16, true);

        const auto path = file.getFullPathName();
        ChunkWalk walk (*in, path);

        walk.forEachChunk ([&] (const ChunkWalk::Chunk& chunk)
        {
            checkChunkSize (*in, chunk, walk.isWav(), path);

            if (walk.isWav())
            {
                checkWavChannels (*in, chunk, path);
                in->setPosition (chunk.start);
                checkXmlChunk (*in, chunk, path);
                in->setPosition (chunk.start);
                checkLabelChunks (*in, chunk, path);
            }
            else
            {
                checkAiffEntryCounts (*in, chunk, path);
            }
        });
    }
}

//==============================================================================
/** Passes everything through to the file's stream and remembers where it was last
    asked to seek to. */
class AudioFileReader::PositionRecorder  : public juce::InputStream
{
public:
    explicit PositionRecorder (std::unique_ptr<juce::InputStream> source)
        : input (std::move (source))
    {
    }

    juce::int64 getTotalLength() override               { return input->getTotalLength(); }
    bool isExhausted() override                         { return input->isExhausted(); }
    int read (void* destination, int numBytes) override { return input->read (destination, numBytes); }
    juce::int64 getPosition() override                  { return input->getPosition(); }

    bool setPosition (juce::int64 newPosition) override
    {
        lastSeek = newPosition;
        return input->setPosition (newPosition);
    }

    juce::int64 lastSeek = -1;

private:
    std::unique_ptr<juce::InputStream> input;
};

AudioFileReader::AudioFileReader (const juce::File& fileToRead)
    : file (fileToRead)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        throw RenderError ("input is a folder, not an audio file: " + path);

    if (! file.existsAsFile())
        throw RenderError ("input file does not exist: " + path);

    auto fileStream = file.createInputStream();

    if (fileStream == nullptr)
        throw RenderError ("cannot read input file: " + path);

    checkChunksBeforeJuceReadsThem (file);

    auto recorder = std::make_unique<PositionRecorder> (std::move (fileStream));
    stream = recorder.get();

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    auto flac = makeFlacFormat();
    const auto flacName = flac->getFormatName();
    formats.registerFormat (flac.release(), false);

    // Decide by content, not by the file name's extension.
    reader.reset (formats.createReaderFor (std::move (recorder)));

    if (reader == nullptr)
        throw RenderError ("unsupported audio format (WAV, AIFF and FLAC can be read): " + path);

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError ("input has " + juce::String (reader->numChannels)
                           + " channels; only mono and stereo can be processed: " + path);

    // Past this the reverb's delay lines would grow without bound, and no recording is made at such rates.
    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        throw RenderError ("input's sample rate of " + juce::String (reader->sampleRate) + " Hz is not supported (1 kHz to 768 kHz): " + path);

    // JUCE's WAV and AIFF readers read through a buffer of a few kilobytes a whole
    // number of frames at a time, and loop for ever on a frame larger than that: only
    // the sample sizes they decode are let through.
    const auto isFlac = reader->getFormatName() == flacName;

    if (! isFlac && ! (reader->bitsPerSample == 8 || reader->bitsPerSample == 16 || reader->bitsPerSample == 24
                        || reader->bitsPerSample == 32 || reader->bitsPerSample == 64))
        throw RenderError ("input's samples of " + juce::String (reader->bitsPerSample)
                           + " bits are not supported (8, 16, 24, 32 or 64 bits): " + path);

    // FLAC's decoder finds its own way through the frames and stops at the end of the data.
    length = isFlac ? juce::jmax ((juce::int64) 0, reader->lengthInSamples) : lengthTheDataHolds();
}

AudioFileReader::~AudioFileReader() = default;

juce::int64 AudioFileReader::lengthTheDataHolds()
{
    const auto claimed = reader->lengthInSamples;

    if (claimed < 2)
        return juce::jmax ((juce::int64) 0, claimed);

    // JUCE's WAV and AIFF readers seek to the start of the data plus the sample's offset
    // before every read, so two one-sample reads show where the data starts and how many
    // bytes a sample of all channels takes.
    juce::AudioBuffer<float> probe (getNumChannels(), 1);
    stream->lastSeek = -1;
    reader->read (&probe, 0, 1, 0, true, true);
    const auto dataStart = stream->lastSeek;
    reader->read (&probe, 0, 1, 1, true, true);
    const auto frameBytes = stream->lastSeek - dataStart;
    const auto fileBytes = stream->getTotalLength();

    if (dataStart < 0 || frameBytes <= 0 || fileBytes < 0)
        return claimed;

    return juce::jlimit ((juce::int64) 0, claimed, (fileBytes - dataStart) / frameBytes);
}

void AudioFileReader::read (juce::AudioBuffer<float>& destination)
{
    const auto numSamples = destination.getNumSamples();
    const auto fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - position);

    if (fromFile > 0 && ! reader->read (&destination, 0, fromFile, position, true, true))
        throw RenderError ("cannot decode input file: " + file.getFullPathName());

    if (fromFile < numSamples)
        destination.clear (fromFile, numSamples - fromFile);

    position += numSamples;
}

AudioFileContents readAudioFile (const juce::File& file)
{
    AudioFileReader reader (file);

    if (reader.getLengthInSamples() > std::numeric_limits<int>::max())
        throw RenderError ("input is too long to be read whole: " + file.getFullPathName());

    AudioFileContents contents;
    contents.sampleRate = reader.getSampleRate();
    contents.samples.setSize (reader.getNumChannels(), (int) reader.getLengthInSamples());
    reader.read (contents.samples);
    return contents;
}

//==============================================================================
AudioFileWriter::AudioFileWriter (std::unique_ptr<juce::OutputStream> stream, const juce::String& nameForMessages, FileType type,
                                  double sampleRate, int numChannels, SampleFormat format)
    : name (nameForMessages)
{
    const auto bits = format == SampleFormat::int16 ? 16 : (format == SampleFormat::int24 ? 24 : 32);

    if (type == FileType::flac)
    {
        if (format == SampleFormat::float32)
            throw RenderError ("FLAC holds 16- or 24-bit samples, not 32-bit float (use --bits 16 or 24): " + name);

        // Unlike the WAV format, the FLAC format deletes the stream when the encoder
        // refuses to start, so it is handed over before the call.
        // Compression level 5, the flac tool's default: most of the gain for little of the time.
        auto flac = makeFlacFormat();
        writer.reset (flac->createWriterFor (stream.release(), sampleRate, (unsigned int) numChannels, bits, {}, 5));
    }
    else
    {
        // JUCE writes 32-bit WAV data as IEEE float.
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    }

    if (writer == nullptr)
        throw RenderError ("cannot write a " + juce::String (bits) + "-bit " + (type == FileType::flac ? "FLAC" : "WAV")
                           + " file with " + juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");

    stream.release();   // the writer owns it now
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const juce::AudioBuffer<float>& samples)
{
    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
        throw RenderError ("cannot write " + name + " (is the disk full?)");
}

void AudioFileWriter::finish()
{
    writer.reset();     // completes the header and deletes the stream
}
