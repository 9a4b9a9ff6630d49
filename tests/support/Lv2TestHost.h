/*
 * Builds an LV2 feature list in the constructor whose entries point into the object itself, so the
 * host must outlive everything that uses the list. Calls to the map feature pass through mapUri
 * into the same URI table the constructor fills with the option's ids.
 */
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** What an LV2 host hands every instance it makes: a URI map and, when asked, the
    largest block it will run (buf-size's maxBlockLength option). For the wrapper's
    tests and its fuzzers. */
class Lv2TestHost
{
public:
    explicit Lv2TestHost (int maxBlockLength = 0)
        : blockLength (maxBlockLength)
    {
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength),
                             sizeof (int32_t), map (LV2_ATOM__Int), &blockLength });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        /* Taken after the last push_back, since growth could move the array. */
        optionsFeature.data = options.data();
        features.push_back (&mapFeature);

        if (maxBlockLength > 0)
            features.push_back (&optionsFeature);

        features.push_back (nullptr);
    }

    /* A copy's feature pointers would still lead into the source object. */
    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    uint32_t map (const char* uri)
    {
        const auto found = uris.find (uri);

        if (found != uris.end())
            return found->second;

        /* Counts from 1 because LV2 reserves 0 for a failed mapping; the constructor's two URIs
           take 1 and 2, the next new one 3. */
        const auto urid = (uint32_t) uris.size() + 1;
        uris.emplace (uri, urid);
        return urid;
    }

    const LV2_Feature* const* getFeatures() const   { return features.data(); }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<Lv2TestHost*> (handle)->map (uri);
    }

    int32_t blockLength;
    std::map<std::string, uint32_t> uris;
    LV2_URID_Map uridMap { this, mapUri };
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    std::vector<const LV2_Feature*> features;
};
