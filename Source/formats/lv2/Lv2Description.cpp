/*
 * Builds the Turtle text of an LV2 bundle and writes it out. manifest() names the plug-in, its
 * editor and the presets and points to the files with the details, which plugin(), ui() and
 * presets() produce; writeBundle() puts them all into one folder. Port numbers come from Lv2Ports,
 * and the symbols and ranges of the parameter ports from ParameterTable. Both manifest() and
 * presets() take a preset's URI from presetUri(), so the two files speak of the same preset.
 */
#include "Lv2Description.h"
#include "Lv2Ports.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
    // Turtle reads a number without a decimal point as an integer, and validators
    // reject an integer bound on a float port: every number keeps its point.
    std::string floatLiteral (double value)
    {
        char text[64];
        // Nine significant digits are enough to give back a single-precision value exactly.
        std::snprintf (text, sizeof (text), "%.9g", value);
        std::string result (text);

        // 10 prints as "10" and becomes "10.0"; 0.5 has its point already, and 1e-05 is a Turtle
        // double by its exponent, where an added ".0" would break the number.
        if (result.find_first_of (".e") == std::string::npos)
            result += ".0";

        return result;
    }

    std::string quoted (const std::string& text)
    {
        std::string result ("\"");

        for (auto c : text)
        {
            // A bare quote would end the Turtle string early and a bare backslash would start an
            // escape, so both get a backslash in front: 5" wires becomes "5\" wires".
            if (c == '"' || c == '\\')
                result += '\\';

            result += c;
        }

        return result + "\"";
    }

    // Channels count from 1 here: 1 is the left one, any other the right. The block ends at its
    // bracket without a separator, as in the other port writers, because only the caller knows
    // whether another port follows.
    void writeAudioPort (std::ostream& out, uint32_t index, bool isInput, int channel)
    {
        const auto direction = isInput ? "in" : "out";

        out << "\t\t[\n"
            << "\t\t\ta lv2:AudioPort , " << (isInput ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
            << "\t\t\tlv2:index " << index << " ;\n"
            << "\t\t\tlv2:symbol \"audio_" << direction << "_" << channel << "\" ;\n"
            << "\t\t\tlv2:name \"Audio " << (isInput ? "In " : "Out ") << channel << "\" ;\n"
            << "\t\t\tlv2:designation " << (channel == 1 ? "pg:left" : "pg:right") << " ;\n"
            << "\t\t\tpg:group <" << Lv2Uris::plugin << (isInput ? "#input" : "#output") << "> ;\n"
            << "\t\t]";
    }

    void writeControlPort (std::ostream& out, uint32_t index, const ParameterTable::Entry& entry)
    {
        out << "\t\t[\n"
            << "\t\t\ta lv2:ControlPort , lv2:InputPort ;\n"
            << "\t\t\tlv2:index " << index << " ;\n"
            << "\t\t\tlv2:symbol " << quoted (entry.id) << " ;\n"
            << "\t\t\tlv2:name " << quoted (entry.name) << " ;\n"
            // A new instance starts where the other formats start, so its first block
            // sounds the same whichever format a host loads.
            << "\t\t\tlv2:default " << floatLiteral (entry.initialValue) << " ;\n"
            << "\t\t\tlv2:minimum " << floatLiteral (entry.minValue) << " ;\n"
            << "\t\t\tlv2:maximum " << floatLiteral (entry.maxValue);

        // The two optional properties each begin with the " ;" that closes the line before them,
        // so any combination stays well formed, and the last " ;" comes with the bracket. The unit
        // goes out unquoted, so it must be a Turtle term whose prefix is declared in prefixes.
        if (entry.lv2Unit != nullptr)
            out << " ;\n\t\t\tunits:unit " << entry.lv2Unit;

        if (entry.scale == ParameterTable::Scale::logarithmic)
            out << " ;\n\t\t\tlv2:portProperty pprops:logarithmic";

        out << " ;\n\t\t]";
    }

    // Outputs, so that no host offers them to the user as settings: the meter shows
    // in the generic controls of hosts that draw control outputs, and a host that
    // knows the latency designation takes the other as the plug-in's latency.
    void writeReadoutPort (std::ostream& out, uint32_t index)
    {
        out << "\t\t[\n"
            << "\t\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
            << "\t\t\tlv2:index " << index << " ;\n";

        // Any index but the latency port's is described as the rattle meter, so the caller must
        // have asked Lv2Ports::isReadout() first.
        if (index == Lv2Ports::latency)
            out << "\t\t\tlv2:symbol \"latency\" ;\n"
                << "\t\t\tlv2:name \"Latency\" ;\n"
                << "\t\t\tlv2:designation lv2:latency ;\n"
                // A range of some width: a generic UI draws no control for an empty one.
                << "\t\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n"
                << "\t\t\tlv2:minimum 0.0 ;\n"
                << "\t\t\tlv2:maximum 192000.0 ;\n"
                << "\t\t\tunits:unit units:frame ;\n";
        else
            out << "\t\t\tlv2:symbol \"rattle_level\" ;\n"
                << "\t\t\tlv2:name \"Rattle Level\" ;\n"
                << "\t\t\tlv2:minimum " << floatLiteral (Lv2Ports::rattleLevelFloorDecibels) << " ;\n"
                << "\t\t\tlv2:maximum " << floatLiteral (Lv2Ports::rattleLevelCeilingDecibels) << " ;\n"
                << "\t\t\tunits:unit units:db ;\n";

        out << "\t\t]";
    }

    // Where the 1.0.0 bundle had the host's switches (see Lv2Ports): optional event
    // ports, which no host shows or sets as a control.
    void writeEventPort (std::ostream& out, uint32_t index)
    {
        // Any index but eventsIn is written as the output, so the caller checks
        // Lv2Ports::isEvents() before coming here.
        const auto isInput = index == Lv2Ports::eventsIn;

        out << "\t\t[\n"
            << "\t\t\ta atom:AtomPort , " << (isInput ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
            << "\t\t\tatom:bufferType atom:Sequence ;\n"
            << "\t\t\tlv2:index " << index << " ;\n"
            << "\t\t\tlv2:symbol " << (isInput ? "\"events_in\"" : "\"events_out\"") << " ;\n"
            << "\t\t\tlv2:name " << (isInput ? "\"Events In\"" : "\"Events Out\"") << " ;\n"
            << "\t\t\tlv2:portProperty lv2:connectionOptional ;\n"
            << "\t\t]";
    }

    // Opens each of the four files, whether or not a file uses every prefix. A term written
    // anywhere below with a prefix that is not declared here would make its file unreadable to a
    // Turtle parser.
    constexpr const char* prefixes =
        "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
        "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
        "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
        "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
        "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
        "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
        "\n";
}

//==============================================================================
std::string Lv2Description::presetUri (const std::string& name)
{
    // Lower-case letters and digits, words joined by hyphens: "Drum Bus Glue" is
    // ...#preset-drum-bus-glue, the same in every release that keeps the name.
    std::string fragment;

    // A run of other characters gives one hyphen, and none at the start: " Tight & Dry!" grows to
    // "tight-dry-" here. Names that differ only in case or in the punctuation between words get
    // the same URI, so a bank's names must differ in more than that. The casts matter because
    // isalnum() and tolower() are undefined for negative values, which the bytes of UTF-8 text can
    // be where char is signed.
    for (auto c : name)
    {
        if (std::isalnum ((unsigned char) c))
            fragment += (char) std::tolower ((unsigned char) c);
        else if (! fragment.empty() && fragment.back() != '-')
            fragment += '-';
    }

    // Takes off the hyphen left by punctuation at the end, so "tight-dry-" becomes "tight-dry".
    while (! fragment.empty() && fragment.back() == '-')
        fragment.pop_back();

    return std::string (Lv2Uris::plugin) + "#preset-" + fragment;
}

// Hosts read the manifest to discover what a bundle holds, and follow rdfs:seeAlso for the rest,
// so the file names here must match those in writeBundle(). The plug-in and its editor live in the
// same binary, whose name is written as it stands into a URI reference relative to the bundle.
std::string Lv2Description::manifest (const std::string& binaryName, const std::vector<Preset>& presetList)
{
    std::ostringstream out;
    out << prefixes
        << "<" << Lv2Uris::plugin << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << binaryName << "> ;\n"
        << "\trdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << Lv2Uris::ui << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tui:binary <" << binaryName << "> ;\n"
        << "\trdfs:seeAlso <ui.ttl> .\n";

    // The type and lv2:appliesTo are given here as well as in presets.ttl, so a host can match a
    // preset to the plug-in before it loads that file. An empty list refers to no presets.ttl,
    // which writeBundle() then does not write.
    for (const auto& preset : presetList)
        out << "\n<" << presetUri (preset.name) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << Lv2Uris::plugin << "> ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n";

    return out.str();
}

std::string Lv2Description::presets (const std::vector<Preset>& presetList)
{
    std::ostringstream out;
    out << prefixes;

    for (const auto& preset : presetList)
    {
        out << "<" << presetUri (preset.name) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << Lv2Uris::plugin << "> ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            // Ardour lists a preset with a comment among the factory ones.
            << "\trdfs:comment " << quoted (preset.comment) << " ;\n"
            << "\tlv2:port";

        // All values hang on the one lv2:port written above, as a list parted by commas, so a
        // preset needs at least one value. A host finds the port by its symbol, not its index: the
        // symbols here must be the ids that writeControlPort() gives the ports.
        for (size_t i = 0; i < preset.values.size(); ++i)
            out << (i == 0 ? " [\n" : " , [\n")
                << "\t\tlv2:symbol " << quoted (preset.values[i].first) << " ;\n"
                << "\t\tpset:value " << floatLiteral (preset.values[i].second) << " ;\n"
                << "\t]";

        out << " .\n\n";
    }

    return out.str();
}

std::string Lv2Description::plugin()
{
    // The two port groups are described before the plug-in itself. The audio ports and
    // pg:mainInput and pg:mainOutput refer to them by the same "#input" and "#output" endings, so
    // a change to one of these must be made in all.
    std::ostringstream out;
    out << prefixes
        << "<" << Lv2Uris::plugin << "#input>\n"
        << "\ta pg:StereoGroup , pg:InputGroup ;\n"
        << "\tlv2:symbol \"input\" ;\n"
        << "\trdfs:label \"Input\" .\n\n"
        << "<" << Lv2Uris::plugin << "#output>\n"
        << "\ta pg:StereoGroup , pg:OutputGroup ;\n"
        << "\tlv2:symbol \"output\" ;\n"
        << "\trdfs:label \"Output\" .\n\n"
        << "<" << Lv2Uris::plugin << ">\n"
        // It imitates a piece of equipment (a snare's wires) rather than shaping
        // the input's own sound.
        << "\ta lv2:Plugin , lv2:SimulatorPlugin , doap:Project ;\n"
        << "\tdoap:name \"Ondravell\" ;\n"
        << "\tdoap:license <http://usefulinc.com/doap/licenses/gpl> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Person ;\n"
        << "\t\tfoaf:name \"Halvenbrook\" ;\n"
        << "\t\tfoaf:homepage <" << ONDRAVELL_LV2_HOMEPAGE << "> ;\n"
        << "\t] ;\n"
        << "\trdfs:comment \"Adds the rattle of snare wires that follows the level of the drums.\" ;\n"
        << "\tlv2:minorVersion " << ONDRAVELL_LV2_MINOR_VERSION << " ;\n"
        << "\tlv2:microVersion " << ONDRAVELL_LV2_MICRO_VERSION << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufsz:boundedBlockLength , urid:map ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << Lv2Uris::ui << "> ;\n"
        << "\tpg:mainInput <" << Lv2Uris::plugin << "#input> ;\n"
        << "\tpg:mainOutput <" << Lv2Uris::plugin << "#output> ;\n"
        << "\tlv2:port\n";

    // The comma can follow each audio port without a test, since the control ports come after both
    // loops.
    for (uint32_t channel = 0; channel < Lv2Ports::numAudioChannels; ++channel)
    {
        writeAudioPort (out, Lv2Ports::firstAudioInput + channel, true, (int) channel + 1);
        out << " ,\n";
    }

    for (uint32_t channel = 0; channel < Lv2Ports::numAudioChannels; ++channel)
    {
        writeAudioPort (out, Lv2Ports::firstAudioOutput + channel, false, (int) channel + 1);
        out << " ,\n";
    }

    // Runs through the parameter, readout and event ports in index order. The readouts and events
    // are sorted out first, so that only a parameter's port reaches parameterIndex() and the table
    // lookup.
    for (auto port = Lv2Ports::firstControl; port < Lv2Ports::numPorts; ++port)
    {
        if (Lv2Ports::isReadout (port))
            writeReadoutPort (out, port);
        else if (Lv2Ports::isEvents (port))
            writeEventPort (out, port);
        else
            writeControlPort (out, port, ParameterTable::entries[(size_t) Lv2Ports::parameterIndex (port)]);

        // The last port ends the whole plug-in statement with a full stop; a comma there would
        // leave the list open.
        out << (port + 1 < Lv2Ports::numPorts ? " ,\n" : " .\n");
    }

    return out.str();
}

std::string Lv2Description::ui()
{
    // The editor is given the plug-in's instance directly through instance-access, so it has to
    // run in the same process as the plug-in. A host that lacks one of the required features
    // cannot open it, while the optional ones may be missing.
    std::ostringstream out;
    out << prefixes
        << "<" << Lv2Uris::ui << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
        << "\tlv2:extensionData ui:idleInterface .\n";
    return out.str();
}

bool Lv2Description::writeBundle (const std::string& bundleFolder, const std::string& binaryName,
                                  const std::vector<Preset>& presetList)
{
    const auto write = [&bundleFolder] (const char* name, const std::string& text)
    {
        // Binary mode keeps the line ends as written on each platform. The folder must exist
        // already, as opening a file does not create it.
        std::ofstream file (bundleFolder + "/" + name, std::ios::binary | std::ios::trunc);
        file << text;
        // Closed before the check, because buffered text may reach the disk only now and a full
        // disk would show up here. A file that did not open has failed already, so one test covers
        // opening, writing and closing.
        file.close();
        return ! file.fail();
    };

    // Stops at the first file that fails and leaves the earlier ones in place. Without presets,
    // presets.ttl is left alone and the result is still true.
    return write ("manifest.ttl", manifest (binaryName, presetList))
        && write ("dsp.ttl", plugin())
        && write ("ui.ttl", ui())
        && (presetList.empty() || write ("presets.ttl", presets (presetList)));
}
