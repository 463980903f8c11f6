# find_package(Tavrin): the engine Tavrin::Tavrin and the script bridge
# Tavrin::Pexlow (with the variable classes it takes, Tavrin::pvss_compat).
include(${CMAKE_CURRENT_LIST_DIR}/TavrinTargets.cmake)
