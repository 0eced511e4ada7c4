// Demosaicing of 8-bit mosaics in integer arithmetic with the gains applied: grey weighted for luminance, 4-byte
// blue, green, red (the fourth byte kept, or 0 in the forms that take a FourthChannel) and packed YUV 4:2:2 (Y0 U0 Y1
// V1, each pixel's chroma from its own colour). The stencils are those of the linear demosaic, a neighbour beyond an
// edge mirrored through the sample; gains act in steps of 1/32. The kernels keep no state. Those taking an opaque first
// argument also refresh a process-wide block of constants under a lock, so that two of them never run at once.
#pragma once

#include <cstdint>

#include "imageproc/routines/FourthChannel.h"

namespace ox {

void linearBayerToMono8_luma(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                             const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch);

void linearBayerToRGBx_fixed(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                             const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch);
void linearBayerToRGBx_fixed(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                             const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                             FourthChannel fourth);
void linearBayerToRGBx_fixedCopy(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                 const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch);
void linearBayerToRGBx_fixedShared(void* opaque, std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                   int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch);
void linearBayerToRGBx_fixedShared(void* opaque, std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                   int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                                   FourthChannel fourth);
// Parity 0 and gains of 1.
void linearBayerToRGBx_GRBG(int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                            int dstPitch);
void linearBayerToRGBx_GRBGCopy(int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                int dstPitch);

// A non-zero `rowHook` calls yuvRowHook after each row.
void linearBayerToYUV422_fixed(std::uint32_t parity, float gainR, float gainG, float gainB, float weightU,
                               float weightV, std::uint32_t rowHook, int width, int height, const std::uint8_t* src,
                               int srcPitch, std::uint8_t* dst, int dstPitch);
void linearBayerToYUV422_fixedShared(void* opaque, std::uint32_t parity, float gainR, float gainG, float gainB,
                                     float weightU, float weightV, std::uint32_t rowHook, int width, int height,
                                     const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch);

// v >> 10, limited to 0 ... 255.
std::int32_t clampShift10(std::int32_t v);
void yuvRowHook(std::uint8_t* row, int width);

// A faster flat field would go here; it does nothing.
void flatFieldFastSlot(const std::uint8_t* src, int srcPitch, const std::uint16_t* coefficients, int coefficientPitch,
                       std::uint8_t* dst, int dstPitch, int width, int height, std::uint32_t depth);

// The block of packed constants of the locked kernels: gains, luma and chroma weights in 16-bit lanes.
inline constexpr int kKernelConstantWords = 22;
extern std::uint64_t kernelConstantBlock[kKernelConstantWords];
void loadKernelConstants();

}  // namespace ox
