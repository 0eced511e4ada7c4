/*
 * Queues requested frames and hands them out as a stream of bytes. The deque holds the exposed
 * frames first and the waiting ones behind them, with m_exposed as the border: expose stamps a
 * footer and moves the border on, while peek and drop work on the front frame. None of these
 * checks that such a frame exists, so callers have to ask waiting or hasData first.
 */
#include "simulator/board/FrameFifo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ox::sim {
namespace {

enum FooterWord : size_t { kMarker = 0, kFrameNumber = 8, kIdAndInputs = 9, kExposure = 11, kTimeStamp = 12 };

// Further requests are lost, so that a host that never reads cannot exhaust the memory.
constexpr size_t kMostFrames = 1024;
constexpr double kClockRange_us = 4294967296.0;

// Copies as a device's transfer into host memory does: straight to memory, without first reading each line of the
// target into this core's caches.
void copyAsDeviceWrites(std::byte* to, const std::byte* from, size_t count) {
#if defined(__SSE2__)
    constexpr size_t kLine = 64;
    // Streaming stores need an aligned target, so an ordinary copy covers the bytes up to the next
    // 64-byte line: a target 10 bytes past a line gets a head of 54.
    const size_t head = std::min(count, (kLine - reinterpret_cast<uintptr_t>(to) % kLine) % kLine);
    std::memcpy(to, from, head);
    size_t i = head;
    for (; i + kLine <= count; i += kLine) {
        for (size_t part = 0; part < kLine; part += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + part),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + part)));
        }
    }
    std::memcpy(to + i, from + i, count - i);
    // Streaming stores are weakly ordered. The fence puts them before any later store, such as one
    // that tells another thread that the data is there.
    _mm_sfence();
#else
    std::memcpy(to, from, count);
#endif
}

}  // namespace

void FrameFifo::push(Frame frame) {
    if (m_frames.size() < kMostFrames) {
        m_frames.push_back(std::move(frame));
    }
}

void FrameFifo::clear() {
    m_frames.clear();
    // The frame number and the clock run on across a clear.
    m_exposed = m_sent = 0;
}

void FrameFifo::expose(uint8_t inputs, const Hrtc::Pulse& pulse) {
    Frame& frame = m_frames[m_exposed++];
    if (pulse.resetsFrameNumber) {
        m_frameNumber = 0;
    }
    // The longer of the two times counts: a period of 1000 and a wait of 1500 advance the clock by
    // 1500. The remainder keeps it below 2^32, without which the cast to 32 bits would be
    // undefined.
    m_time_us = std::fmod(m_time_us + std::max(frame.period_us, pulse.waited_us), kClockRange_us);
    frame.footer[kFrameNumber] = m_frameNumber++;
    frame.footer[kIdAndInputs] = uint32_t{inputs} << 24 | pulse.frameId;
    frame.footer[kExposure] = static_cast<uint32_t>(std::fmod(frame.exposure_us, kClockRange_us));
    frame.footer[kTimeStamp] = static_cast<uint32_t>(m_time_us);
    if (m_footersToCorrupt > 0 && frame.footerSize > 0) {
        frame.footer[kMarker] = ~frame.footer[kMarker];
        --m_footersToCorrupt;
        ++m_footersCorrupted;
    }
}

size_t FrameFifo::restOfFrame() const {
    return m_frames.front().pixels->size() + m_frames.front().footerSize - m_sent;
}

void FrameFifo::peek(std::span<uint8_t> target) const {
    static_assert(std::endian::native == std::endian::little, "the footer's words are sent as they are stored");
    const Frame& frame = m_frames.front();
    size_t skip = m_sent;
    for (const auto part : {std::as_bytes(std::span(*frame.pixels)),
                            std::span<const std::byte>(std::as_bytes(std::span(frame.footer)))}) {
        const size_t start = std::min(skip, part.size());
        const size_t count = std::min(part.size() - start, target.size());
        if (count > 0) {
            copyAsDeviceWrites(reinterpret_cast<std::byte*>(target.data()), part.data() + start, count);
        }
        target = target.subspan(count);
        // What was sent is used up part by part: after 110 bytes of a frame with 100 bytes of
        // pixels, the pixels take off 100 and the footer starts at its byte 10.
        skip -= start;
    }
    std::ranges::fill(target, 0);
}

void FrameFifo::drop(size_t count) {
    m_sent += count;
    if (restOfFrame() == 0) {
        m_frames.pop_front();
        --m_exposed;
        m_sent = 0;
    }
}

void FrameFifo::setCounters(uint32_t frameNumber, uint32_t time_us) {
    m_frameNumber = frameNumber;
    m_time_us = time_us;
}

}  // namespace ox::sim
