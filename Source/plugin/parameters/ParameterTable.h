#pragma once

#include "CustomAudioParameters.h"
#include "parameters/ParameterEntries.h"

#include <functional>
#include <memory>

//==============================================================================
/** The parameter table's entries (ParameterEntries.h) made into the plug-in's
    parameter objects. */
namespace ParameterTable
{
    /** The parameter an entry describes; callback runs on every change of its value. */
    std::unique_ptr<CustomAudioParameterGeneral> create (const Entry&, std::function<void()> callback);
}
