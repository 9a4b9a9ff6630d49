#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace Lv2Features
{
    /** The data of the host's feature with this URI, or nullptr if the host did not offer it. */
    inline const void* find (const LV2_Feature* const* features, const char* uri) noexcept
    {
        if (features != nullptr)
            for (auto* const* feature = features; *feature != nullptr; ++feature)
                if (std::strcmp ((*feature)->URI, uri) == 0)
                    return (*feature)->data;

        return nullptr;
    }
}
