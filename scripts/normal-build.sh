# Sourced by run.sh, test.sh and refresh-screenshots.sh (ROOT set): the one
# configuration of the normal build (g++), so that each of them reuses in
# build/normal what another compiled there. Optimised as RelWithDebInfo,
# but without debug information: nothing reads it, and it is a third of
# g++'s time.
configure_normal() {
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
}
