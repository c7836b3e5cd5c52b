# Linux on 64-bit POWER, little-endian (ppc64el). Its default long double is
# a pair of doubles, with double's range; the IEEE quad format instead holds
# every extended value, which the tests' long double literals need. The
# computation itself uses no long double off x86, so this changes none of its
# results. (Streaming a long double crashes in this static libstdc++; no test
# does.)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CROSS_TRIPLET powerpc64le-linux-gnu)
set(CROSS_QEMU qemu-ppc64le)
set(CMAKE_CXX_FLAGS_INIT "-mabi=ieeelongdouble -Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
