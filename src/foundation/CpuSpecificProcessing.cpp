/*
 * Sets up the primitives library for the processor and reports the type it settled on. General
 * initialisation runs first in each case; the request then decides whether the type is only asked
 * for, detected, or imposed. Detection trusts the library's own answer from code 4 upwards and
 * otherwise falls back on feature bits. Result codes gather in one status, which alone decides the
 * return value.
 */
#include "foundation/CpuSpecificProcessing.h"

#include <ostream>
#include <utility>

#include "platform/primitives/Initialisation.h"

namespace ox {
namespace {

// The codes have gaps, for example from 0x0B to 0x10, so the table is searched by code and cannot
// be indexed with it.
constexpr std::pair<std::uint32_t, const char*> kCpuTypes[] = {
    {0x00, "Unknown CPU type"},
    {0x01, "Intel(R) Pentium(R) processor"},
    {0x02, "Pentium(R) processor with MMX(TM) technology"},
    {0x03, "Pentium(R) Pro processor"},
    {0x04, "Pentium(R) II processor"},
    {0x05, "Pentium(R) III processor or Pentium(R) III Xeon(R) processor"},
    {0x06, "Pentium(R) 4 processor or Intel(R) Xeon(R) processor"},
    {0x07, "Pentium(R) 4 Processor with HT Technology"},
    {0x08, "Pentium(R) 4 processor with Streaming SIMD Extensions 3"},
    {0x09, "Intel(R) Centrino(TM) mobile technology"},
    {0x0A, "Intel(R) Core(TM) Solo processor"},
    {0x0B, "Intel(R) Core(TM) Duo processor"},
    {0x10, "Intel(R) Itanium(R) processor"},
    {0x11, "Intel(R) Itanium(R) 2 processor"},
    {0x20, "Intel(R) 64 Instruction Set Architecture (ISA)"},
    {0x21, "Intel(R) Core(TM) 2 Duo processor"},
    {0x22, "Intel(R) Core(TM) 2 Quad processor"},
    {0x23, "Intel(R) Core(TM) 2 processor with Intel(R) SSE4.1"},
    {0x24, "Intel(R) Atom(TM) processor"},
    {0x25, "Intel(R) Core(TM) i7 processor"},
    {0x26, "An unspecified processor"},
    {0x40, "A processor that supports the Streaming SIMD Extensions instruction set"},
    {0x41, "A processor that supports the Streaming SIMD Extensions 2 instruction set"},
    {0x42, "A processor that supports the Streaming SIMD Extensions 3 instruction set"},
    {0x43, "A processor that supports the Supplemental Streaming SIMD Extension 3 instruction set"},
    {0x44, "A processor that supports the Streaming SIMD Extensions 4.1 instruction set"},
    {0x45, "A processor that supports the Streaming SIMD Extensions 4.2 instruction set"},
    {0x46, "A processor that supports the Advanced Vector Extensions instruction set"},
    {0x47, "A processor that supports the AES New Instructions"},
    {0x60, "A processor that supports 64 bit extensions"},
};

// The oldest processor types, told apart by their feature bits.
enum FeatureBit : std::uint32_t { kMmx = 1U << 23, kSse = 1U << 25, kSse2 = 1U << 26 };
constexpr std::uint32_t kFirstTypeKnownByItself = 4;

// Tests run from the richest set to the poorest, and each needs the lower bits too. MMX with SSE
// gives 5, while MMX with SSE2 but no SSE gives 4. Without MMX the result is 0, whatever else is
// set.
std::uint32_t typeFromFeatures(std::uint32_t features) {
    if ((features & (kMmx | kSse | kSse2)) == (kMmx | kSse | kSse2)) {
        return 6;
    }
    if ((features & (kMmx | kSse)) == (kMmx | kSse)) {
        return 5;
    }
    return (features & kMmx) != 0 ? 4 : 0;
}

}  // namespace

// Returns a string literal in every case, so the result is never null and must not be freed.
const char* CpuTypeToString(std::uint32_t code) {
    for (const auto& [type, text] : kCpuTypes) {
        if (type == code) {
            return text;
        }
    }
    return "Unhandled CPU Type";
}

bool InitCpuSpecificProcessing(int requested, std::uint32_t* outType, std::ostream* messages) {
    int status = prim::code(prim::initialise());
    std::uint32_t type = 0;
    if (requested < 0) {
        type = static_cast<std::uint32_t>(prim::cpuType());
        if (messages != nullptr) {
            *messages << "CPU type = " << CpuTypeToString(type) << ". ";
        }
    } else {
        if (requested == 0) {
            type = static_cast<std::uint32_t>(prim::cpuType());
            // Codes 0 to 3 are replaced by the feature-bit result and the library is initialised
            // again for it. From 4 upwards the first initialisation stands.
            if (type < kFirstTypeKnownByItself) {
                type = typeFromFeatures(getCPUFeatureFlags());
                status |= prim::code(prim::initialiseFor(type));
            }
        } else {
            type = static_cast<std::uint32_t>(requested);
            status |= prim::code(prim::initialiseFor(type));
        }
        // Type 0 only adds a message here; the return value still depends on status alone.
        if (type == 0 && messages != nullptr) {
            *messages << "Failed to query CPU type. ";
        }
    }
    if (outType != nullptr) {
        *outType = type;
    }
    // After two calls this number is the bitwise OR of both codes, so it need not equal either
    // one.
    if (status != 0 && messages != nullptr) {
        *messages << "Failed to correctly init internal processing for detected CPU (error code: " << status << ").";
    }
    return status == 0;
}

}  // namespace ox
