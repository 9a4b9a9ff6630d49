/*
 * Carries parameter events between two threads through a fixed ring of slots. Adding reserves one
 * slot and fills it; sending turns each stored entry into the CLAP struct for its kind. Both rely
 * on AbstractFifo's scope objects, which mark slots as written or read only when they are
 * destroyed, so an entry is filled before the reader can see it.
 */
#include "ClapOutgoingEvents.h"

bool ClapOutgoingEvents::add (Kind kind, clap_id parameter, double plainValue) noexcept
{
    const auto scope = fifo.write (1);

    // A full queue gives two empty blocks, a sum of 0.
    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;

    events[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = { kind, parameter, plainValue };
    return true;
}

void ClapOutgoingEvents::sendTo (const clap_output_events_t& out) noexcept
{
    const auto scope = fifo.read (fifo.getNumReady());

    // Visits both blocks in order, so events that wrap past the array's end keep their sequence.
    scope.forEach ([&] (int index)
    {
        const auto& event = events[(size_t) index];

        if (event.kind == Kind::value)
        {
            clap_event_param_value_t value {};
            value.header = { sizeof (value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            value.param_id = event.parameter;
            // In CLAP -1 is a wildcard: the value concerns no particular note, port, channel or
            // key.
            value.note_id = -1;
            value.port_index = -1;
            value.channel = -1;
            value.key = -1;
            value.value = event.value;
            out.try_push (&out, &value.header);
        }
        else
        {
            clap_event_param_gesture_t gesture {};
            gesture.header = { sizeof (gesture), 0, CLAP_CORE_EVENT_SPACE_ID,
                               (uint16_t) (event.kind == Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                            : CLAP_EVENT_PARAM_GESTURE_END), 0 };
            gesture.param_id = event.parameter;
            out.try_push (&out, &gesture.header);
        }
    });
}
