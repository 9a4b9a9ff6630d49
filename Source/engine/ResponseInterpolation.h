#pragma once

#include <cstddef>
#include <vector>

namespace chain
{
    /** The response at factor times its sample rate: band-limited interpolation by
        zero-padding its spectrum, so the result keeps the response's spectrum in
        hertz, and holds its samples (divided by factor) at every factor-th place.

        It is also scaled by 1 / factor: a convolution sums factor times as many
        products at the higher rate, and so gives the level it gives at the base rate.

        The response should fall to silence at its end and rise from it at its start
        (as a recording with a little lead-in does): the interpolation cannot extend
        it past either end, so whatever ringing would lie there is cut. Allocates;
        a factor of 1 or less returns the response as it is. */
    std::vector<float> interpolateResponse (const float* response, size_t length, int factor);
}
