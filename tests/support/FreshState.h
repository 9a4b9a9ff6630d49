#pragma once

/** The XML text of a fresh instance's saved state, byte for byte as hosts keep it
    in their projects: the state tests check the processor against it, and the host
    tests each built format. */
constexpr const char* freshStateText =
    "<ONDRAVELL ATTACK=\"0.079907990992069244385\" RELEASE=\"0.079990796744823455811\" "
    "LP_PRE=\"0.30293574929237365723\" LP_POST=\"0.8618819117546081543\" "
    "HP_POST=\"0.50081717967987060547\" ROOM_SIZE=\"0\" DAMPING=\"1\" "
    "MIX=\"0.10000000149011611938\" WIDTH=\"0\" PAN=\"0.5\" WET=\"0.10000000149011611938\" "
    "GAIN=\"0.5416666865348815918\"/>";
