# Links the external programs into the program folder and writes the
# ImageMagick policy that the suite's children read through
# MAGICK_CONFIGURE_PATH.
set(_external_programs
  "convert=/usr/bin/convert-im6.q16"
  "identify=/usr/bin/identify-im6.q16"
  "composite=/usr/bin/composite-im6.q16"
  "gm=/usr/bin/gm"
  "exiftool=/usr/bin/exiftool"
)
file(MAKE_DIRECTORY ${PROGRAM_FOLDER} ${PROGRAM_FOLDER}/magick)
foreach(entry IN LISTS _external_programs)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 link_name)
  list(GET pair 1 target)
  if(NOT EXISTS ${target})
    message(WARNING "${target} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK ${target} ${PROGRAM_FOLDER}/${link_name} SYMBOLIC)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/policy.xml ${PROGRAM_FOLDER}/magick/policy.xml COPYONLY)
# Test programs run from build/tests and hand their children the policy
# beside themselves, like the real programs do.
configure_file(${CMAKE_SOURCE_DIR}/cmake/policy.xml ${CMAKE_BINARY_DIR}/tests/magick/policy.xml COPYONLY)
