# cmake -DDESCRIPTION=dsp.ttl -DHOMEPAGE=https://... -P OndravellLv2Maintainer.cmake
#
# Gives the maintainer in a JUCE-written LV2 description the homepage and drops
# the empty mailbox. Runs after every link of the LV2 target, since JUCE writes
# the description again each time; a description that has already been mended
# is left as it is.

if (NOT EXISTS "${DESCRIPTION}")
    message (FATAL_ERROR "no LV2 description at ${DESCRIPTION}")
endif()

if (NOT HOMEPAGE MATCHES "^https?://[^ <>\"]+$")
    message (FATAL_ERROR "not a usable homepage address: '${HOMEPAGE}'")
endif()

file (READ "${DESCRIPTION}" text)
set (original "${text}")

string (REPLACE "foaf:homepage <> ;" "foaf:homepage <${HOMEPAGE}> ;" text "${text}")
string (REGEX REPLACE "\n[ \t]*foaf:mbox <> ;" "" text "${text}")

if (text MATCHES "<>")
    message (FATAL_ERROR "${DESCRIPTION} still holds an empty address <>")
endif()

if (NOT text STREQUAL original)
    file (WRITE "${DESCRIPTION}" "${text}")
endif()
