#pragma once

// The x87 and SSE state a caller of the computation can observe, read and
// set as the caller's own code would, for tests and fuzzers that check the
// computation leaves it as it found it (x86 only).

#include <cstdint>
#include <ostream>

struct FpuState {
    std::uint16_t control = 0;  // the x87 control word
    std::uint16_t flags = 0;  // the six x87 exception flags
    std::uint32_t mxcsr = 0;  // 0 where the target has no SSE

    bool operator==(const FpuState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FpuState& s)
{
    return out << std::hex << "control 0x" << s.control << ", flags 0x" << s.flags << ", mxcsr 0x" << s.mxcsr
               << std::dec;
}

inline FpuState CaptureFpuState()
{
    FpuState state;
    std::uint16_t status;
    asm volatile("fnstcw %0" : "=m"(state.control));
    asm volatile("fnstsw %0" : "=m"(status));
    state.flags = status & 0x3F;
#if defined(__SSE__)
    asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
#endif
    return state;
}

inline void InstallFpuState(const FpuState& state)
{
    std::uint32_t image[7];
    asm volatile("fnstenv %0" : "=m"(image));
    image[0] = (image[0] & 0xFFFF0000u) | state.control;
    image[1] = (image[1] & ~0x3Fu) | state.flags;
    asm volatile("fldenv %0" : : "m"(image));
#if defined(__SSE__)
    asm volatile("ldmxcsr %0" : : "m"(state.mxcsr));
#endif
}

// The state CaptureFpuState reads back after InstallFpuState(state).
inline FpuState AsCaptured(FpuState state)
{
#if !defined(__SSE__)
    state.mxcsr = 0;
#endif
    return state;
}

// Caller states the computation must give back: unusual ones (rounding down
// or up, 53- or 24-bit precision, flags raised, SSE rounding changed) and the
// usual one, each way through its restoring code. Every exception stays
// masked: an unmasked one would trap in the caller's own code.
inline constexpr FpuState kCallerStates[] = {
    {0x067F, 0x21, 0x5F81},  // round down, 53 bits, invalid and inexact raised
    {0x087F, 0x00, 0x3F80},  // round up, 24 bits, no flags
    {0x037F, 0x00, 0x1F80},  // the usual: nothing to load or restore but our flags
    {0x037F, 0x10, 0x1F80},  // the usual with underflow raised
};
